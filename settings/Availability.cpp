#include "settings/Availability.h"

#include "cpu/ClassSets.h"
#include "lib/Memory.h"
#include "platform/Globals.h"
#include "platform/Pcd.h"
#include "platform/PcdTokens.h"
#include "platform/Protocol.h"
#include "settings/DisplayControl.h"
#include "settings/SetupDefaults.h"
#include "settings/SetupHobOverride.h"
#include "uefi/SiliconProtocols.h"

// The DRAM latency capability: bit 31 of a silicon register.
static constexpr UINT32 DRAM_LATENCY_REGISTER = 0x5D3C4;
static constexpr UINT32 DRAM_LATENCY_BIT = 0x80000000;

// ECO levels: 2 offers the 65 W mode, 1 the 45 W mode, 0 none. Every threshold is below 256.
struct ECO_THRESHOLDS {
  UINT8 Level;
  UINT8 Power;  // token 883, W
  UINT8 Ppt;    // token 646, W
  UINT8 Tdc;    // token 830, A
  UINT8 Edc;    // token 143, A
};
static constexpr ECO_THRESHOLDS ECO_LEVELS[] = {
    {2, 65, 87, 60, 90},
    {1, 45, 60, 45, 65},
};

// The core topology answer; every output starts at zero.
struct CORE_TOPOLOGY {
  UINT32 CcdMask;
  UINT32 CoreDisableMask;
  UINT8 Smt;
};

static inline bool InClasses(UINT32 ProcessorClass, UINT32 Mask) {
  return (ProcessorClass & Mask) != 0;
}

static UINT8 CountBits(UINT32 Value) {
  UINT8 Count = 0;
  for (; Value != 0; Value &= Value - 1) {
    Count++;
  }
  return Count;
}

// Clears the form flags whose capability bit is missing. Capability bits only ever hide a
// form; an unread capability word leaves the flags as the table set them.
static VOID ApplyCapability(IN OUT KRX_SETUP_DATA *Record, IN UINT32 ProcessorClass,
                            IN UINT32 Capability) {
  if (Capability == CAPABILITY_NOT_READ) {
    return;
  }
  if ((Capability & CAPABILITY_MANUAL_CPU_OC) == 0 &&
      !InClasses(ProcessorClass, VANTORR_GATED_CLASSES)) {
    Record->CpuOverclockingFormVisible = 0;
  }
  if ((Capability & CAPABILITY_VANTORR) == 0) {
    Record->VNTFormVisible = 0;
  }
  if ((Capability & CAPABILITY_GFX_OC) == 0) {
    Record->GfxOverclockingFormVisible = 0;
  }
}

// The ECO level the platform's power and current limits allow.
static UINT32 ReadEcoLevel(VOID) {
  for (const ECO_THRESHOLDS &Eco : ECO_LEVELS) {
    if (PcdGet32(PCD_TOKEN_ECO_POWER) > Eco.Power && PcdGet32(PCD_TOKEN_ECO_PPT) > Eco.Ppt &&
        PcdGet32(PCD_TOKEN_ECO_TDC) > Eco.Tdc && PcdGet32(PCD_TOKEN_ECO_EDC) > Eco.Edc) {
      return Eco.Level;
    }
  }
  return 0;
}

// Records the ECO mode and level and shows the list that level offers. The capability word
// carries the ECO mode in its top byte and the level below.
static VOID ApplyEcoLevel(IN OUT KRX_SETUP_DATA *Record) {
  Record->EcoModeCapability = static_cast<UINT32>(Record->EcoMode) << 24;
  Record->EcoModeCapability |= ReadEcoLevel();
  switch (Record->EcoModeCapability & 0x00FFFFFF) {
    case 0:
      Record->EcoModeVisible = 0;
      break;
    case 1:
      Record->EcoModeVisible = 1;
      Record->EcoModeShortListVisible = 1;
      Record->EcoModeFullListVisible = 0;
      break;
    default:
      Record->EcoModeVisible = 1;
      Record->EcoModeFullListVisible = 1;
      Record->EcoModeShortListVisible = 0;
      break;
  }
}

