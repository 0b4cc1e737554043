// The variable service's answers the driver's store and the tools rely on, one case a row:
// what is stored before the call, the call, and what it answers and leaves. The test
// application runs every row in OVMF (mode "varrules") and the unit tests run the same rows
// on the simulated platform, so the simulator answers as the firmware does.
#pragma once

#include "uefi/SystemTable.h"

enum VARIABLE_CALL : UINT8 { CallGet, CallSet };

// A value *Attributes holds before a GetVariable that must not write it.
inline constexpr UINT32 ATTRIBUTES_UNWRITTEN = 0xA5A5A5A5;
// Bytes of the value a row stores before its call.
inline constexpr UINTN RULE_STORED_SIZE = 8;
// A value no variable of the firmware may have (its limit is a few KiB).
inline constexpr UINTN RULE_OVERSIZED = 34000;
// The largest value the firmware stores under a row's name (a name of 10 characters with
// its terminator): its limit on one variable, less the name and the variable's header.
inline constexpr UINTN LARGEST_RULE_VALUE = 33712;
// The row index whose name the size bisection uses; no row has it.
inline constexpr UINTN LIMIT_PROBE_INDEX = 99;

struct VARIABLE_RULE {
  const CHAR8 *Tag;
  UINT32 StoredAttributes;  // 0: no variable before the call
  VARIABLE_CALL Call;
  UINT32 Attributes;      // SetVariable: passed
  UINTN DataSize;         // passed in
  bool WithData;          // a buffer is passed (GetVariable's output, SetVariable's input)
  bool FirmwareVariable;  // the call names PlatformLangCodes, a variable the firmware owns
  EFI_STATUS Status;
  UINTN SizeOut;          // GetVariable: *DataSize on return
  UINT32 AttributesOut;   // GetVariable: *Attributes on return
  UINT32 AttributesLeft;  // the variable after the call; 0: none
  UINTN SizeLeft;
};

inline constexpr UINT32 NV_BS = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
inline constexpr UINT32 NV_BS_RT = NV_BS | EFI_VARIABLE_RUNTIME_ACCESS;
inline constexpr UINT32 NV = EFI_VARIABLE_NON_VOLATILE;
inline constexpr UINT32 RT = EFI_VARIABLE_RUNTIME_ACCESS;
inline constexpr UINT32 HW_ERROR = EFI_VARIABLE_HARDWARE_ERROR_RECORD;
inline constexpr UINT32 AUTH_WRITE = EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS;
inline constexpr UINT32 TIME_AUTH = EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS;
inline constexpr UINT32 APPEND = EFI_VARIABLE_APPEND_WRITE;
inline constexpr UINTN STORED = RULE_STORED_SIZE;
inline constexpr UINT32 UNWRITTEN = ATTRIBUTES_UNWRITTEN;

