#include "cpu/CpuidDecode.h"
#include "cpu/ProcessorClass.h"
#include "cpu/ProcessorTables.h"

static constexpr UINT8 PACKAGE_TYPE2 = 2;
static constexpr UINT8 BASE_MODEL8 = 8;

static bool BaseModelMatches(IN BASE_MODEL_TEST Test, IN UINT8 BaseModel) {
  switch (Test) {
    case BASE_MODEL_IS8:
      return BaseModel == BASE_MODEL8;
    case BASE_MODEL_NOT8:
      return BaseModel != BASE_MODEL8;
    default:
      return true;
  }
}

UINT16 GetPackage2Class(VOID) {
  CPUID_SIGNATURE Signature = ReadCpuidSignature();
  if (Signature.PackageType != PACKAGE_TYPE2) {
    return 0;
  }
  for (UINTN Index = 0; Index < PACKAGE2_CLASS_COUNT; Index++) {
    const PACKAGE2_CLASS_ENTRY &Entry = PACKAGE2_CLASS_TABLE[Index];
    if (Entry.Family == Signature.Family && Entry.ExtendedModel == Signature.ExtendedModel &&
        BaseModelMatches(Entry.BaseModel, Signature.BaseModel)) {
      return static_cast<UINT16>(1u << Entry.ClassBit);
    }
  }
  return 0;
}
