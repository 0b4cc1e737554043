// The platform's silicon service protocols: silicon services, configuration-token store,
// core topology and fabric topology. Only the member positions the driver calls are
// fixed; the other slots are kept as placeholders so that those positions hold.
#pragma once

#include "uefi/Base.h"
#include "uefi/SystemTable.h"

// ---- SiliconServicesProtocol ----
struct SILICON_SERVICES_PROTOCOL;

// Arguments and Results are bare pointers, so the signature carries no length for either array;
// the count is held separately in SILICON_SERVICE_ARGUMENT_COUNT.
typedef EFI_STATUS(EFIAPI *SILICON_SERVICE_REQUEST)(IN SILICON_SERVICES_PROTOCOL *This,
                                                    IN UINTN Instance, IN UINT32 Code,
                                                    IN UINT32 *Arguments, OUT UINT32 *Results);
// The return value is the status and the register content comes back through Value, so check the
// status before using Value.
typedef EFI_STATUS(EFIAPI *SILICON_READ_REGISTER)(IN SILICON_SERVICES_PROTOCOL *This,
                                                  IN UINTN Instance, IN UINT32 Address,
                                                  OUT UINT32 *Value);

inline constexpr UINTN SILICON_SERVICE_ARGUMENT_COUNT = 6;

struct SILICON_SERVICES_PROTOCOL {
  // Each placeholder takes one pointer-sized slot. Three of them put ServiceRequest at byte 24
  // with 8-byte pointers; dropping one would make a call land on the neighbouring function.
  EFI_UNUSED_SERVICE Member0;
  EFI_UNUSED_SERVICE Member1;
  EFI_UNUSED_SERVICE Member2;
  SILICON_SERVICE_REQUEST ServiceRequest;  // member 3
  SILICON_READ_REGISTER ReadRegister;      // member 4
};
static_assert(offsetof(SILICON_SERVICES_PROTOCOL, ServiceRequest) == 3 * sizeof(VOID *));
static_assert(offsetof(SILICON_SERVICES_PROTOCOL, ReadRegister) == 4 * sizeof(VOID *));

// ---- TokenServicesProtocol ----
struct TOKEN_SERVICES_PROTOCOL;

// Three members of TOKEN_SERVICES_PROTOCOL share this type, so the compiler cannot notice if two
// of them are swapped; only the offset checks below the struct do.
typedef EFI_STATUS(EFIAPI *TOKEN_PASS_STEP)(IN TOKEN_SERVICES_PROTOCOL *This);
typedef EFI_STATUS(EFIAPI *TOKEN_SET_BOOL)(IN TOKEN_SERVICES_PROTOCOL *This, IN UINT8 Store,
                                           IN UINT32 TokenId, IN BOOLEAN Value);
// Value is one byte wide: 300 passed here would be narrowed to 44, whereas TOKEN_SET_UINT16 keeps
// it whole. Pick the setter by the width of the token.
typedef EFI_STATUS(EFIAPI *TOKEN_SET_UINT8)(IN TOKEN_SERVICES_PROTOCOL *This, IN UINT8 Store,
                                            IN UINT32 TokenId, IN UINT8 Value);
typedef EFI_STATUS(EFIAPI *TOKEN_SET_UINT16)(IN TOKEN_SERVICES_PROTOCOL *This, IN UINT8 Store,
                                             IN UINT32 TokenId, IN UINT16 Value);
typedef EFI_STATUS(EFIAPI *TOKEN_SELECT_STORE)(IN TOKEN_SERVICES_PROTOCOL *This, IN UINT8 Store);

