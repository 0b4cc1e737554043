#include "cpu/ProcessorTables.h"

#include "cpu/ProcessorClass.h"

// Service-request codes.
static constexpr UINT32 REQUEST44 = 0x2C;
static constexpr UINT32 REQUEST71 = 0x47;
// The one code used together with the identification register and the MSR field.
static constexpr UINT32 REQUEST92 = 0x5C;
static constexpr UINT32 REQUEST94 = 0x5E;

// Family and extended models without a row take no silicon read and keep the capability.
constexpr CAPABILITY_SOURCE_ENTRY CAPABILITY_SOURCE_TABLE[] = {
    // Family  ExtModel  Source                         Code
    {0x15, 0x6, SOURCE_NOT_READ, 0},
    {0x17, 0x0, SOURCE_NOT_READ, 0},
    {0x17, 0x1, SOURCE_IDENTIFY_AND_REQUEST, REQUEST92},
    {0x17, 0x3, SOURCE_REQUEST, REQUEST44},
    {0x17, 0x6, SOURCE_REQUEST, REQUEST71},
    {0x17, 0x7, SOURCE_REQUEST, REQUEST44},
    {0x19, 0x0, SOURCE_REQUEST, REQUEST44},
    {0x19, 0x2, SOURCE_REQUEST, REQUEST44},
    {0x19, 0x4, SOURCE_REQUEST, REQUEST94},
    {0x19, 0x5, SOURCE_REQUEST, REQUEST71},
};
// Exported because the header declares the table without a bound, so the search loops cannot
// compute its size.
constexpr UINTN CAPABILITY_SOURCE_COUNT =
    sizeof(CAPABILITY_SOURCE_TABLE) / sizeof(CAPABILITY_SOURCE_TABLE[0]);

// The first matching row gives the class; no row matching means class 0.
constexpr PROCESSOR_CLASS_ENTRY PROCESSOR_CLASS_TABLE[] = {
    // Class               Family ExtModel BaseModel  Package    Identification MSR field
    {ClassBit(ProcClassF15M60), 0x15, 0x6, MATCH_ANY, MATCH_ANY, FIELD_ANY, FIELD_ANY},
    {ClassBit(ProcClassF17M01Pkg2), 0x17, 0x0, 0x1, 2, FIELD_ANY, FIELD_ANY},
    {ClassBit(ProcClassF17M01Pkg7), 0x17, 0x0, 0x1, 7, FIELD_ANY, FIELD_ANY},
    {ClassBit(ProcClassF17M08Pkg2), 0x17, 0x0, 0x8, 2, FIELD_ANY, FIELD_ANY},
    {ClassBit(ProcClassF17M08Pkg7), 0x17, 0x0, 0x8, 7, FIELD_ANY, FIELD_ANY},
    {ClassBit(ProcClassF17M11), 0x17, 0x1, 0x1, MATCH_ANY, FIELD_NOT60, FIELD_ANY},
    {ClassBit(ProcClassF17M11Id60), 0x17, 0x1, 0x1, MATCH_ANY, FIELD_IS60, FIELD_ANY},
    {ClassBit(ProcClassF17M18), 0x17, 0x1, 0x8, MATCH_ANY, FIELD_NOT60, FIELD_ANY},
    {ClassBit(ProcClassF17M18Id60Msr), 0x17, 0x1, 0x8, MATCH_ANY, FIELD_IS60, FIELD_NON_ZERO},
    {ClassBit(ProcClassF17M18Id60), 0x17, 0x1, 0x8, MATCH_ANY, FIELD_IS60, FIELD_ZERO},
    {ClassBit(ProcClassF17M30), 0x17, 0x3, MATCH_ANY, MATCH_ANY, FIELD_ANY, FIELD_ANY},
    {ClassBit(ProcClassF17M70), 0x17, 0x7, MATCH_ANY, MATCH_ANY, FIELD_ANY, FIELD_ANY},
    {ClassBit(ProcClassF17M60), 0x17, 0x6, MATCH_ANY, MATCH_ANY, FIELD_ANY, FIELD_ANY},
    {ClassBit(ProcClassF19M50Pkg2), 0x19, 0x5, MATCH_ANY, 2, FIELD_ANY, FIELD_ANY},
    {ClassBit(ProcClassF19M20), 0x19, 0x2, MATCH_ANY, MATCH_ANY, FIELD_ANY, FIELD_ANY},
    {ClassBit(ProcClassF19M50Pkg0), 0x19, 0x5, MATCH_ANY, 0, FIELD_ANY, FIELD_ANY},
    {ClassBit(ProcClassF19M40Pkg1), 0x19, 0x4, MATCH_ANY, 1, FIELD_ANY, FIELD_ANY},
    {ClassBit(ProcClassF19M40Pkg0), 0x19, 0x4, MATCH_ANY, 0, FIELD_ANY, FIELD_ANY},
    {ClassBit(ProcClassF19M00Pkg7), 0x19, 0x0, MATCH_ANY, 7, FIELD_ANY, FIELD_ANY},
};
// The rows above do not overlap, so a broader row added later belongs after the narrower ones.
// Family 0x17, extended model 0x1, base model 0x8 and identification 0x60 give 0x00008000 with an
// MSR field of 5 and 0x00010000 with 0. Family 0x19, extended model 0x5 with package type 1
// matches no row.
constexpr UINTN PROCESSOR_CLASS_COUNT =
    sizeof(PROCESSOR_CLASS_TABLE) / sizeof(PROCESSOR_CLASS_TABLE[0]);

