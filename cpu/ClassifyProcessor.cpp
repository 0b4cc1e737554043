#include "cpu/CpuidDecode.h"
#include "cpu/ProcessorClass.h"
#include "cpu/ProcessorTables.h"
#include "lib/Memory.h"
#include "platform/CpuAccess.h"
#include "platform/Globals.h"
#include "platform/Protocol.h"
#include "uefi/SiliconProtocols.h"

static constexpr UINT32 IDENTIFICATION_REGISTER = 0x5D5C0;
static constexpr UINT32 IDENTIFICATION60 = 0x60;
static constexpr UINT32 FEATURE_MSR = 0xC0010292;
static constexpr UINTN SILICON_INSTANCE = 0;

// The silicon readings a classification row may test.
struct SILICON_FIELDS {
  UINT32 Identification;  // 0 when not read, which counts as "not 0x60"
  UINT32 MsrField;
};

static const CAPABILITY_SOURCE_ENTRY *FindCapabilitySource(IN const CPUID_SIGNATURE &Signature) {
  for (UINTN Index = 0; Index < CAPABILITY_SOURCE_COUNT; Index++) {
    const CAPABILITY_SOURCE_ENTRY &Entry = CAPABILITY_SOURCE_TABLE[Index];
    if (Entry.Family == Signature.Family && Entry.ExtendedModel == Signature.ExtendedModel) {
      return &Entry;
    }
  }
  return NULL;
}

static bool FieldMatches(IN FIELD_TEST Test, IN UINT32 Value) {
  switch (Test) {
    case FIELD_IS60:
      return Value == IDENTIFICATION60;
    case FIELD_NOT60:
      return Value != IDENTIFICATION60;
    case FIELD_ZERO:
      return Value == 0;
    case FIELD_NON_ZERO:
      return Value != 0;
    default:
      return true;
  }
}

// MATCH_ANY is 0xFF and cannot collide with a real value, because the base model and package type
// are four-bit fields.
static bool ValueMatches(IN UINT8 Expected, IN UINT8 Value) {
  return Expected == MATCH_ANY || Expected == Value;
}

static UINT32 FindClass(IN const CPUID_SIGNATURE &Signature, IN const SILICON_FIELDS &Fields) {
  for (UINTN Index = 0; Index < PROCESSOR_CLASS_COUNT; Index++) {
    const PROCESSOR_CLASS_ENTRY &Entry = PROCESSOR_CLASS_TABLE[Index];
    if (Entry.Family == Signature.Family && Entry.ExtendedModel == Signature.ExtendedModel &&
        ValueMatches(Entry.BaseModel, Signature.BaseModel) &&
        ValueMatches(Entry.PackageType, Signature.PackageType) &&
        FieldMatches(Entry.Identification, Fields.Identification) &&
        FieldMatches(Entry.MsrField, Fields.MsrField)) {
      return 1u << Entry.ClassBit;
    }
  }
  return 0;
}

// Reads the silicon that the capability source names: the identification register and the
// service request through SiliconServicesProtocol (when present), then the MSR field.
static VOID ReadSilicon(IN const CAPABILITY_SOURCE_ENTRY &Source,
                        IN OUT UINT32 Arguments[SILICON_SERVICE_ARGUMENT_COUNT],
                        OUT SILICON_FIELDS *Fields) {
  if (Source.Source == SOURCE_NOT_READ) {
    gProcessorCapability = CAPABILITY_NOT_READ;
    return;
  }
  // Preset so that a request which leaves this slot untouched yields the "not read" word instead
  // of a capability of 0.
  Arguments[0] = CAPABILITY_NOT_READ;
  SILICON_SERVICES_PROTOCOL *Silicon =
      LocateProtocolOrNull<SILICON_SERVICES_PROTOCOL>(SILICON_SERVICES_PROTOCOL_GUID);
  if (Silicon != NULL) {
    if (Source.Source == SOURCE_IDENTIFY_AND_REQUEST) {
      UINT32 Value = 0;
      Silicon->ReadRegister(Silicon, SILICON_INSTANCE, IDENTIFICATION_REGISTER, &Value);
      // Keeps bits 31:25: a register value of 0xC0000000 gives 0x60.
      Fields->Identification = (Value >> 25) & 0x7F;
    }
    Silicon->ServiceRequest(Silicon, SILICON_INSTANCE, Source.RequestCode, Arguments, Arguments);
    gProcessorCapability = Arguments[0];
  }
  if (Source.Source == SOURCE_IDENTIFY_AND_REQUEST) {
    // Does not depend on the protocol having been found. It stays limited to this source because
    // reading an MSR that a processor lacks raises a fault. The field lies in the low half, so the
    // cut to 32 bits loses nothing needed.
    UINT32 Low = static_cast<UINT32>(ReadMsr(FEATURE_MSR));
    Fields->MsrField = (Low >> 15) & 0x3F;
  }
}

UINT32 ClassifyProcessor(OUT UINT32 *Capability) {
  UINT32 Arguments[SILICON_SERVICE_ARGUMENT_COUNT];
  SILICON_FIELDS Fields = {0, 0};

  *Capability = 0;
  // Only the class is reset. Without a source row, or without the protocol for a row that needs
  // it, the capability cache keeps its earlier value, and that value is returned.
  gProcessorClass = 0;
  ZeroMem(Arguments, sizeof(Arguments));

  CPUID_SIGNATURE Signature = ReadCpuidSignature();
  const CAPABILITY_SOURCE_ENTRY *Source = FindCapabilitySource(Signature);
  if (Source != NULL) {
    ReadSilicon(*Source, Arguments, &Fields);
    // Must follow ReadSilicon, whose fields the class rows test. Without a source row this search
    // is not made, so a new class row also needs a row in CAPABILITY_SOURCE_TABLE.
    gProcessorClass = FindClass(Signature, Fields);
  }

  *Capability = gProcessorCapability;
  return gProcessorClass;
}

UINT32 GetProcessorClass(OUT UINT32 *Capability) {
  if (gProcessorClass != 0) {
    *Capability = gProcessorCapability;
    return gProcessorClass;
  }
  return ClassifyProcessor(Capability);
}