struct TOKEN_SERVICES_PROTOCOL {
  EFI_UNUSED_SERVICE Member0;
  TOKEN_PASS_STEP TokenCommit;  // member 1
  EFI_UNUSED_SERVICE Member2;
  // Ten placeholders, members 2 to 11, follow TokenCommit, so TokenBegin is slot 12, at byte 96
  // with 8-byte pointers. Slot order is not call order.
  EFI_UNUSED_SERVICE Member3;
  EFI_UNUSED_SERVICE Member4;
  EFI_UNUSED_SERVICE Member5;
  EFI_UNUSED_SERVICE Member6;
  EFI_UNUSED_SERVICE Member7;
  EFI_UNUSED_SERVICE Member8;
  EFI_UNUSED_SERVICE Member9;
  EFI_UNUSED_SERVICE Member10;
  EFI_UNUSED_SERVICE Member11;
  TOKEN_PASS_STEP TokenBegin;  // member 12
  TOKEN_PASS_STEP TokenEnd;    // member 13
  EFI_UNUSED_SERVICE Member14;
  TOKEN_SET_BOOL TokenSetBool;  // member 15
  // The setters sit at 15, 17 and 19 with one unused slot after each, so they cannot be packed
  // together.
  EFI_UNUSED_SERVICE Member16;
  TOKEN_SET_UINT8 TokenSetUint8;  // member 17
  EFI_UNUSED_SERVICE Member18;
  TOKEN_SET_UINT16 TokenSetUint16;  // member 19
  EFI_UNUSED_SERVICE Member20;
  EFI_UNUSED_SERVICE Member21;
  EFI_UNUSED_SERVICE Member22;
  EFI_UNUSED_SERVICE Member23;
  TOKEN_SELECT_STORE TokenSelectStore;  // member 24
};
// Slots count from zero and the expected offset is the slot number times the pointer size, so a
// lost or added placeholder stops the build instead of redirecting calls at run time.
static_assert(offsetof(TOKEN_SERVICES_PROTOCOL, TokenCommit) == 1 * sizeof(VOID *));
static_assert(offsetof(TOKEN_SERVICES_PROTOCOL, TokenBegin) == 12 * sizeof(VOID *));
static_assert(offsetof(TOKEN_SERVICES_PROTOCOL, TokenEnd) == 13 * sizeof(VOID *));
static_assert(offsetof(TOKEN_SERVICES_PROTOCOL, TokenSetBool) == 15 * sizeof(VOID *));
static_assert(offsetof(TOKEN_SERVICES_PROTOCOL, TokenSetUint8) == 17 * sizeof(VOID *));
static_assert(offsetof(TOKEN_SERVICES_PROTOCOL, TokenSetUint16) == 19 * sizeof(VOID *));
static_assert(offsetof(TOKEN_SERVICES_PROTOCOL, TokenSelectStore) == 24 * sizeof(VOID *));

// ---- Core topology protocols ----
struct CORE_TOPOLOGY_PROTOCOL;

// All three results are written through pointers of different widths; SmtEnabled is a single byte,
// unlike the two 32-bit masks.
typedef EFI_STATUS(EFIAPI *GET_CORE_TOPOLOGY)(IN CORE_TOPOLOGY_PROTOCOL *This, OUT UINT32 *CcdMask,
                                              OUT UINT32 *CoreDisableMask, OUT UINT8 *SmtEnabled);

// CoreTopologyF19Protocol and CoreTopologyF17Protocol: GetCoreTopology is member 2.
struct CORE_TOPOLOGY_PROTOCOL {
  EFI_UNUSED_SERVICE Member0;
  EFI_UNUSED_SERVICE Member1;
  GET_CORE_TOPOLOGY GetCoreTopology;
};
static_assert(offsetof(CORE_TOPOLOGY_PROTOCOL, GetCoreTopology) == 2 * sizeof(VOID *));

// CoreTopologyF17M18Protocol: GetCoreTopology is member 1.
struct CORE_TOPOLOGY_F17M18_PROTOCOL;
// Same outputs as GET_CORE_TOPOLOGY, but with its own This type, so the two interfaces cannot be
// mixed without a cast. Their function slots differ by one.
typedef EFI_STATUS(EFIAPI *GET_CORE_TOPOLOGY_F17M18)(IN CORE_TOPOLOGY_F17M18_PROTOCOL *This,
                                                     OUT UINT32 *CcdMask,
                                                     OUT UINT32 *CoreDisableMask,
                                                     OUT UINT8 *SmtEnabled);
