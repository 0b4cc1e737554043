// HII protocols the driver uses or provides (UEFI specification, HII chapters): database,
// string, configuration routing, form browser 2 and configuration access, plus the package
// list and package headers.
#pragma once

#include "uefi/Base.h"
#include "uefi/SystemTable.h"

// The widths are part of the binary interface: the ids are 16 bits, while browser actions and
// requests are 64 bits (UINTN).
typedef UINT16 EFI_QUESTION_ID;
typedef UINT16 EFI_FORM_ID;
typedef UINT16 EFI_DEFAULT_ID;
typedef UINTN EFI_BROWSER_ACTION;
typedef UINTN EFI_BROWSER_ACTION_REQUEST;
typedef UINTN EFI_HII_DATABASE_NOTIFY_TYPE;
typedef UINT8 EFI_HII_PACKAGE_TYPE;

#pragma pack(push, 1)

// EFI_HII_PACKAGE_HEADER: Length is 24 bits, Type 8 bits.
struct EFI_HII_PACKAGE_HEADER {
  // Low byte first. Three bytes limit a package to 0xFFFFFF (16,777,215) bytes.
  UINT8 Length[3];
  UINT8 Type;
};
static_assert(sizeof(EFI_HII_PACKAGE_HEADER) == 4);

// The length of a package from the bytes of its header, which need not be aligned: the
// driver's package edits and the simulated database read it alike.
inline UINT32 HiiPackageLength(IN const UINT8 *Header) {
  // Reading byte by byte makes the result independent of alignment and host byte order: 34 12 00
  // gives 0x34 | 0x1200 = 0x1234. Header[3], the type, stays out of the length. There is no null
  // check, so the caller must supply three readable bytes.
  return static_cast<UINT32>(Header[0]) | static_cast<UINT32>(Header[1]) << 8 |
         static_cast<UINT32>(Header[2]) << 16;
}

// EFI_HII_PACKAGE_LIST_HEADER
struct EFI_HII_PACKAGE_LIST_HEADER {
  EFI_GUID PackageListGuid;
  // Counts the whole list in bytes, this header included, and is a full 32-bit number unlike the
  // 24-bit length of a package.
  UINT32 PackageLength;
};
static_assert(sizeof(EFI_HII_PACKAGE_LIST_HEADER) == 20);

// EFI_HII_TIME, EFI_HII_DATE, EFI_HII_REF and EFI_IFR_TYPE_VALUE
struct EFI_HII_TIME {
  UINT8 Hour;
  UINT8 Minute;
  UINT8 Second;
};
struct EFI_HII_DATE {
  UINT16 Year;
  UINT8 Month;
  UINT8 Day;
};
struct EFI_HII_REF {
  EFI_QUESTION_ID QuestionId;
  EFI_FORM_ID FormId;
  EFI_GUID FormSetGuid;
  // A string id, not a pointer to a path. The record is 2 + 2 + 16 + 2 = 22 bytes; without the
  // packing, the GUID's alignment would round it up to 24.
  EFI_STRING_ID DevicePath;
};
union EFI_IFR_TYPE_VALUE {
  // All members start at offset 0 and nothing in the union tells which one is valid; a type code
  // beside it does, such as the Type argument of Callback. Reading u64 where only u8 was set takes
  // in seven bytes the writer did not set.
  UINT8 u8;
  UINT16 u16;
  UINT32 u32;
  UINT64 u64;
  BOOLEAN b;
  EFI_HII_TIME time;
  EFI_HII_DATE date;
  EFI_STRING_ID string;
  EFI_HII_REF ref;
};
// The largest member, ref, sets the size. Without the packing, u64 would align the union to 8 and
// grow it to 24, which would also break the option and default opcodes that embed it (6 + 22 = 28
// and 5 + 22 = 27).
static_assert(sizeof(EFI_IFR_TYPE_VALUE) == 22);

#pragma pack(pop)

