// The simulated configuration-token store behind TokenServicesProtocol. Every call the
// driver makes is recorded as an event in order: TokenBegin, TokenSelectStore, each write
// with its setter, store selector, token id, width and value, TokenCommit and TokenEnd.
// Writes between TokenBegin and TokenCommit are staged and become the store's values at
// TokenCommit; a write outside a pass is recorded and answered with EFI_NOT_READY. The
// protocol slots the driver has no business calling abort the process.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sim/Platform.h"
#include "uefi/SiliconProtocols.h"

namespace sim {

class TOKEN_STORE : public MODULE {
 public:
  enum class EVENT_KIND { Begin, SelectStore, SetBool, SetUint8, SetUint16, Commit, End };

  struct EVENT {
    size_t Order = 0;  // 1-based position among all events
    EVENT_KIND Kind = EVENT_KIND::Begin;
    uint8_t Store = 0;     // SelectStore and writes
    uint32_t TokenId = 0;  // writes
    unsigned Width = 0;    // writes: bytes of the value (1 for BOOLEAN and UINT8, 2 for UINT16)
    uint64_t Value = 0;    // writes
    EFI_STATUS Status = EFI_SUCCESS;
  };

  struct TOKEN_VALUE {
    unsigned Width = 0;
    uint64_t Value = 0;
  };

  // Installs the protocol when the board lists "TokenServices".
  explicit TOKEN_STORE(PLATFORM &P);
  TOKEN_STORE(const TOKEN_STORE &) = delete;
  TOKEN_STORE &operator=(const TOKEN_STORE &) = delete;

  // Whether the board has the protocol and the platform carries it.
  bool Installed() const { return IsInstalled; }

  TOKEN_SERVICES_PROTOCOL *Protocol() { return &Instance.Protocol; }

  // Every later TokenBegin answers Status (EFI_SUCCESS restores normal service).
  void SetBeginStatus(EFI_STATUS Status) { BeginStatus = Status; }

  const std::vector<EVENT> &Events() const { return Log; }
  // Only the writes, in order.
  std::vector<EVENT> Writes() const;
  // The committed value of a token of a store, if any.
  const TOKEN_VALUE *Committed(uint8_t Store, uint32_t TokenId) const;
  const std::map<std::pair<uint8_t, uint32_t>, TOKEN_VALUE> &CommittedValues() const {
    return Values;
  }
  void ClearEvents() { Log.clear(); }

  static const char *KindName(EVENT_KIND Kind);  // "TokenBegin", "TokenSetUint8", ...

 private:
  struct PROTOCOL_INSTANCE {
    TOKEN_SERVICES_PROTOCOL Protocol;
    TOKEN_STORE *Owner;
  };

  static TOKEN_STORE *From(TOKEN_SERVICES_PROTOCOL *This);
  static EFI_STATUS EFIAPI BeginThunk(IN TOKEN_SERVICES_PROTOCOL *This);
  static EFI_STATUS EFIAPI CommitThunk(IN TOKEN_SERVICES_PROTOCOL *This);
  static EFI_STATUS EFIAPI EndThunk(IN TOKEN_SERVICES_PROTOCOL *This);
  static EFI_STATUS EFIAPI SelectStoreThunk(IN TOKEN_SERVICES_PROTOCOL *This, IN UINT8 Store);
  static EFI_STATUS EFIAPI SetBoolThunk(IN TOKEN_SERVICES_PROTOCOL *This, IN UINT8 Store,
                                        IN UINT32 TokenId, IN BOOLEAN Value);
  static EFI_STATUS EFIAPI SetUint8Thunk(IN TOKEN_SERVICES_PROTOCOL *This, IN UINT8 Store,
                                         IN UINT32 TokenId, IN UINT8 Value);
  static EFI_STATUS EFIAPI SetUint16Thunk(IN TOKEN_SERVICES_PROTOCOL *This, IN UINT8 Store,
                                          IN UINT32 TokenId, IN UINT16 Value);
  static VOID EFIAPI UnexpectedSlot(VOID);

  EFI_STATUS Step(EVENT_KIND Kind);
  EFI_STATUS SelectStore(uint8_t Store);
  EFI_STATUS Write(EVENT_KIND Kind, uint8_t Store, uint32_t TokenId, unsigned Width,
                   uint64_t Value);
  EFI_STATUS Record(EVENT E, std::string Key, std::string Detail);

  PLATFORM &P;
  PROTOCOL_INSTANCE Instance;
  bool IsInstalled = false;
  EFI_STATUS BeginStatus = EFI_SUCCESS;
  bool InPass = false;
  std::vector<EVENT> Log;
  std::vector<EVENT> Staged;
  std::map<std::pair<uint8_t, uint32_t>, TOKEN_VALUE> Values;
};

}  // namespace sim