struct CORE_TOPOLOGY_F17M18_PROTOCOL {
  EFI_UNUSED_SERVICE Member0;
  GET_CORE_TOPOLOGY_F17M18 GetCoreTopology;
};
static_assert(offsetof(CORE_TOPOLOGY_F17M18_PROTOCOL, GetCoreTopology) == 1 * sizeof(VOID *));

// ---- Fabric topology protocols: GetFabricInfo is member 0 ----
struct FABRIC_TOPOLOGY_PROTOCOL;
// The outputs are UINTN, eight bytes each on a 64-bit platform, so the caller's variables must be
// UINTN and not UINT32.
typedef EFI_STATUS(EFIAPI *GET_FABRIC_INFO)(IN FABRIC_TOPOLOGY_PROTOCOL *This, IN UINTN Socket,
                                            IN UINTN Die, OUT UINTN *Output0, OUT UINTN *Output1,
                                            OUT UINTN *Output2);
struct FABRIC_TOPOLOGY_PROTOCOL {
  GET_FABRIC_INFO GetFabricInfo;
};

struct FABRIC_TOPOLOGY2_PROTOCOL;
// Takes a fourth output. Since both fabric protocols keep their function in slot 0, no offset
// tells them apart; calling this one through GET_FABRIC_INFO would leave Output3 as an unset
// pointer.
typedef EFI_STATUS(EFIAPI *GET_FABRIC_INFO2)(IN FABRIC_TOPOLOGY2_PROTOCOL *This, IN UINTN Socket,
                                             IN UINTN Die, OUT UINTN *Output0, OUT UINTN *Output1,
                                             OUT UINTN *Output2, OUT UINTN *Output3);
struct FABRIC_TOPOLOGY2_PROTOCOL {
  GET_FABRIC_INFO2 GetFabricInfo;
};

// Protocol lookups by GUID hand back an untyped pointer, so the compiler cannot check that a GUID
// is paired with its matching struct.
inline constexpr EFI_GUID SILICON_SERVICES_PROTOCOL_GUID = {
    0x264272B3, 0x81D1, 0x453A, {0x85, 0x03, 0x89, 0x89, 0xF4, 0x38, 0x2E, 0x68}};
inline constexpr EFI_GUID TOKEN_SERVICES_PROTOCOL_GUID = {
    0x7189E04E, 0x6284, 0x4953, {0xA5, 0x43, 0xA3, 0x1F, 0x89, 0xA1, 0xA7, 0xBF}};
inline constexpr EFI_GUID CORE_TOPOLOGY_F19_PROTOCOL_GUID = {
    0x6B7CD374, 0xCBEA, 0x4B76, {0x96, 0x3F, 0x6E, 0xFC, 0x19, 0xE7, 0x0D, 0x21}};
// Used with CORE_TOPOLOGY_PROTOCOL, like the F19 GUID; the F17M18 GUID needs
// CORE_TOPOLOGY_F17M18_PROTOCOL instead.
inline constexpr EFI_GUID CORE_TOPOLOGY_F17_PROTOCOL_GUID = {
    0xB4F3B731, 0x8039, 0x4069, {0x9C, 0x59, 0x33, 0x7A, 0x3D, 0x6C, 0x9E, 0xAF}};
inline constexpr EFI_GUID CORE_TOPOLOGY_F17M18_PROTOCOL_GUID = {
    0xE6693179, 0xE6DF, 0x4AD9, {0x9F, 0x1E, 0xFC, 0xD8, 0xEC, 0x7D, 0x28, 0x91}};
inline constexpr EFI_GUID FABRIC_TOPOLOGY_PROTOCOL_GUID = {
    0xECF77B54, 0x9B7B, 0x4FCB, {0x9A, 0x3F, 0x02, 0x28, 0x82, 0xA1, 0x36, 0x7A}};
// Pairs with FABRIC_TOPOLOGY2_PROTOCOL, whose function expects seven arguments rather than six.
inline constexpr EFI_GUID FABRIC_TOPOLOGY2_PROTOCOL_GUID = {
    0x8E169307, 0xA77C, 0x4785, {0xA3, 0x7F, 0xC5, 0x24, 0x84, 0x56, 0xA3, 0x3F}};