// A wildcard for the PackageType argument of ListPackageLists, not a type that a stored package
// carries.
inline constexpr EFI_HII_PACKAGE_TYPE EFI_HII_PACKAGE_TYPE_ALL = 0x00;
// The one type for which ListPackageLists takes a PackageGuid; for other types that argument is
// NULL.
inline constexpr EFI_HII_PACKAGE_TYPE EFI_HII_PACKAGE_TYPE_GUID = 0x01;
inline constexpr EFI_HII_PACKAGE_TYPE EFI_HII_PACKAGE_FORMS = 0x02;
inline constexpr EFI_HII_PACKAGE_TYPE EFI_HII_PACKAGE_STRINGS = 0x04;
inline constexpr EFI_HII_PACKAGE_TYPE EFI_HII_PACKAGE_FONTS = 0x05;
inline constexpr EFI_HII_PACKAGE_TYPE EFI_HII_PACKAGE_IMAGES = 0x06;
inline constexpr EFI_HII_PACKAGE_TYPE EFI_HII_PACKAGE_SIMPLE_FONTS = 0x07;
inline constexpr EFI_HII_PACKAGE_TYPE EFI_HII_PACKAGE_DEVICE_PATH = 0x08;
inline constexpr EFI_HII_PACKAGE_TYPE EFI_HII_PACKAGE_KEYBOARD_LAYOUT = 0x09;
inline constexpr EFI_HII_PACKAGE_TYPE EFI_HII_PACKAGE_ANIMATIONS = 0x0A;
// Closes a package list. A walk that starts after the 20-byte list header and steps by
// HiiPackageLength stops here; the end package is a bare header, so its length is 4.
inline constexpr EFI_HII_PACKAGE_TYPE EFI_HII_PACKAGE_END = 0xDF;

// Browser actions passed to EFI_HII_CONFIG_ACCESS_PROTOCOL.Callback.
inline constexpr EFI_BROWSER_ACTION EFI_BROWSER_ACTION_CHANGING = 0;
// Comes after the browser has taken the new value, whereas CHANGING comes before and can be
// refused with an error status.
inline constexpr EFI_BROWSER_ACTION EFI_BROWSER_ACTION_CHANGED = 1;
inline constexpr EFI_BROWSER_ACTION EFI_BROWSER_ACTION_RETRIEVE = 2;
inline constexpr EFI_BROWSER_ACTION EFI_BROWSER_ACTION_FORM_OPEN = 3;
inline constexpr EFI_BROWSER_ACTION EFI_BROWSER_ACTION_FORM_CLOSE = 4;
inline constexpr EFI_BROWSER_ACTION EFI_BROWSER_ACTION_SUBMITTED = 5;
// The default actions start at 0x1000 and add the default class:
// EFI_HII_DEFAULT_CLASS_MANUFACTURING is 1, which gives 0x1001.
inline constexpr EFI_BROWSER_ACTION EFI_BROWSER_ACTION_DEFAULT_STANDARD = 0x1000;
inline constexpr EFI_BROWSER_ACTION EFI_BROWSER_ACTION_DEFAULT_MANUFACTURING = 0x1001;

// These are answers that Callback writes to ActionRequest. Their numbers overlap the actions above
// (1 is both CHANGED and RESET) and both types are UINTN, so the compiler does not catch a mix-up.
inline constexpr EFI_BROWSER_ACTION_REQUEST EFI_BROWSER_ACTION_REQUEST_NONE = 0;
inline constexpr EFI_BROWSER_ACTION_REQUEST EFI_BROWSER_ACTION_REQUEST_RESET = 1;
inline constexpr EFI_BROWSER_ACTION_REQUEST EFI_BROWSER_ACTION_REQUEST_SUBMIT = 2;
inline constexpr EFI_BROWSER_ACTION_REQUEST EFI_BROWSER_ACTION_REQUEST_EXIT = 3;

// ---- EFI_HII_DATABASE_PROTOCOL ----
struct EFI_HII_DATABASE_PROTOCOL;

// The returned Handle is what later update, export and remove calls use to name this list.
typedef EFI_STATUS(EFIAPI *EFI_HII_DATABASE_NEW_PACK)(
    IN CONST EFI_HII_DATABASE_PROTOCOL *This, IN CONST EFI_HII_PACKAGE_LIST_HEADER *PackageList,
    IN EFI_HANDLE DriverHandle OPTIONAL, OUT EFI_HII_HANDLE *Handle);
typedef EFI_STATUS(EFIAPI *EFI_HII_DATABASE_REMOVE_PACK)(IN CONST EFI_HII_DATABASE_PROTOCOL *This,
                                                         IN EFI_HII_HANDLE Handle);
