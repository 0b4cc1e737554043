/*
 * Answers the driver's form browser calls from an edit buffer held on the host. The static thunks
 * recover the object from the protocol pointer; BrowserCallback then checks the arguments and the
 * open store and converts between Buffer and its text form. OpenStore has to run before a callback
 * can succeed. The header text it stores is cut off the front of the response on a retrieve and
 * put back on a set.
 */
#include "sim/FormBrowser.h"

#include <algorithm>

#include "sim/Text.h"

namespace sim {

// The function table is filled on every board; only publishing it depends on the board, so
// Protocol() is usable by the host even when Installed() is false.
FORM_BROWSER::FORM_BROWSER(PLATFORM &Owner) : P(Owner) {
  Instance.Owner = this;
  Instance.Protocol.SendForm = SendFormThunk;
  Instance.Protocol.BrowserCallback = BrowserCallbackThunk;
  if (P.GetBoard().Has("FormBrowser2")) {
    P.InstallProtocol(EFI_FORM_BROWSER2_PROTOCOL_GUID, Protocol());
    IsInstalled = true;
  }
}

FORM_BROWSER *FORM_BROWSER::From(const EFI_FORM_BROWSER2_PROTOCOL *This) {
  // The cast works because Protocol is the first member of PROTOCOL_INSTANCE and so shares its
  // address; a member placed ahead of it would break both thunks.
  return reinterpret_cast<const PROTOCOL_INSTANCE *>(This)->Owner;
}

void FORM_BROWSER::OpenStore(const EFI_GUID &Guid, std::u16string Name, std::u16string ConfigHdr,
                             std::vector<uint8_t> Contents,
                             std::optional<std::vector<BLOCK_RANGE>> StoreRanges) {
  // Replaces whatever store was open before. The two logs are not cleared, so they run on across
  // sessions.
  Open = true;
  StoreGuid = Guid;
  StoreName = std::move(Name);
  Header = std::move(ConfigHdr);
  Buffer = std::move(Contents);
  Ranges = std::move(StoreRanges);
}

void FORM_BROWSER::CloseStore() {
  // Only the flag drops: the buffer, header and ranges stay readable through the host-side
  // accessors.
  Open = false;
}

std::vector<BLOCK_RANGE> FORM_BROWSER::ExchangedRanges() const {
  // A given but empty list exchanges nothing, unlike nullopt. The whole-store range is built on
  // each call, so it follows a buffer the host has resized.
  if (Ranges) {
    return *Ranges;
  }
  return {BLOCK_RANGE{0, Buffer.size()}};
}

std::u16string FORM_BROWSER::ConfigRequest() const {
  return MakeConfigRequest(Header, ExchangedRanges());
}

std::u16string FORM_BROWSER::ConfigResp() const {
  BLOCK_TO_CONFIG_RESULT R = ConvertBlockToConfig(ConfigRequest(), Buffer.data(), Buffer.size());
  // A failed conversion becomes an empty string, which BrowserCallback then reports as "no
  // results" rather than as an error.
  return EFI_ERROR(R.Status) ? std::u16string() : R.Config;
}

std::u16string FORM_BROWSER::ConfigBody() const {
  std::u16string Resp = ConfigResp();
  // With a 100-character header the body starts at index 101, past the "&"; a response of 101
  // characters or fewer has no body.
  return Resp.size() > Header.size() + 1 ? Resp.substr(Header.size() + 1) : std::u16string();
}

EFI_STATUS FORM_BROWSER::TakeConfigResp(std::u16string_view Response) {
  // Converting into a copy keeps the buffer unchanged when a response fails partway.
  std::vector<uint8_t> Copy = Buffer;
  CONFIG_TO_BLOCK_RESULT R = ConvertConfigToBlock(Response, Copy.data(), Copy.size());
  if (!EFI_ERROR(R.Status)) {
    Buffer = std::move(Copy);
  }
  return R.Status;
}

bool FORM_BROWSER::NamesOpenStore(const EFI_GUID *VariableGuid, const CHAR16 *VariableName) const {
  // Each null argument is skipped, so null for both matches whichever store is open.
  if (VariableGuid != nullptr && !GuidEquals(*VariableGuid, StoreGuid)) {
    return false;
  }
  return VariableName == nullptr || std::u16string_view(VariableName) == StoreName;
}

EFI_STATUS FORM_BROWSER::BrowserCallback(UINTN *ResultsDataSize, EFI_STRING ResultsData,
                                         BOOLEAN RetrieveData, const EFI_GUID *VariableGuid,
                                         const CHAR16 *VariableName) {
  std::string Name = VariableName != nullptr ? ToUtf8(VariableName) : std::string();
  std::string Detail = RetrieveData ? "retrieve" : "set";
  if (ResultsDataSize != nullptr) {
    Detail += " size " + std::to_string(*ResultsDataSize);
  }
  CALL_TICKET T = P.BeginCall("BrowserCallback", Name, Detail);
  // Argument errors take precedence over an injected failure here.
  if (ResultsDataSize == nullptr || ResultsData == nullptr) {
    return P.EndCall(T, EFI_INVALID_PARAMETER);
  }
  if (T.Injected) {
    return P.EndCall(T, T.InjectedStatus);
  }
  if (!Open || !NamesOpenStore(VariableGuid, VariableName)) {
    return P.EndCall(T, EFI_NOT_FOUND);
  }

  if (RetrieveData) {
    std::u16string Body = ConfigBody();
    if (Body.empty()) {
      *ResultsDataSize = 0;
      return P.EndCall(T, EFI_SUCCESS, "no results");
    }
    // Counted in bytes: a body of 20 characters needs (20 + 1) * 2 = 42.
    UINTN Needed = (Body.size() + 1) * sizeof(CHAR16);
    if (*ResultsDataSize < Needed) {
      *ResultsDataSize = Needed;
      return P.EndCall(T, EFI_BUFFER_TOO_SMALL, "needs " + std::to_string(Needed));
    }
    std::copy(Body.begin(), Body.end(), ResultsData);
    ResultsData[Body.size()] = 0;
    *ResultsDataSize = Needed;
    // Logged only once delivered, so a call that merely asks for the size leaves no entry.
    RetrievedLog.push_back(Body);
    return P.EndCall(T, EFI_SUCCESS, std::to_string(Needed) + " bytes");
  }

  // The size is not examined when setting: the results string ends at its terminator.
  std::u16string Body(ResultsData);
  // The driver passes a body without a header, but the conversion takes a full ConfigResp.
  std::u16string Response = Header + u"&" + Body;
  EFI_STATUS Status = TakeConfigResp(Response);
  if (!EFI_ERROR(Status)) {
    TakenLog.push_back(Body);
  }
  return P.EndCall(T, Status);
}

EFI_STATUS EFIAPI FORM_BROWSER::SendFormThunk(IN CONST EFI_FORM_BROWSER2_PROTOCOL *This,
                                              IN EFI_HII_HANDLE *, IN UINTN, IN EFI_GUID *,
                                              IN EFI_FORM_ID, IN CONST EFI_SCREEN_DESCRIPTOR *,
                                              OUT EFI_BROWSER_ACTION_REQUEST *) {
  FORM_BROWSER *Self = From(This);
  CALL_TICKET T = Self->P.BeginCall("SendForm", "");
  return Self->P.EndCall(T, EFI_UNSUPPORTED);
}

EFI_STATUS EFIAPI FORM_BROWSER::BrowserCallbackThunk(IN CONST EFI_FORM_BROWSER2_PROTOCOL *This,
                                                     IN OUT UINTN *ResultsDataSize,
                                                     IN OUT EFI_STRING ResultsData,
                                                     IN BOOLEAN RetrieveData,
                                                     IN CONST EFI_GUID *VariableGuid,
                                                     IN CONST CHAR16 *VariableName) {
  return From(This)->BrowserCallback(ResultsDataSize, ResultsData, RetrieveData, VariableGuid,
                                     VariableName);
}

}  // namespace sim