// Shows the DRAM latency question when the silicon reports the feature, and keeps the stored
// choice for it. Without the silicon services the capability bit counts as clear.
static VOID ApplyDramLatency(IN OUT KRX_SETUP_DATA *Record) {
  SILICON_SERVICES_PROTOCOL *Silicon =
      LocateProtocolOrNull<SILICON_SERVICES_PROTOCOL>(SILICON_SERVICES_PROTOCOL_GUID);
  UINT32 Value = 0;
  if (Silicon != NULL) {
    Silicon->ReadRegister(Silicon, 0, DRAM_LATENCY_REGISTER, &Value);
  }
  if ((Value & DRAM_LATENCY_BIT) != 0) {
    Record->DramLatencyEnhanceVisible = 1;
    Record->DramLatencyEnhanceSnapshot = Record->DramLatencyEnhance;
  } else {
    Record->DramLatencyEnhanceVisible = 0;
  }
}

// The complex count from the fabric topology, the newer protocol preferred. Returns the
// status of the second lookup when neither protocol is present.
static EFI_STATUS ReadComplexCount(OUT UINTN *ComplexCount) {
  *ComplexCount = 0;
  FABRIC_TOPOLOGY_PROTOCOL *Fabric = NULL;
  FABRIC_TOPOLOGY2_PROTOCOL *Fabric2 = NULL;
  LocateProtocolInto(FABRIC_TOPOLOGY_PROTOCOL_GUID, &Fabric);
  const EFI_STATUS Status = LocateProtocolInto(FABRIC_TOPOLOGY2_PROTOCOL_GUID, &Fabric2);
  if (Fabric == NULL && Fabric2 == NULL) {
    return EFI_ERROR(Status) ? Status : EFI_NOT_FOUND;
  }
  UINTN Outputs[4] = {0, 0, 0, 0};
  if (Fabric2 != NULL) {
    Fabric2->GetFabricInfo(Fabric2, 0, 0, &Outputs[0], &Outputs[1], &Outputs[2], &Outputs[3]);
    *ComplexCount = Outputs[1];
  } else {
    Fabric->GetFabricInfo(Fabric, 0, 0, &Outputs[0], &Outputs[1], &Outputs[2]);
    *ComplexCount = Outputs[0];
  }
  return EFI_SUCCESS;
}

// Asks the class's core topology service. EFI_SUCCESS with Topology filled, otherwise
// the topology is unknown (no service for the class, service absent, or its call failed).
static EFI_STATUS ReadCoreTopology(IN UINT32 ProcessorClass, OUT CORE_TOPOLOGY *Topology) {
  Topology->CcdMask = 0;
  Topology->CoreDisableMask = 0;
  Topology->Smt = 0;
  if (InClasses(ProcessorClass, FAMILY_19H_CLASSES) ||
      InClasses(ProcessorClass, CORE_TOPOLOGY_F17_CLASSES)) {
    const EFI_GUID &Guid = InClasses(ProcessorClass, FAMILY_19H_CLASSES)
                               ? CORE_TOPOLOGY_F19_PROTOCOL_GUID
                               : CORE_TOPOLOGY_F17_PROTOCOL_GUID;
    CORE_TOPOLOGY_PROTOCOL *Core = LocateProtocolOrNull<CORE_TOPOLOGY_PROTOCOL>(Guid);
    if (Core == NULL) {
      return EFI_NOT_FOUND;
    }
    return Core->GetCoreTopology(Core, &Topology->CcdMask, &Topology->CoreDisableMask,
                                 &Topology->Smt);
  }
  if (InClasses(ProcessorClass, FOUR_CORE_COMPLEX_CLASSES)) {
    CORE_TOPOLOGY_F17M18_PROTOCOL *Core =
        LocateProtocolOrNull<CORE_TOPOLOGY_F17M18_PROTOCOL>(CORE_TOPOLOGY_F17M18_PROTOCOL_GUID);
    if (Core == NULL) {
      return EFI_NOT_FOUND;
    }
    return Core->GetCoreTopology(Core, &Topology->CcdMask, &Topology->CoreDisableMask,
                                 &Topology->Smt);
  }
  return EFI_UNSUPPORTED;
}

