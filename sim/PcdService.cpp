/*
 * Answers token reads from the board's table. The protocol's functions get no context argument, so
 * the getters find their board through PLATFORM::Current() and leave a journal entry there. The
 * constructor fills the slots before it installs the protocol, and does neither if the board does
 * not list it.
 */
#include "sim/PcdService.h"

#include <string>

#include "sim/ServiceTables.h"

namespace sim {

namespace {

UINT64 ReadToken(const char *Service, UINTN TokenNumber, UINT64 Mask) {
  PLATFORM &P = PLATFORM::Current();
  const auto &Tokens = P.GetBoard().Pcd;
  auto It = Tokens.find(TokenNumber);
  // The mask cuts the value to the getter's width before it is journalled: a token of 0x1234 read
  // by Get8 gives 0x34 and is logged as 52.
  UINT64 Value = (It == Tokens.end() ? 0 : It->second) & Mask;
  P.NoteCall(Service, std::to_string(TokenNumber), "-> " + std::to_string(Value));
  return Value;
}

VOID EFIAPI SetSku(IN UINTN SkuId) {
  PLATFORM::Current().NoteCall("PcdSetSku", std::to_string(SkuId));
}

UINT8 EFIAPI Get8(IN UINTN TokenNumber) {
  return static_cast<UINT8>(ReadToken("PcdGet8", TokenNumber, 0xFF));
}

UINT16 EFIAPI Get16(IN UINTN TokenNumber) {
  return static_cast<UINT16>(ReadToken("PcdGet16", TokenNumber, 0xFFFF));
}

UINT32 EFIAPI Get32(IN UINTN TokenNumber) {
  return static_cast<UINT32>(ReadToken("PcdGet32", TokenNumber, 0xFFFFFFFF));
}

UINT64 EFIAPI Get64(IN UINTN TokenNumber) {
  return ReadToken("PcdGet64", TokenNumber, ~UINT64{0});
}

BOOLEAN EFIAPI GetBool(IN UINTN TokenNumber) {
  // Tested at full width: cut to a byte, a token of 0x100 would read as FALSE.
  return ReadToken("PcdGetBool", TokenNumber, ~UINT64{0}) != 0 ? TRUE : FALSE;
}

VOID *EFIAPI GetPtr(IN UINTN TokenNumber) {
  PLATFORM::Current().NoteCall("PcdGetPtr", std::to_string(TokenNumber), "-> NULL");
  return nullptr;
}

UINTN EFIAPI GetSize(IN UINTN TokenNumber) {
  PLATFORM::Current().NoteCall("PcdGetSize", std::to_string(TokenNumber), "-> 0");
  return 0;
}

SIM_TRAP(PcdOtherMember)

}  // namespace

PCD_SERVICE::PCD_SERVICE(PLATFORM &P) {
  if (!P.GetBoard().Has("Pcd")) {
    return;
  }
  void *Trap = reinterpret_cast<void *>(TrapPcdOtherMember);
  // Walks the members as an array, so those from Get8Ex to GetNextTokenSpace must stay adjacent
  // and of one type.
  for (PCD_PROTOCOL_OTHER *Slot = &Protocol.Get8Ex; Slot <= &Protocol.GetNextTokenSpace; Slot++) {
    *Slot = Trap;
  }
  Protocol.SetSku = SetSku;
  Protocol.Get8 = Get8;
  Protocol.Get16 = Get16;
  Protocol.Get32 = Get32;
  Protocol.Get64 = Get64;
  Protocol.GetPtr = GetPtr;
  Protocol.GetBool = GetBool;
  Protocol.GetSize = GetSize;
  P.InstallProtocol(PCD_PROTOCOL_GUID, &Protocol);
}

}  // namespace sim
