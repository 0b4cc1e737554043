// The classification tables: which silicon reads each family and extended model takes, and
// which class each processor gets.
#pragma once

#include "uefi/Base.h"

// A field test that matches any value.
inline constexpr UINT8 MATCH_ANY = 0xFF;

// How the capability word is obtained for one family and extended model.
typedef UINT8 CAPABILITY_SOURCE;
inline constexpr CAPABILITY_SOURCE SOURCE_NOT_READ = 0;  // the word becomes 0xFEFEFEFE
inline constexpr CAPABILITY_SOURCE SOURCE_REQUEST = 1;   // a service request fills it
// Identification register, service request, then the MSR field.
inline constexpr CAPABILITY_SOURCE SOURCE_IDENTIFY_AND_REQUEST = 2;

// The rows are bytes: every family of the tables is below 256, and so is every code.
struct CAPABILITY_SOURCE_ENTRY {
  UINT8 Family;
  UINT8 ExtendedModel;
  CAPABILITY_SOURCE Source;
  UINT8 RequestCode;  // for SOURCE_REQUEST and SOURCE_IDENTIFY_AND_REQUEST
};
static_assert(sizeof(CAPABILITY_SOURCE_ENTRY) == 4);

// A class as the place of its one bit, so that a class row is bytes too.
constexpr UINT8 ClassBit(UINT32 Class) {
  UINT8 Bit = 0;
  while (Bit < 32 && Class != 1u << Bit) {
    Bit++;
  }
  return Bit;  // 32: not a single bit, which the tables refuse
}

// Tests on the identification field (register 0x5D5C0 bits 31:25) and the MSR field
// (MSR 0xC0010292 bits 20:15).
typedef UINT8 FIELD_TEST;
inline constexpr FIELD_TEST FIELD_ANY = 0;
inline constexpr FIELD_TEST FIELD_IS60 = 1;
inline constexpr FIELD_TEST FIELD_NOT60 = 2;
inline constexpr FIELD_TEST FIELD_ZERO = 3;
inline constexpr FIELD_TEST FIELD_NON_ZERO = 4;

struct PROCESSOR_CLASS_ENTRY {
  UINT8 ClassBit;  // ClassBit of the class
  UINT8 Family;
  UINT8 ExtendedModel;
  UINT8 BaseModel;    // MATCH_ANY for any
  UINT8 PackageType;  // MATCH_ANY for any
  FIELD_TEST Identification;
  FIELD_TEST MsrField;
};

// Base-model tests of the package-type-2 classification.
typedef UINT8 BASE_MODEL_TEST;
inline constexpr BASE_MODEL_TEST BASE_MODEL_ANY = 0;
inline constexpr BASE_MODEL_TEST BASE_MODEL_IS8 = 1;
inline constexpr BASE_MODEL_TEST BASE_MODEL_NOT8 = 2;

struct PACKAGE2_CLASS_ENTRY {
  UINT8 ClassBit;  // ClassBit of the class
  UINT8 Family;
  UINT8 ExtendedModel;
  BASE_MODEL_TEST BaseModel;
};

extern const CAPABILITY_SOURCE_ENTRY CAPABILITY_SOURCE_TABLE[];
extern const UINTN CAPABILITY_SOURCE_COUNT;
extern const PROCESSOR_CLASS_ENTRY PROCESSOR_CLASS_TABLE[];
extern const UINTN PROCESSOR_CLASS_COUNT;
extern const PACKAGE2_CLASS_ENTRY PACKAGE2_CLASS_TABLE[];
extern const UINTN PACKAGE2_CLASS_COUNT;
