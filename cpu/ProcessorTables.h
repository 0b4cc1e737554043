// The classification tables: which silicon reads each family and extended model takes, and
// which class each processor gets.
#pragma once

#include "uefi/Base.h"

// A field test that matches any value.
inline constexpr UINT8 MATCH_ANY = 0xFF;

// How the capability word is obtained for one family and extended model.
typedef UINT8 CAPABILITY_SOURCE;
inline constexpr CAPABILITY_SOURCE CapabilityNotRead = 0;  // the word becomes 0xFEFEFEFE
inline constexpr CAPABILITY_SOURCE CapabilityRequest = 1;  // a service request fills it
// Identification register, service request, then the MSR field.
inline constexpr CAPABILITY_SOURCE CapabilityIdentifyAndRequest = 2;

struct CAPABILITY_SOURCE_ENTRY {
  UINT16 Family;
  UINT8 ExtendedModel;
  CAPABILITY_SOURCE Source;
  UINT32 RequestCode;  // for CapabilityRequest and CapabilityIdentifyAndRequest
};

// Tests on the identification field (register 0x5D5C0 bits 31:25) and the MSR field
// (MSR 0xC0010292 bits 20:15).
typedef UINT8 FIELD_TEST;
inline constexpr FIELD_TEST FieldAny = 0;
inline constexpr FIELD_TEST FieldIs60 = 1;
inline constexpr FIELD_TEST FieldNot60 = 2;
inline constexpr FIELD_TEST FieldZero = 3;
inline constexpr FIELD_TEST FieldNonZero = 4;

struct PROCESSOR_CLASS_ENTRY {
  UINT32 Class;
  UINT16 Family;
  UINT8 ExtendedModel;
  UINT8 BaseModel;    // MATCH_ANY for any
  UINT8 PackageType;  // MATCH_ANY for any
  FIELD_TEST Identification;
  FIELD_TEST MsrField;
};

// Base-model tests of the package-type-2 classification.
typedef UINT8 BASE_MODEL_TEST;
inline constexpr BASE_MODEL_TEST BaseModelAny = 0;
inline constexpr BASE_MODEL_TEST BaseModelIs8 = 1;
inline constexpr BASE_MODEL_TEST BaseModelNot8 = 2;

struct PACKAGE2_CLASS_ENTRY {
  UINT16 Class;
  UINT16 Family;
  UINT8 ExtendedModel;
  BASE_MODEL_TEST BaseModel;
};

extern const CAPABILITY_SOURCE_ENTRY CapabilitySourceTable[];
extern const UINTN CapabilitySourceCount;
extern const PROCESSOR_CLASS_ENTRY ProcessorClassTable[];
extern const UINTN ProcessorClassCount;
extern const PACKAGE2_CLASS_ENTRY Package2ClassTable[];
extern const UINTN Package2ClassCount;