// Every row requires package type 2.
constexpr PACKAGE2_CLASS_ENTRY PACKAGE2_CLASS_TABLE[] = {
    // Class           Family ExtModel BaseModel
    {ClassBit(Pkg2ClassF15M60), 0x15, 0x6, BASE_MODEL_ANY},
    {ClassBit(Pkg2ClassF17M00), 0x17, 0x0, BASE_MODEL_NOT8},
    {ClassBit(Pkg2ClassF17M08), 0x17, 0x0, BASE_MODEL_IS8},
    {ClassBit(Pkg2ClassF17M10), 0x17, 0x1, BASE_MODEL_NOT8},
    {ClassBit(Pkg2ClassF17M18), 0x17, 0x1, BASE_MODEL_IS8},
    {ClassBit(Pkg2ClassF17M20), 0x17, 0x2, BASE_MODEL_ANY},
    {ClassBit(Pkg2ClassF17M70), 0x17, 0x7, BASE_MODEL_ANY},
    {ClassBit(Pkg2ClassF17M60), 0x17, 0x6, BASE_MODEL_ANY},
    {ClassBit(Pkg2ClassF19M20), 0x19, 0x2, BASE_MODEL_ANY},
    {ClassBit(Pkg2ClassF19M50), 0x19, 0x5, BASE_MODEL_ANY},
};
// Base model 8 splits two of the models: family 0x17 with extended model 0x0 gives 0x0004 for base
// model 8 and 0x0002 for base model 1.
constexpr UINTN PACKAGE2_CLASS_COUNT =
    sizeof(PACKAGE2_CLASS_TABLE) / sizeof(PACKAGE2_CLASS_TABLE[0]);

// Every class of the tables is one bit.
constexpr bool ClassesAreSingleBits() {
  for (const PROCESSOR_CLASS_ENTRY &Entry : PROCESSOR_CLASS_TABLE) {
    if (Entry.ClassBit >= 32) {
      return false;
    }
  }
  for (const PACKAGE2_CLASS_ENTRY &Entry : PACKAGE2_CLASS_TABLE) {
    if (Entry.ClassBit >= 16) {
      return false;
    }
  }
  return true;
}
static_assert(ClassesAreSingleBits());
