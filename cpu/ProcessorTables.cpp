#include "cpu/ProcessorTables.h"

#include "cpu/ProcessorClass.h"

// Service-request codes.
static constexpr UINT32 kRequest44 = 0x2C;
static constexpr UINT32 kRequest71 = 0x47;
static constexpr UINT32 kRequest92 = 0x5C;
static constexpr UINT32 kRequest94 = 0x5E;

// Family and extended models without a row take no silicon read and keep the capability.
constexpr CAPABILITY_SOURCE_ENTRY CapabilitySourceTable[] = {
    // Family  ExtModel  Source                         Code
    {0x15, 0x6, CapabilityNotRead, 0},
    {0x17, 0x0, CapabilityNotRead, 0},
    {0x17, 0x1, CapabilityIdentifyAndRequest, kRequest92},
    {0x17, 0x3, CapabilityRequest, kRequest44},
    {0x17, 0x6, CapabilityRequest, kRequest71},
    {0x17, 0x7, CapabilityRequest, kRequest44},
    {0x19, 0x0, CapabilityRequest, kRequest44},
    {0x19, 0x2, CapabilityRequest, kRequest44},
    {0x19, 0x4, CapabilityRequest, kRequest94},
    {0x19, 0x5, CapabilityRequest, kRequest71},
};
constexpr UINTN CapabilitySourceCount =
    sizeof(CapabilitySourceTable) / sizeof(CapabilitySourceTable[0]);

// The first matching row gives the class; no row matching means class 0.
constexpr PROCESSOR_CLASS_ENTRY ProcessorClassTable[] = {
    // Class               Family ExtModel BaseModel  Package    Identification MSR field
    {ProcClassF15M60, 0x15, 0x6, MATCH_ANY, MATCH_ANY, FieldAny, FieldAny},
    {ProcClassF17M01Pkg2, 0x17, 0x0, 0x1, 2, FieldAny, FieldAny},
    {ProcClassF17M01Pkg7, 0x17, 0x0, 0x1, 7, FieldAny, FieldAny},
    {ProcClassF17M08Pkg2, 0x17, 0x0, 0x8, 2, FieldAny, FieldAny},
    {ProcClassF17M08Pkg7, 0x17, 0x0, 0x8, 7, FieldAny, FieldAny},
    {ProcClassF17M11, 0x17, 0x1, 0x1, MATCH_ANY, FieldNot60, FieldAny},
    {ProcClassF17M11Id60, 0x17, 0x1, 0x1, MATCH_ANY, FieldIs60, FieldAny},
    {ProcClassF17M18, 0x17, 0x1, 0x8, MATCH_ANY, FieldNot60, FieldAny},
    {ProcClassF17M18Id60Msr, 0x17, 0x1, 0x8, MATCH_ANY, FieldIs60, FieldNonZero},
    {ProcClassF17M18Id60, 0x17, 0x1, 0x8, MATCH_ANY, FieldIs60, FieldZero},
    {ProcClassF17M30, 0x17, 0x3, MATCH_ANY, MATCH_ANY, FieldAny, FieldAny},
    {ProcClassF17M70, 0x17, 0x7, MATCH_ANY, MATCH_ANY, FieldAny, FieldAny},
    {ProcClassF17M60, 0x17, 0x6, MATCH_ANY, MATCH_ANY, FieldAny, FieldAny},
    {ProcClassF19M50Pkg2, 0x19, 0x5, MATCH_ANY, 2, FieldAny, FieldAny},
    {ProcClassF19M20, 0x19, 0x2, MATCH_ANY, MATCH_ANY, FieldAny, FieldAny},
    {ProcClassF19M50Pkg0, 0x19, 0x5, MATCH_ANY, 0, FieldAny, FieldAny},
    {ProcClassF19M40Pkg1, 0x19, 0x4, MATCH_ANY, 1, FieldAny, FieldAny},
    {ProcClassF19M40Pkg0, 0x19, 0x4, MATCH_ANY, 0, FieldAny, FieldAny},
    {ProcClassF19M00Pkg7, 0x19, 0x0, MATCH_ANY, 7, FieldAny, FieldAny},
};
constexpr UINTN ProcessorClassCount = sizeof(ProcessorClassTable) / sizeof(ProcessorClassTable[0]);

// Every row requires package type 2.
constexpr PACKAGE2_CLASS_ENTRY Package2ClassTable[] = {
    // Class           Family ExtModel BaseModel
    {Pkg2ClassF15M60, 0x15, 0x6, BaseModelAny}, {Pkg2ClassF17M00, 0x17, 0x0, BaseModelNot8},
    {Pkg2ClassF17M08, 0x17, 0x0, BaseModelIs8}, {Pkg2ClassF17M10, 0x17, 0x1, BaseModelNot8},
    {Pkg2ClassF17M18, 0x17, 0x1, BaseModelIs8}, {Pkg2ClassF17M20, 0x17, 0x2, BaseModelAny},
    {Pkg2ClassF17M70, 0x17, 0x7, BaseModelAny}, {Pkg2ClassF17M60, 0x17, 0x6, BaseModelAny},
    {Pkg2ClassF19M20, 0x19, 0x2, BaseModelAny}, {Pkg2ClassF19M50, 0x19, 0x5, BaseModelAny},
};
constexpr UINTN Package2ClassCount = sizeof(Package2ClassTable) / sizeof(Package2ClassTable[0]);
