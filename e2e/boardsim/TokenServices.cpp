// The configuration-token store of the emulated board: it keeps nothing and reports every
// call as one debug-console line, so that a test sees the whole pass in order:
//   KRX-TOKEN begin | select <store> | bool|u8|u16 <store> <token hex> <value> | commit | end
#include "e2e/boardsim/BoardProtocols.h"
#include "e2e/boardsim/UnexpectedMember.h"
#include "e2e/fixture/DebugConsole.h"

namespace {

// No state is opened here. A missing, repeated or misplaced begin still succeeds and shows only in
// the order of the logged lines.
EFI_STATUS EFIAPI TokenBegin(IN TOKEN_SERVICES_PROTOCOL *This) {
  (void)This;
  DebugPrint("KRX-TOKEN begin\n");
  return EFI_SUCCESS;
}

// Nothing is pending to be written, so a commit succeeds whether or not a set call came before it.
EFI_STATUS EFIAPI TokenCommit(IN TOKEN_SERVICES_PROTOCOL *This) {
  (void)This;
  DebugPrint("KRX-TOKEN commit\n");
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI TokenEnd(IN TOKEN_SERVICES_PROTOCOL *This) {
  (void)This;
  DebugPrint("KRX-TOKEN end\n");
  return EFI_SUCCESS;
}

// The selection is not remembered: the set functions log the store passed to them, even when it
// differs from the one selected here.
EFI_STATUS EFIAPI TokenSelectStore(IN TOKEN_SERVICES_PROTOCOL *This, IN UINT8 Store) {
  (void)This;
  DebugPrint("KRX-TOKEN select %u\n", static_cast<UINT64>(Store));
  return EFI_SUCCESS;
}

// The token id is printed in hex, store and value in decimal: store 1, token 0x123 and TRUE give
// "KRX-TOKEN bool 1 123 1". The value is not normalised, so a BOOLEAN of 2 would be logged as 2.
EFI_STATUS EFIAPI TokenSetBool(IN TOKEN_SERVICES_PROTOCOL *This, IN UINT8 Store, IN UINT32 TokenId,
                               IN BOOLEAN Value) {
  (void)This;
  DebugPrint("KRX-TOKEN bool %u %x %u\n", static_cast<UINT64>(Store), static_cast<UINT64>(TokenId),
             static_cast<UINT64>(Value));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI TokenSetUint8(IN TOKEN_SERVICES_PROTOCOL *This, IN UINT8 Store, IN UINT32 TokenId,
                                IN UINT8 Value) {
  (void)This;
  DebugPrint("KRX-TOKEN u8 %u %x %u\n", static_cast<UINT64>(Store), static_cast<UINT64>(TokenId),
             static_cast<UINT64>(Value));
  return EFI_SUCCESS;
}

// The value is decimal here as well, so 0x0200 appears as 512 while the token beside it stays in
// hex.
EFI_STATUS EFIAPI TokenSetUint16(IN TOKEN_SERVICES_PROTOCOL *This, IN UINT8 Store,
                                 IN UINT32 TokenId, IN UINT16 Value) {
  (void)This;
  DebugPrint("KRX-TOKEN u16 %u %x %u\n", static_cast<UINT64>(Store), static_cast<UINT64>(TokenId),
             static_cast<UINT64>(Value));
  return EFI_SUCCESS;
}

}  // namespace

// Position decides which function a caller reaches: commit is member 1, begin 12, end 13, bool 15,
// u8 17, u16 19 and select 24. Inserting or removing a line shifts all that follow, so the number
// in each UnexpectedMember has to keep matching its place for the log to name the right slot.
TOKEN_SERVICES_PROTOCOL gTokenServices = {
    UnexpectedMember<TOKEN_SERVICES_NAME, 0>,
    TokenCommit,
    UnexpectedMember<TOKEN_SERVICES_NAME, 2>,
    UnexpectedMember<TOKEN_SERVICES_NAME, 3>,
    UnexpectedMember<TOKEN_SERVICES_NAME, 4>,
    UnexpectedMember<TOKEN_SERVICES_NAME, 5>,
    UnexpectedMember<TOKEN_SERVICES_NAME, 6>,
    UnexpectedMember<TOKEN_SERVICES_NAME, 7>,
    UnexpectedMember<TOKEN_SERVICES_NAME, 8>,
    UnexpectedMember<TOKEN_SERVICES_NAME, 9>,
    UnexpectedMember<TOKEN_SERVICES_NAME, 10>,
    UnexpectedMember<TOKEN_SERVICES_NAME, 11>,
    TokenBegin,
    TokenEnd,
    UnexpectedMember<TOKEN_SERVICES_NAME, 14>,
    TokenSetBool,
    UnexpectedMember<TOKEN_SERVICES_NAME, 16>,
    TokenSetUint8,
    UnexpectedMember<TOKEN_SERVICES_NAME, 18>,
    TokenSetUint16,
    UnexpectedMember<TOKEN_SERVICES_NAME, 20>,
    UnexpectedMember<TOKEN_SERVICES_NAME, 21>,
    UnexpectedMember<TOKEN_SERVICES_NAME, 22>,
    UnexpectedMember<TOKEN_SERVICES_NAME, 23>,
    TokenSelectStore,
};