// Replaces the packages of those types that occur in PackageList; packages of other types in the
// stored list stay. A list with only a forms package therefore leaves the strings alone.
typedef EFI_STATUS(EFIAPI *EFI_HII_DATABASE_UPDATE_PACK)(
    IN CONST EFI_HII_DATABASE_PROTOCOL *This, IN EFI_HII_HANDLE Handle,
    IN CONST EFI_HII_PACKAGE_LIST_HEADER *PackageList);
// HandleBufferLength counts bytes, not handles: three handles need 24. When the buffer is too
// small, it returns the size needed.
typedef EFI_STATUS(EFIAPI *EFI_HII_DATABASE_LIST_PACKS)(IN CONST EFI_HII_DATABASE_PROTOCOL *This,
                                                        IN UINT8 PackageType,
                                                        IN CONST EFI_GUID *PackageGuid,
                                                        IN OUT UINTN *HandleBufferLength,
                                                        OUT EFI_HII_HANDLE *Handle);
// Usually called twice: first with a size of 0 to learn the size from EFI_BUFFER_TOO_SMALL, then
// with a buffer of that size.
typedef EFI_STATUS(EFIAPI *EFI_HII_DATABASE_EXPORT_PACKS)(IN CONST EFI_HII_DATABASE_PROTOCOL *This,
                                                          IN EFI_HII_HANDLE Handle,
                                                          IN OUT UINTN *BufferSize,
                                                          OUT EFI_HII_PACKAGE_LIST_HEADER *Buffer);

// EFI_HII_DATABASE_PROTOCOL
struct EFI_HII_DATABASE_PROTOCOL {
  // Callers reach a service by its slot, so the order must not change; ExportPackageLists, the
  // fifth pointer, is at offset 32.
  EFI_HII_DATABASE_NEW_PACK NewPackageList;
  EFI_HII_DATABASE_REMOVE_PACK RemovePackageList;
  EFI_HII_DATABASE_UPDATE_PACK UpdatePackageList;
  EFI_HII_DATABASE_LIST_PACKS ListPackageLists;
  EFI_HII_DATABASE_EXPORT_PACKS ExportPackageLists;
  // The untyped slots still take their space: 88 bytes less five typed pointers (40) leaves 48 for
  // six slots, 8 each.
  EFI_UNUSED_SERVICE RegisterPackageNotify;
  EFI_UNUSED_SERVICE UnregisterPackageNotify;
  EFI_UNUSED_SERVICE FindKeyboardLayouts;
  EFI_UNUSED_SERVICE GetKeyboardLayout;
  EFI_UNUSED_SERVICE SetKeyboardLayout;
  EFI_UNUSED_SERVICE GetPackageListHandle;
};
static_assert(sizeof(EFI_HII_DATABASE_PROTOCOL) == 88);

// ---- EFI_HII_STRING_PROTOCOL (located only) ----
struct EFI_HII_STRING_PROTOCOL {
  // No slot has a signature here; to call one, give it its type in place, without moving the
  // others.
  EFI_UNUSED_SERVICE NewString;
  EFI_UNUSED_SERVICE GetString;
  EFI_UNUSED_SERVICE SetString;
  EFI_UNUSED_SERVICE GetLanguages;
  EFI_UNUSED_SERVICE GetSecondaryLanguages;
};

// ---- EFI_HII_CONFIG_ROUTING_PROTOCOL ----
struct EFI_HII_CONFIG_ROUTING_PROTOCOL;

// CONST binds to the pointer, not to the characters, because EFI_STRING is already CHAR16 *.
// Progress points into Request, so it is of use only while that string exists. Results is
// allocated by the callee and freed by the caller.
typedef EFI_STATUS(EFIAPI *EFI_HII_EXTRACT_CONFIG)(IN CONST EFI_HII_CONFIG_ROUTING_PROTOCOL *This,
                                                   IN CONST EFI_STRING Request,
                                                   OUT EFI_STRING *Progress,
                                                   OUT EFI_STRING *Results);
typedef EFI_STATUS(EFIAPI *EFI_HII_EXPORT_CONFIG)(IN CONST EFI_HII_CONFIG_ROUTING_PROTOCOL *This,
                                                  OUT EFI_STRING *Results);
