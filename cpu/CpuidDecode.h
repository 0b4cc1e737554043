// The fields of CPUID leaf 0x80000001 that the classifications test.
#pragma once

#include "uefi/Base.h"

struct CPUID_SIGNATURE {
  UINT16 Family;        // extended family + base family, always added
  UINT8 ExtendedModel;  // EAX bits 19:16
  UINT8 BaseModel;      // EAX bits 7:4
  UINT8 PackageType;    // EBX bits 31:28
};

inline constexpr UINT32 CPUID_EXTENDED_SIGNATURE = 0x80000001;

// Reads CPUID leaf 0x80000001 and decodes it (the stepping is not used).
CPUID_SIGNATURE ReadCpuidSignature(VOID);
