// Base types, calling convention, status codes and GUIDs of the UEFI specification,
// written for this driver. Only the compiler's own C headers are used, so the same
// header serves the freestanding firmware build and the host build.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Function pointers crossing the platform boundary use the UEFI (Microsoft x64) convention.
// The firmware target is x86_64-windows, where it is the default.
#if defined(_WIN64) || defined(__MINGW64__)
#define EFIAPI
#else
#define EFIAPI __attribute__((ms_abi))
#endif

#define IN
#define OUT
#define OPTIONAL
#define CONST const

typedef uint8_t UINT8;
typedef int8_t INT8;
typedef uint16_t UINT16;
typedef int16_t INT16;
typedef uint32_t UINT32;
typedef int32_t INT32;
typedef uint64_t UINT64;
typedef int64_t INT64;
typedef uint64_t UINTN;
typedef int64_t INTN;
typedef UINT8 BOOLEAN;
typedef char CHAR8;
typedef char16_t CHAR16;
typedef void VOID;

#define TRUE (static_cast<BOOLEAN>(1))
#define FALSE (static_cast<BOOLEAN>(0))

typedef UINTN EFI_STATUS;
typedef VOID *EFI_HANDLE;
typedef VOID *EFI_EVENT;
typedef UINTN EFI_TPL;
typedef UINT64 EFI_PHYSICAL_ADDRESS;
typedef UINT64 EFI_VIRTUAL_ADDRESS;
typedef UINT16 EFI_STRING_ID;
typedef CHAR16 *EFI_STRING;
typedef VOID *EFI_HII_HANDLE;

static_assert(sizeof(UINTN) == 8, "x86-64 only");
static_assert(sizeof(CHAR16) == 2, "UTF-16 code units");

// EFI_GUID
struct EFI_GUID {
  UINT32 Data1;
  UINT16 Data2;
  UINT16 Data3;
  UINT8 Data4[8];
};
static_assert(sizeof(EFI_GUID) == 16);

inline constexpr bool GuidEquals(const EFI_GUID &A, const EFI_GUID &B) {
  if (A.Data1 != B.Data1 || A.Data2 != B.Data2 || A.Data3 != B.Data3) {
    return false;
  }
  for (int I = 0; I < 8; I++) {
    if (A.Data4[I] != B.Data4[I]) {
      return false;
    }
  }
  return true;
}

// Status codes (UEFI specification, Appendix D). Errors have the top bit set.
inline constexpr EFI_STATUS EFI_ERROR_BIT = 0x8000000000000000ULL;
inline constexpr EFI_STATUS EncodeError(UINTN Code) {
  return EFI_ERROR_BIT | Code;
}
inline constexpr bool EFI_ERROR(EFI_STATUS Status) {
  return (Status & EFI_ERROR_BIT) != 0;
}

inline constexpr EFI_STATUS EFI_SUCCESS = 0;
inline constexpr EFI_STATUS EFI_LOAD_ERROR = EncodeError(1);
inline constexpr EFI_STATUS EFI_INVALID_PARAMETER = EncodeError(2);
inline constexpr EFI_STATUS EFI_UNSUPPORTED = EncodeError(3);
inline constexpr EFI_STATUS EFI_BAD_BUFFER_SIZE = EncodeError(4);
inline constexpr EFI_STATUS EFI_BUFFER_TOO_SMALL = EncodeError(5);
inline constexpr EFI_STATUS EFI_NOT_READY = EncodeError(6);
inline constexpr EFI_STATUS EFI_DEVICE_ERROR = EncodeError(7);
inline constexpr EFI_STATUS EFI_WRITE_PROTECTED = EncodeError(8);
inline constexpr EFI_STATUS EFI_OUT_OF_RESOURCES = EncodeError(9);
inline constexpr EFI_STATUS EFI_VOLUME_CORRUPTED = EncodeError(10);
inline constexpr EFI_STATUS EFI_VOLUME_FULL = EncodeError(11);
inline constexpr EFI_STATUS EFI_NO_MEDIA = EncodeError(12);
inline constexpr EFI_STATUS EFI_MEDIA_CHANGED = EncodeError(13);
inline constexpr EFI_STATUS EFI_NOT_FOUND = EncodeError(14);
inline constexpr EFI_STATUS EFI_ACCESS_DENIED = EncodeError(15);
inline constexpr EFI_STATUS EFI_NO_RESPONSE = EncodeError(16);
inline constexpr EFI_STATUS EFI_NO_MAPPING = EncodeError(17);
inline constexpr EFI_STATUS EFI_TIMEOUT = EncodeError(18);
inline constexpr EFI_STATUS EFI_NOT_STARTED = EncodeError(19);
inline constexpr EFI_STATUS EFI_ALREADY_STARTED = EncodeError(20);
inline constexpr EFI_STATUS EFI_ABORTED = EncodeError(21);
inline constexpr EFI_STATUS EFI_SECURITY_VIOLATION = EncodeError(26);

// Memory types for the pool (only boot-services data is used by the driver).
typedef UINT32 EFI_MEMORY_TYPE;
inline constexpr EFI_MEMORY_TYPE EfiBootServicesData = 4;

// Variable attributes.
inline constexpr UINT32 EFI_VARIABLE_NON_VOLATILE = 0x00000001;
inline constexpr UINT32 EFI_VARIABLE_BOOTSERVICE_ACCESS = 0x00000002;
inline constexpr UINT32 EFI_VARIABLE_RUNTIME_ACCESS = 0x00000004;
inline constexpr UINT32 EFI_VARIABLE_HARDWARE_ERROR_RECORD = 0x00000008;
inline constexpr UINT32 EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS = 0x00000010;
inline constexpr UINT32 EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS = 0x00000020;
inline constexpr UINT32 EFI_VARIABLE_APPEND_WRITE = 0x00000040;

// Reset types.
typedef UINT32 EFI_RESET_TYPE;
inline constexpr EFI_RESET_TYPE EfiResetCold = 0;
inline constexpr EFI_RESET_TYPE EfiResetWarm = 1;
inline constexpr EFI_RESET_TYPE EfiResetShutdown = 2;

// A "container of" helper: recovers the record that holds a member from the member's address.
// TYPE is a template argument of the casts, where it cannot be parenthesized.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define BASE_CR(Record, TYPE, Field) \
  (reinterpret_cast<TYPE *>(reinterpret_cast<UINT8 *>(Record) - offsetof(TYPE, Field)))
// NOLINTEND(bugprone-macro-parentheses)