// Writes the core, complex and CCD counts, each followed by the setup HOB's override of its
// byte, so that the platform can preset any one of them.
static VOID ApplyTopologyCounts(IN OUT KRX_SETUP_DATA *Record, IN UINT32 ProcessorClass,
                                IN const CORE_TOPOLOGY *Topology, IN UINTN ComplexCount) {
  UINT8 Base = InClasses(ProcessorClass, EIGHT_CORE_COMPLEX_CLASSES) ? 8 : 4;
  UINT8 Disabled = CountBits(Topology->CoreDisableMask);
  // More disabled cores than a complex has leaves none, rather than a wrapped count.
  Record->CoresPerComplex = Disabled < Base ? static_cast<UINT8>(Base - Disabled) : 0;
  ApplySetupHobOverride(Record, offsetof(KRX_SETUP_DATA, CoresPerComplex));
  Record->ComplexesPerCcd = static_cast<UINT8>(ComplexCount);
  ApplySetupHobOverride(Record, offsetof(KRX_SETUP_DATA, ComplexesPerCcd));
  Record->CcdCount = CountBits(Topology->CcdMask);
  ApplySetupHobOverride(Record, offsetof(KRX_SETUP_DATA, CcdCount));
}

EFI_STATUS ApplyAvailability(IN OUT KRX_SETUP_DATA *Record) {
  UINT32 Capability = 0;
  UINT32 ProcessorClass = GetProcessorClass(&Capability);
  Record->ProcessorClass = ProcessorClass;

  ApplyDisplayControlTable(Record, ProcessorClass);

  Record->VddioCurrentValue = PcdGet16(PCD_TOKEN_VDDIO_CURRENT);
  Record->VttCurrentValue = PcdGet16(PCD_TOKEN_VTT_CURRENT);
  Record->VppCurrentValue = PcdGet16(PCD_TOKEN_VPP_CURRENT);

  ApplyCapability(Record, ProcessorClass, Capability);

  UINT8 GlidemarkCoreCount = PcdGet8(PCD_TOKEN_GLIDEMARK_CORE_COUNT);
  if (GlidemarkCoreCount != 0) {
    Record->GlidemarkCoreCount = GlidemarkCoreCount;
  }

  if (InClasses(ProcessorClass, ECO_CLASSES)) {
    ApplyEcoLevel(Record);
    ApplyDramLatency(Record);
  }

  if (Record->GnbFclkOcFlag == 0) {
    Record->SocOverclockingVoltage = 0;
  }

  UINTN ComplexCount = 0;
  EFI_STATUS Status = ReadComplexCount(&ComplexCount);
  if (EFI_ERROR(Status)) {
    return Status;
  }

  CORE_TOPOLOGY Topology;
  if (ReadCoreTopology(ProcessorClass, &Topology) == EFI_SUCCESS) {
    ApplyTopologyCounts(Record, ProcessorClass, &Topology, ComplexCount);
  } else {
    Topology.Smt = 0;
  }

  if (Topology.Smt == 0) {
    Record->CpuSmtCtrlVisible = 0;
  }

  if (InClasses(ProcessorClass, VDDG_CLASSES)) {
    Record->VddgIodVisible = 1;
    Record->NpsCtrlVisible = 1;
  } else {
    Record->VddgIodVisible = 0;
  }

  if (InClasses(ProcessorClass, GAME_MODE_CLASSES)) {
    Record->GameModeCtrlVisible = 1;
    Record->GameModeCtrlSnapshot = Record->GameModeCtrl;
  } else {
    Record->GameModeCtrlVisible = 0;
  }
  return EFI_SUCCESS;
}

VOID CopyFreshRecordBytes(OUT UINT8 *Record, IN UINTN From, IN UINTN To) {
  KRX_SETUP_DATA Fresh;
  ZeroMem(&Fresh, sizeof Fresh);
  LoadSetupDefaults(&Fresh);
  ApplyAvailability(&Fresh);
  CopyMem(Record + From, reinterpret_cast<const UINT8 *>(&Fresh) + From, To - From);
}
