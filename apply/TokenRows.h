// The rows of the configuration-token pass as data: for each token, the field it comes
// from, the setter that fixes its width, its id and the rule for when it is written.
#pragma once

#include "settings/RecordField.h"

// Which setter a row calls; the setter fixes the width of the value.
typedef UINT8 TOKEN_SETTER;
inline constexpr TOKEN_SETTER TOKEN_SETTER_BOOL = 1;
inline constexpr TOKEN_SETTER TOKEN_SETTER_UINT8 = 2;
inline constexpr TOKEN_SETTER TOKEN_SETTER_UINT16 = 3;

// The largest value each setter carries, by TOKEN_SETTER. A larger value would reach the
// token cut to its width, as another value (65536 mV as 0 mV, 2 as TRUE): it is not written.
inline constexpr UINT16 TOKEN_SETTER_LIMITS[] = {0, 1, 0xFF, 0xFFFF};
static_assert(sizeof(TOKEN_SETTER_LIMITS) / sizeof(TOKEN_SETTER_LIMITS[0]) ==
              TOKEN_SETTER_UINT16 + 1);

// A test on a field's value.
typedef UINT8 TOKEN_TEST;
inline constexpr TOKEN_TEST TOKEN_TEST_NONE = 0;     // always holds
inline constexpr TOKEN_TEST TOKEN_TEST_EQUALS = 1;   // value == Operand
inline constexpr TOKEN_TEST TOKEN_TEST_DIFFERS = 2;  // value != Operand

// Every operand is a one-byte value (an Auto value, 0 or 1): the row stays small.
struct TOKEN_CHECK {
  TOKEN_TEST Test;
  UINT8 Operand;
};

// A test on one field.
struct TOKEN_CONDITION {
  KRX_FIELD Field;
  TOKEN_CHECK Check;
};
static_assert(sizeof(TOKEN_CONDITION) == 4);

// What a row writes.
typedef UINT8 TOKEN_VALUE;
inline constexpr TOKEN_VALUE TOKEN_VALUE_FIELD = 0;     // the field, cut to the setter's width
inline constexpr TOKEN_VALUE TOKEN_VALUE_SOC_CODE = 1;  // the SoC voltage code of the field
inline constexpr TOKEN_VALUE TOKEN_VALUE_CONSTANT = 2;  // the row's Constant

// The gate of a run of rows: a row is considered only while its gate holds, by its index
// into TOKEN_GATES.
typedef UINT8 TOKEN_GATE;
inline constexpr TOKEN_GATE TOKEN_GATE_ALWAYS = 0;
inline constexpr TOKEN_GATE TOKEN_GATE_MEMORY_OVERCLOCK = 1;  // the memory overclock switch is 1
inline constexpr TOKEN_GATE TOKEN_GATE_VDDG_CONTROL = 2;      // the VDDG voltage control is 1

extern const TOKEN_CONDITION TOKEN_GATES[3];

// A row is written only while its gate holds, its own field passes the test OwnTest against
// OwnOperand and the field When passes WhenTest against WhenOperand. Most rows test their
// own field (its skip value); a row needs at most one other field's test. The small members
// share bytes, so that a row is 12 bytes.
struct TOKEN_ROW {
  UINT32 TokenId;
  KRX_FIELD Field;
  TOKEN_SETTER Setter : 2;
  TOKEN_VALUE Value : 2;
  TOKEN_TEST OwnTest : 2;
  TOKEN_TEST WhenTest : 2;
  UINT8 OwnOperand;
  KRX_FIELD When;
  UINT8 WhenOperand;
  UINT8 Constant : 6;
  TOKEN_GATE Gate : 2;
};
static_assert(sizeof(TOKEN_ROW) == 12);

// Every row of the pass, in the order they are written.
extern const TOKEN_ROW TOKEN_ROWS[];
extern const UINTN TOKEN_ROW_COUNT;

// The store selector every write and the store selection pass.
inline constexpr UINT8 TOKEN_STORE_SELECTOR = 2;

// The top of the SoC voltage question's range, in mV. A stored value above it (the
// variable is writable from the OS) has no code and is never written.
inline constexpr UINT32 SOC_VOLTAGE_MAX_MILLIVOLTS = 1550;

// SoC voltage code: the number of 6.25 mV steps below 1550 mV, in unsigned 32-bit
// arithmetic with truncating division; the low 8 bits are written.
inline constexpr UINT8 SocVoltageCode(UINT32 Millivolts) {
  return static_cast<UINT8>(((SOC_VOLTAGE_MAX_MILLIVOLTS - Millivolts) * 160u) / 1000u);
}
