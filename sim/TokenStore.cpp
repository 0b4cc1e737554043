/*
 * Simulates a token store driven through a table of function pointers. Each thunk finds the store
 * object behind the protocol pointer and calls a handler, which picks a status from whether a pass
 * is open. The call is then logged through the platform, where an injected status can replace that
 * choice. Only a call that still succeeds changes state: begin opens a pass, writes are staged,
 * commit copies them to the committed values, and end closes the pass and drops what is left.
 */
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

TOKEN_STORE::TOKEN_STORE(PLATFORM &Owner) : P(Owner) {
  Instance.Owner = this;
  TOKEN_SERVICES_PROTOCOL &Tokens = Instance.Protocol;
  // Treats the protocol as an array of pointers and fills every slot first; the real thunks must
  // be assigned afterwards or they would be overwritten.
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

const char *TOKEN_STORE::KindName(EVENT_KIND Kind) {
  switch (Kind) {
    case EVENT_KIND::Begin:
      return "TokenBegin";
    case EVENT_KIND::SelectStore:
      return "TokenSelectStore";
    case EVENT_KIND::SetBool:
      return "TokenSetBool";
    case EVENT_KIND::SetUint8:
      return "TokenSetUint8";
    case EVENT_KIND::SetUint16:
      return "TokenSetUint16";
    case EVENT_KIND::Commit:
      return "TokenCommit";
    case EVENT_KIND::End:
      return "TokenEnd";
  }
  // Reached only for a value outside the enumeration.
  return "?";
}

// Includes writes that were refused, so check Status before taking one as staged. The result is a
// copy and outlives ClearEvents.
std::vector<TOKEN_STORE::EVENT> TOKEN_STORE::Writes() const {
  std::vector<EVENT> Out;
  for (const EVENT &E : Log) {
    if (E.Kind == EVENT_KIND::SetBool || E.Kind == EVENT_KIND::SetUint8 ||
        E.Kind == EVENT_KIND::SetUint16) {
      Out.push_back(E);
    }
  }
  return Out;
}

// The pointer refers into the map, so a later commit of the same token changes the value it shows.
const TOKEN_STORE::TOKEN_VALUE *TOKEN_STORE::Committed(uint8_t Store, uint32_t TokenId) const {
  auto It = Values.find({Store, TokenId});
  return It == Values.end() ? nullptr : &It->second;
}

// Logs the event with its final status, whether it succeeded or not, and returns what EndCall
// gives. Order follows the log's size, so it restarts at 1 after ClearEvents.
EFI_STATUS TOKEN_STORE::Record(EVENT E, std::string Key, std::string Detail) {
  CALL_TICKET T = P.BeginCall(KindName(E.Kind), std::move(Key), std::move(Detail));
  if (T.Injected) {
    E.Status = T.InjectedStatus;
  }
  E.Order = Log.size() + 1;
  Log.push_back(E);
  return P.EndCall(T, E.Status);
}

EFI_STATUS TOKEN_STORE::Step(EVENT_KIND Kind) {
  EVENT E;
  E.Kind = Kind;
  if (Kind == EVENT_KIND::Begin) {
    // A second begin is refused without touching the open pass or its staged writes.
    E.Status = InPass ? EFI_ALREADY_STARTED : BeginStatus;
  } else if (!InPass) {
    E.Status = EFI_NOT_READY;
  }
  EFI_STATUS Status = Record(E, "", "");
  // A failed step, injected failures included, leaves the pass and the staged writes as they were.
  if (EFI_ERROR(Status)) {
    return Status;
  }
  if (Kind == EVENT_KIND::Begin) {
    InPass = true;
    Staged.clear();
  } else if (Kind == EVENT_KIND::Commit) {
    // Applied in call order, so the last write to a token wins. The pass stays open, and later
    // writes need another commit.
    for (const EVENT &W : Staged) {
      Values[{W.Store, W.TokenId}] = TOKEN_VALUE{W.Width, W.Value};
    }
    Staged.clear();
  } else if (Kind == EVENT_KIND::End) {
    InPass = false;
    Staged.clear();
  }
  return Status;
}

// Only logs the selection; each write carries its own store number and does not depend on this
// call.
EFI_STATUS TOKEN_STORE::SelectStore(uint8_t Store) {
  EVENT E;
  E.Kind = EVENT_KIND::SelectStore;
  E.Store = Store;
  E.Status = InPass ? EFI_SUCCESS : EFI_NOT_READY;
  return Record(E, std::to_string(Store), "");
}

EFI_STATUS TOKEN_STORE::Write(EVENT_KIND Kind, uint8_t Store, uint32_t TokenId, unsigned Width,
                              uint64_t Value) {
  EVENT E;
  E.Kind = Kind;
  E.Store = Store;
  E.TokenId = TokenId;
  E.Width = Width;
  E.Value = Value;
  E.Status = InPass ? EFI_SUCCESS : EFI_NOT_READY;
  EFI_STATUS Status = Record(E, Hex32(TokenId),
                             "store " + std::to_string(Store) + " value " + std::to_string(Value));
  if (!EFI_ERROR(Status)) {
    // Takes the logged copy because Record received E by value, so the local E has neither the
    // order nor an injected status.
    Staged.push_back(Log.back());
  }
  return Status;
}

// The cast works only while Protocol is the first member of PROTOCOL_INSTANCE.
TOKEN_STORE *TOKEN_STORE::From(TOKEN_SERVICES_PROTOCOL *This) {
  return reinterpret_cast<PROTOCOL_INSTANCE *>(This)->Owner;
}

EFI_STATUS EFIAPI TOKEN_STORE::BeginThunk(IN TOKEN_SERVICES_PROTOCOL *This) {
  return From(This)->Step(EVENT_KIND::Begin);
}

EFI_STATUS EFIAPI TOKEN_STORE::CommitThunk(IN TOKEN_SERVICES_PROTOCOL *This) {
  return From(This)->Step(EVENT_KIND::Commit);
}

EFI_STATUS EFIAPI TOKEN_STORE::EndThunk(IN TOKEN_SERVICES_PROTOCOL *This) {
  return From(This)->Step(EVENT_KIND::End);
}

EFI_STATUS EFIAPI TOKEN_STORE::SelectStoreThunk(IN TOKEN_SERVICES_PROTOCOL *This, IN UINT8 Store) {
  return From(This)->SelectStore(Store);
}

EFI_STATUS EFIAPI TOKEN_STORE::SetBoolThunk(IN TOKEN_SERVICES_PROTOCOL *This, IN UINT8 Store,
                                            IN UINT32 TokenId, IN BOOLEAN Value) {
  return From(This)->Write(EVENT_KIND::SetBool, Store, TokenId, sizeof(BOOLEAN), Value);
}

EFI_STATUS EFIAPI TOKEN_STORE::SetUint8Thunk(IN TOKEN_SERVICES_PROTOCOL *This, IN UINT8 Store,
                                             IN UINT32 TokenId, IN UINT8 Value) {
  return From(This)->Write(EVENT_KIND::SetUint8, Store, TokenId, sizeof(UINT8), Value);
}

EFI_STATUS EFIAPI TOKEN_STORE::SetUint16Thunk(IN TOKEN_SERVICES_PROTOCOL *This, IN UINT8 Store,
                                              IN UINT32 TokenId, IN UINT16 Value) {
  return From(This)->Write(EVENT_KIND::SetUint16, Store, TokenId, sizeof(UINT16), Value);
}

// Stands in for slots of other signatures, which is workable only because it never returns.
VOID EFIAPI TOKEN_STORE::UnexpectedSlot(VOID) {
  std::fprintf(stderr, "TokenServicesProtocol: a member the driver must not call was called\n");
  std::abort();
}

}  // namespace sim