// clang-format off
inline constexpr VARIABLE_RULE VARIABLE_RULES[] = {
  // Tag                           stored    call     attributes             size            data   fw     status                  size out attr out   left      size left
  {"get-size-probe",               NV_BS_RT, CallGet, 0,                     0,              false, false, EFI_BUFFER_TOO_SMALL,   STORED,  NV_BS_RT,  NV_BS_RT, STORED},
  {"get-short-buffer",             NV_BS,    CallGet, 0,                     STORED - 1,     true,  false, EFI_BUFFER_TOO_SMALL,   STORED,  NV_BS,     NV_BS,    STORED},
  {"get-exact-buffer",             NV_BS_RT, CallGet, 0,                     STORED,         true,  false, EFI_SUCCESS,            STORED,  NV_BS_RT,  NV_BS_RT, STORED},
  {"get-larger-buffer",            NV_BS_RT, CallGet, 0,                     2 * STORED,     true,  false, EFI_SUCCESS,            STORED,  NV_BS_RT,  NV_BS_RT, STORED},
  {"get-size-without-buffer",      NV_BS_RT, CallGet, 0,                     STORED,         false, false, EFI_INVALID_PARAMETER,  STORED,  UNWRITTEN, NV_BS_RT, STORED},
  {"get-missing",                  0,        CallGet, 0,                     STORED,         true,  false, EFI_NOT_FOUND,          STORED,  UNWRITTEN, 0,        0},
  {"set-create",                   0,        CallSet, NV_BS_RT,              STORED,         true,  false, EFI_SUCCESS,            0,       0,         NV_BS_RT, STORED},
  {"set-create-runtime-only",      0,        CallSet, RT,                    STORED,         true,  false, EFI_INVALID_PARAMETER,  0,       0,         0,        0},
  {"set-create-no-access",         0,        CallSet, NV,                    STORED,         true,  false, EFI_INVALID_PARAMETER,  0,       0,         0,        0},
  {"set-create-size-0",            0,        CallSet, NV_BS_RT,              0,              false, false, EFI_NOT_FOUND,          0,       0,         0,        0},
  {"set-create-unknown-bit",       0,        CallSet, NV_BS_RT | 0x100,      STORED,         true,  false, EFI_INVALID_PARAMETER,  0,       0,         0,        0},
  {"set-create-without-data",      0,        CallSet, NV_BS_RT,              STORED,         false, false, EFI_INVALID_PARAMETER,  0,       0,         0,        0},
  {"set-create-oversized",         0,        CallSet, NV_BS_RT,              RULE_OVERSIZED, true,  false, EFI_INVALID_PARAMETER,  0,       0,         0,        0},
  {"set-create-hardware-error",    0,        CallSet, NV_BS_RT | HW_ERROR,   STORED,         true,  false, EFI_INVALID_PARAMETER,  0,       0,         0,        0},
  {"set-create-authenticated",     0,        CallSet, NV_BS_RT | AUTH_WRITE, STORED,         true,  false, EFI_UNSUPPORTED,        0,       0,         0,        0},
  {"set-create-time-based",        0,        CallSet, NV_BS_RT | TIME_AUTH,  STORED,         true,  false, EFI_SECURITY_VIOLATION, 0,       0,         0,        0},
  {"set-create-append",            0,        CallSet, NV_BS_RT | APPEND,     STORED,         true,  false, EFI_SUCCESS,            0,       0,         NV_BS_RT, STORED},
  {"set-append",                   NV_BS_RT, CallSet, NV_BS_RT | APPEND,     STORED,         true,  false, EFI_SUCCESS,            0,       0,         NV_BS_RT, 2 * STORED},
  {"set-append-size-0",            NV_BS_RT, CallSet, NV_BS_RT | APPEND,     0,              false, false, EFI_SUCCESS,            0,       0,         NV_BS_RT, STORED},
  {"set-rewrite-shorter",          NV_BS_RT, CallSet, NV_BS_RT,              STORED / 2,     true,  false, EFI_SUCCESS,            0,       0,         NV_BS_RT, STORED / 2},
  {"set-rewrite-same",             NV_BS_RT, CallSet, NV_BS_RT,              STORED,         true,  false, EFI_SUCCESS,            0,       0,         NV_BS_RT, STORED},
  {"set-rewrite-more-attributes",  NV_BS,    CallSet, NV_BS_RT,              STORED,         true,  false, EFI_INVALID_PARAMETER,  0,       0,         NV_BS,    STORED},
  {"set-rewrite-fewer-attributes", NV_BS_RT, CallSet, NV_BS,                 STORED,         true,  false, EFI_INVALID_PARAMETER,  0,       0,         NV_BS_RT, STORED},
  {"set-delete-attributes-0",      NV_BS,    CallSet, 0,                     0,              false, false, EFI_SUCCESS,            0,       0,         0,        0},
  {"set-delete-same-attributes",   NV_BS,    CallSet, NV_BS,                 0,              false, false, EFI_SUCCESS,            0,       0,         0,        0},
  {"set-delete-more-attributes",   NV_BS,    CallSet, NV_BS_RT,              0,              false, false, EFI_INVALID_PARAMETER,  0,       0,         NV_BS,    STORED},
  {"set-delete-fewer-attributes",  NV_BS_RT, CallSet, NV_BS,                 0,              false, false, EFI_INVALID_PARAMETER,  0,       0,         NV_BS_RT, STORED},
  {"set-delete-data-attributes-0", NV_BS_RT, CallSet, 0,                     STORED,         true,  false, EFI_SUCCESS,            0,       0,         0,        0},
  {"set-delete-no-access",         NV_BS_RT, CallSet, NV,                    STORED,         true,  false, EFI_INVALID_PARAMETER,  0,       0,         NV_BS_RT, STORED},
  {"set-delete-no-access-size-0",  NV_BS,    CallSet, NV,                    0,              false, false, EFI_INVALID_PARAMETER,  0,       0,         NV_BS,    STORED},
  {"set-delete-missing",           0,        CallSet, 0,                     0,              false, false, EFI_NOT_FOUND,          0,       0,         0,        0},
  {"set-read-only-no-access",      0,        CallSet, 0,                     STORED,         true,  true,  EFI_WRITE_PROTECTED,    0,       0,         0,        0},
  {"set-delete-read-only",         0,        CallSet, 0,                     0,              false, true,  EFI_WRITE_PROTECTED,    0,       0,         0,        0},
};
// clang-format on

struct VARIABLE_RULE_ANSWER {
  EFI_STATUS Status;
  UINTN SizeOut;
  UINT32 AttributesOut;
  UINT32 AttributesLeft;
  UINTN SizeLeft;
  EFI_STATUS StoreStatus;  // of the write that stores the value before the call
};

// Runs Rule under the variable name KrxRuleNN (NN = Index) of the fixtures' GUID, from a store
// without that variable, and deletes it again.
VARIABLE_RULE_ANSWER RunVariableRule(IN EFI_RUNTIME_SERVICES *Rt, IN const VARIABLE_RULE &Rule,
                                     IN UINTN Index);
// TRUE when the answer is what the row says.
bool AnswerMatches(IN const VARIABLE_RULE &Rule, IN const VARIABLE_RULE_ANSWER &Answer);
// The largest value the service stores under a name of the rows' length (KrxRule99), by
// bisection up to RULE_OVERSIZED.
UINTN LargestStoredValue(IN EFI_RUNTIME_SERVICES *Rt);