// On failure Progress points into Configuration near the element that failed; on success it points
// at the terminating zero.
typedef EFI_STATUS(EFIAPI *EFI_HII_ROUTE_CONFIG)(IN CONST EFI_HII_CONFIG_ROUTING_PROTOCOL *This,
                                                 IN CONST EFI_STRING Configuration,
                                                 OUT EFI_STRING *Progress);
// Config comes before Progress here, while ExtractConfig takes Progress first. Both are EFI_STRING
// *, so swapped arguments would still compile.
typedef EFI_STATUS(EFIAPI *EFI_HII_BLOCK_TO_CONFIG)(IN CONST EFI_HII_CONFIG_ROUTING_PROTOCOL *This,
                                                    IN CONST EFI_STRING ConfigRequest,
                                                    IN CONST UINT8 *Block, IN CONST UINTN BlockSize,
                                                    OUT EFI_STRING *Config,
                                                    OUT EFI_STRING *Progress);
// BlockSize changes meaning: on input it is the size of Block, on success the index of the last
// byte written (15 after filling 16 bytes), and for a block that is too small the size required.
typedef EFI_STATUS(EFIAPI *EFI_HII_CONFIG_TO_BLOCK)(IN CONST EFI_HII_CONFIG_ROUTING_PROTOCOL *This,
                                                    IN CONST EFI_STRING ConfigResp,
                                                    IN OUT UINT8 *Block, IN OUT UINTN *BlockSize,
                                                    OUT EFI_STRING *Progress);
// AltCfgId is a pointer so that NULL can ask for the current configuration rather than an
// alternative one.
typedef EFI_STATUS(EFIAPI *EFI_HII_GET_ALT_CFG)(IN CONST EFI_HII_CONFIG_ROUTING_PROTOCOL *This,
                                                IN CONST EFI_STRING ConfigResp,
                                                IN CONST EFI_GUID *Guid, IN CONST EFI_STRING Name,
                                                IN CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath,
                                                IN CONST UINT16 *AltCfgId,
                                                OUT EFI_STRING *AltCfgResp);

// EFI_HII_CONFIG_ROUTING_PROTOCOL
struct EFI_HII_CONFIG_ROUTING_PROTOCOL {
  EFI_HII_EXTRACT_CONFIG ExtractConfig;
  EFI_HII_EXPORT_CONFIG ExportConfig;
  // The third slot, at offset 16; in EFI_HII_CONFIG_ACCESS_PROTOCOL the method of the same name is
  // the second, at offset 8. The two tables are not interchangeable.
  EFI_HII_ROUTE_CONFIG RouteConfig;
  EFI_HII_BLOCK_TO_CONFIG BlockToConfig;
  EFI_HII_CONFIG_TO_BLOCK ConfigToBlock;
  EFI_HII_GET_ALT_CFG GetAltConfig;
};
static_assert(sizeof(EFI_HII_CONFIG_ROUTING_PROTOCOL) == 48);

// ---- EFI_FORM_BROWSER2_PROTOCOL ----
struct EFI_FORM_BROWSER2_PROTOCOL;

// EFI_SCREEN_DESCRIPTOR
struct EFI_SCREEN_DESCRIPTOR {
  // The edges are counted in character cells, not pixels.
  UINTN LeftColumn;
  UINTN RightColumn;
  UINTN TopRow;
  UINTN BottomRow;
};

// Handle points to an array of HandleCount handles. A FormId of 0 opens the first form.
typedef EFI_STATUS(EFIAPI *EFI_SEND_FORM2)(
    IN CONST EFI_FORM_BROWSER2_PROTOCOL *This, IN EFI_HII_HANDLE *Handle, IN UINTN HandleCount,
    IN EFI_GUID *FormSetGuid OPTIONAL, IN EFI_FORM_ID FormId OPTIONAL,
    IN CONST EFI_SCREEN_DESCRIPTOR *ScreenDimensions OPTIONAL,
    OUT EFI_BROWSER_ACTION_REQUEST *ActionRequest OPTIONAL);
