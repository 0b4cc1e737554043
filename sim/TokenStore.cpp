#include "sim/TokenStore.h"

#include <cstdio>
#include <cstdlib>

namespace sim {
namespace {

std::string Hex32(uint32_t Value) {
  char Text[16];
  std::snprintf(Text, sizeof(Text), "0x%08X", Value);
  return Text;
}

}  // namespace

TokenStore::TokenStore(Platform &Owner) : P(Owner) {
  Instance.Owner = this;
  TOKEN_SERVICES_PROTOCOL &Tokens = Instance.Protocol;
  EFI_UNUSED_SERVICE *Slots = reinterpret_cast<EFI_UNUSED_SERVICE *>(&Tokens);
  for (size_t I = 0; I < sizeof(Tokens) / sizeof(EFI_UNUSED_SERVICE); I++) {
    Slots[I] = UnexpectedSlot;
  }
  Tokens.TokenCommit = CommitThunk;
  Tokens.TokenBegin = BeginThunk;
  Tokens.TokenEnd = EndThunk;
  Tokens.TokenSetBool = SetBoolThunk;
  Tokens.TokenSetUint8 = SetUint8Thunk;
  Tokens.TokenSetUint16 = SetUint16Thunk;
  Tokens.TokenSelectStore = SelectStoreThunk;
  if (P.GetBoard().Has("TokenServices")) {
    P.InstallProtocol(TOKEN_SERVICES_PROTOCOL_GUID, Protocol());
    IsInstalled = true;
  }
}

const char *TokenStore::KindName(EventKind Kind) {
  switch (Kind) {
    case EventKind::Begin:
      return "TokenBegin";
    case EventKind::SelectStore:
      return "TokenSelectStore";
    case EventKind::SetBool:
      return "TokenSetBool";
    case EventKind::SetUint8:
      return "TokenSetUint8";
    case EventKind::SetUint16:
      return "TokenSetUint16";
    case EventKind::Commit:
      return "TokenCommit";
    case EventKind::End:
      return "TokenEnd";
  }
  return "?";
}

std::vector<TokenStore::Event> TokenStore::Writes() const {
  std::vector<Event> Out;
  for (const Event &E : Log) {
    if (E.Kind == EventKind::SetBool || E.Kind == EventKind::SetUint8 ||
        E.Kind == EventKind::SetUint16) {
      Out.push_back(E);
    }
  }
  return Out;
}

const TokenStore::TokenValue *TokenStore::Committed(uint8_t Store, uint32_t TokenId) const {
  auto It = Values.find({Store, TokenId});
  return It == Values.end() ? nullptr : &It->second;
}

EFI_STATUS TokenStore::Record(Event E, std::string Key, std::string Detail) {
  CallTicket T = P.BeginCall(KindName(E.Kind), std::move(Key), std::move(Detail));
  if (T.Injected) {
    E.Status = T.InjectedStatus;
  }
  E.Order = Log.size() + 1;
  Log.push_back(E);
  return P.EndCall(T, E.Status);
}

EFI_STATUS TokenStore::Step(EventKind Kind) {
  Event E;
  E.Kind = Kind;
  if (Kind == EventKind::Begin) {
    E.Status = InPass ? EFI_ALREADY_STARTED : BeginStatus;
  } else if (!InPass) {
    E.Status = EFI_NOT_READY;
  }
  EFI_STATUS Status = Record(E, "", "");
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Kind == EventKind::Begin) {
    InPass = true;
    Staged.clear();
  } else if (Kind == EventKind::Commit) {
    for (const Event &W : Staged) {
      Values[{W.Store, W.TokenId}] = TokenValue{W.Width, W.Value};
    }
    Staged.clear();
  } else if (Kind == EventKind::End) {
    InPass = false;
    Staged.clear();
  }
  return Status;
}

EFI_STATUS TokenStore::SelectStore(uint8_t Store) {
  Event E;
  E.Kind = EventKind::SelectStore;
  E.Store = Store;
  E.Status = InPass ? EFI_SUCCESS : EFI_NOT_READY;
  return Record(E, std::to_string(Store), "");
}

EFI_STATUS TokenStore::Write(EventKind Kind, uint8_t Store, uint32_t TokenId, unsigned Width,
                             uint64_t Value) {
  Event E;
  E.Kind = Kind;
  E.Store = Store;
  E.TokenId = TokenId;
  E.Width = Width;
  E.Value = Value;
  E.Status = InPass ? EFI_SUCCESS : EFI_NOT_READY;
  EFI_STATUS Status = Record(E, Hex32(TokenId),
                             "store " + std::to_string(Store) + " value " + std::to_string(Value));
  if (!EFI_ERROR(Status)) {
    Staged.push_back(Log.back());
  }
  return Status;
}

TokenStore *TokenStore::From(TOKEN_SERVICES_PROTOCOL *This) {
  return reinterpret_cast<ProtocolInstance *>(This)->Owner;
}

EFI_STATUS EFIAPI TokenStore::BeginThunk(IN TOKEN_SERVICES_PROTOCOL *This) {
  return From(This)->Step(EventKind::Begin);
}

EFI_STATUS EFIAPI TokenStore::CommitThunk(IN TOKEN_SERVICES_PROTOCOL *This) {
  return From(This)->Step(EventKind::Commit);
}

EFI_STATUS EFIAPI TokenStore::EndThunk(IN TOKEN_SERVICES_PROTOCOL *This) {
  return From(This)->Step(EventKind::End);
}

EFI_STATUS EFIAPI TokenStore::SelectStoreThunk(IN TOKEN_SERVICES_PROTOCOL *This, IN UINT8 Store) {
  return From(This)->SelectStore(Store);
}

EFI_STATUS EFIAPI TokenStore::SetBoolThunk(IN TOKEN_SERVICES_PROTOCOL *This, IN UINT8 Store,
                                           IN UINT32 TokenId, IN BOOLEAN Value) {
  return From(This)->Write(EventKind::SetBool, Store, TokenId, sizeof(BOOLEAN), Value);
}

EFI_STATUS EFIAPI TokenStore::SetUint8Thunk(IN TOKEN_SERVICES_PROTOCOL *This, IN UINT8 Store,
                                            IN UINT32 TokenId, IN UINT8 Value) {
  return From(This)->Write(EventKind::SetUint8, Store, TokenId, sizeof(UINT8), Value);
}

EFI_STATUS EFIAPI TokenStore::SetUint16Thunk(IN TOKEN_SERVICES_PROTOCOL *This, IN UINT8 Store,
                                             IN UINT32 TokenId, IN UINT16 Value) {
  return From(This)->Write(EventKind::SetUint16, Store, TokenId, sizeof(UINT16), Value);
}

VOID EFIAPI TokenStore::UnexpectedSlot(VOID) {
  std::fprintf(stderr, "TokenServicesProtocol: a member the driver must not call was called\n");
  std::abort();
}

}  // namespace sim
