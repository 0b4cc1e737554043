#include "cpu/CpuidDecode.h"
#include "cpu/ProcessorClass.h"
#include "cpu/ProcessorTables.h"

static constexpr UINT8 kPackageType2 = 2;
static constexpr UINT8 kBaseModel8 = 8;

static bool BaseModelMatches(IN BASE_MODEL_TEST Test, IN UINT8 BaseModel) {
  switch (Test) {
    case BaseModelIs8:
      return BaseModel == kBaseModel8;
    case BaseModelNot8:
      return BaseModel != kBaseModel8;
    default:
      return true;
  }
}

UINT16 GetPackage2Class(VOID) {
  CPUID_SIGNATURE Signature = ReadCpuidSignature();
  if (Signature.PackageType != kPackageType2) {
    return 0;
  }
  for (UINTN Index = 0; Index < Package2ClassCount; Index++) {
    const PACKAGE2_CLASS_ENTRY &Entry = Package2ClassTable[Index];
    if (Entry.Family == Signature.Family && Entry.ExtendedModel == Signature.ExtendedModel &&
        BaseModelMatches(Entry.BaseModel, Signature.BaseModel)) {
      return Entry.Class;
    }
  }
  return 0;
}