// RetrieveData sets the direction: TRUE copies the browser's uncommitted values into ResultsData,
// FALSE puts ResultsData into the browser. ResultsDataSize is in bytes, so each CHAR16 counts as
// two.
typedef EFI_STATUS(EFIAPI *EFI_BROWSER_CALLBACK2)(IN CONST EFI_FORM_BROWSER2_PROTOCOL *This,
                                                  IN OUT UINTN *ResultsDataSize,
                                                  IN OUT EFI_STRING ResultsData,
                                                  IN BOOLEAN RetrieveData,
                                                  IN CONST EFI_GUID *VariableGuid OPTIONAL,
                                                  IN CONST CHAR16 *VariableName OPTIONAL);

// EFI_FORM_BROWSER2_PROTOCOL
struct EFI_FORM_BROWSER2_PROTOCOL {
  EFI_SEND_FORM2 SendForm;
  EFI_BROWSER_CALLBACK2 BrowserCallback;
};

// ---- EFI_HII_CONFIG_ACCESS_PROTOCOL ----
struct EFI_HII_CONFIG_ACCESS_PROTOCOL;

// The driver implements this side. A NULL Request asks for the whole configuration, so the handler
// must test it before parsing.
typedef EFI_STATUS(EFIAPI *EFI_HII_ACCESS_EXTRACT_CONFIG)(
    IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This, IN CONST EFI_STRING Request,
    OUT EFI_STRING *Progress, OUT EFI_STRING *Results);
typedef EFI_STATUS(EFIAPI *EFI_HII_ACCESS_ROUTE_CONFIG)(
    IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This, IN CONST EFI_STRING Configuration,
    OUT EFI_STRING *Progress);
// Type is a value type code (EFI_IFR_TYPE_*) and selects the member of Value to use; a handler
// should touch only that member's bytes.
typedef EFI_STATUS(EFIAPI *EFI_HII_ACCESS_FORM_CALLBACK)(
    IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This, IN EFI_BROWSER_ACTION Action,
    IN EFI_QUESTION_ID QuestionId, IN UINT8 Type, IN OUT EFI_IFR_TYPE_VALUE *Value,
    OUT EFI_BROWSER_ACTION_REQUEST *ActionRequest);

// EFI_HII_CONFIG_ACCESS_PROTOCOL
struct EFI_HII_CONFIG_ACCESS_PROTOCOL {
  EFI_HII_ACCESS_EXTRACT_CONFIG ExtractConfig;
  EFI_HII_ACCESS_ROUTE_CONFIG RouteConfig;
  EFI_HII_ACCESS_FORM_CALLBACK Callback;
};
static_assert(sizeof(EFI_HII_CONFIG_ACCESS_PROTOCOL) == 24);

// Protocol GUIDs.
inline constexpr EFI_GUID EFI_HII_DATABASE_PROTOCOL_GUID = {
    0xEF9FC172, 0xA1B2, 0x4693, {0xB3, 0x27, 0x6D, 0x32, 0xFC, 0x41, 0x60, 0x42}};
// In memory the first three fields are little-endian, so Data1 is stored as 74 69 D9 0F, while
// Data4 keeps its written order.
inline constexpr EFI_GUID EFI_HII_STRING_PROTOCOL_GUID = {
    0x0FD96974, 0x23AA, 0x4CDC, {0xB9, 0xCB, 0x98, 0xD1, 0x77, 0x50, 0x32, 0x2A}};
inline constexpr EFI_GUID EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID = {
    0x587E72D7, 0xCC50, 0x4F79, {0x82, 0x09, 0xCA, 0x29, 0x1F, 0xC1, 0xA1, 0x0F}};
inline constexpr EFI_GUID EFI_FORM_BROWSER2_PROTOCOL_GUID = {
    0xB9D4C360, 0xBCFB, 0x4F9B, {0x92, 0x98, 0x53, 0xC1, 0x36, 0x98, 0x22, 0x58}};
inline constexpr EFI_GUID EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID = {
    0x330D4706, 0xF2A0, 0x4E4F, {0xA3, 0x69, 0xB6, 0x6F, 0xA8, 0xD5, 0x43, 0x85}};
// Not a protocol to locate: a class GUID that a form set carries so that the setup browser lists
// it.
inline constexpr EFI_GUID EFI_HII_PLATFORM_SETUP_FORMSET_GUID = {
    0x93039971, 0x8545, 0x4B04, {0xB4, 0x5E, 0x32, 0xEB, 0x83, 0x26, 0x04, 0x0E}};
