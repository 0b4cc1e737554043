// The simulated form browser's EFI_FORM_BROWSER2_PROTOCOL: BrowserCallback over the
// browser's uncommitted copy (edit buffer) of one buffer store of the form set it has open.
//
// While a form set is open, BrowserCallback with RetrieveData TRUE returns the store's
// <ConfigBody> ("OFFSET=..&WIDTH=..&VALUE=..", the ConfigResp of the copy without its header
// and the "&" after it), sized in bytes with the terminator; a buffer too small is answered
// with EFI_BUFFER_TOO_SMALL and the size needed. With RetrieveData FALSE it puts the given
// <ConfigBody> behind the store's header and converts it into the copy. A retrieve of a
// store with no ranges answers EFI_SUCCESS with a size of 0. The variable GUID and name,
// when given, must name the open store; otherwise, and while no form set is open, the
// answer is EFI_NOT_FOUND. SendForm is not provided (EFI_UNSUPPORTED): the scripted browser
// drives the pages itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/ConfigRouting.h"
#include "sim/Platform.h"
#include "uefi/Hii.h"

namespace sim {

class FORM_BROWSER : public MODULE {
 public:
  // Installs the protocol when the board lists "FormBrowser2".
  explicit FORM_BROWSER(PLATFORM &P);
  FORM_BROWSER(const FORM_BROWSER &) = delete;
  FORM_BROWSER &operator=(const FORM_BROWSER &) = delete;

  // Whether the board has the protocol and the platform carries it.
  bool Installed() const { return IsInstalled; }

  EFI_FORM_BROWSER2_PROTOCOL *Protocol() { return &Instance.Protocol; }

  // Opens a form set with one buffer store: its GUID, name, ConfigHdr (see MakeConfigHdr)
  // and first contents. Ranges are the OFFSET/WIDTH pairs the browser exchanges, in order
  // (one per question, as a real browser builds them); nullopt exchanges the whole store as
  // one range.
  void OpenStore(const EFI_GUID &Guid, std::u16string Name, std::u16string ConfigHdr,
                 std::vector<uint8_t> Contents,
                 std::optional<std::vector<BLOCK_RANGE>> Ranges = std::nullopt);
  // Ends the session; BrowserCallback answers EFI_NOT_FOUND until the next OpenStore.
  void CloseStore();
  bool IsOpen() const { return Open; }

  // The uncommitted copy, which the scripted browser edits directly.
  std::vector<uint8_t> &EditBuffer() { return Buffer; }
  const std::vector<uint8_t> &EditBuffer() const { return Buffer; }
  const std::u16string &ConfigHdr() const { return Header; }
  // The ranges exchanged: the given ones, or the whole store.
  std::vector<BLOCK_RANGE> ExchangedRanges() const;
  // The ConfigRequest of the exchanged ranges (for the driver's ExtractConfig).
  std::u16string ConfigRequest() const;
  // The ConfigResp of the copy over the exchanged ranges (for the driver's RouteConfig).
  std::u16string ConfigResp() const;
  // Converts a ConfigResp for this store (from the driver's ExtractConfig) into the copy.
  EFI_STATUS TakeConfigResp(std::u16string_view Response);

  // What BrowserCallback delivered and took, in order, for tests.
  const std::vector<std::u16string> &Retrieved() const { return RetrievedLog; }
  const std::vector<std::u16string> &Taken() const { return TakenLog; }

 private:
  struct PROTOCOL_INSTANCE {
    EFI_FORM_BROWSER2_PROTOCOL Protocol;
    FORM_BROWSER *Owner;
  };

  static FORM_BROWSER *From(const EFI_FORM_BROWSER2_PROTOCOL *This);
  static EFI_STATUS EFIAPI SendFormThunk(IN CONST EFI_FORM_BROWSER2_PROTOCOL *This,
                                         IN EFI_HII_HANDLE *Handle, IN UINTN HandleCount,
                                         IN EFI_GUID *FormSetGuid, IN EFI_FORM_ID FormId,
                                         IN CONST EFI_SCREEN_DESCRIPTOR *ScreenDimensions,
                                         OUT EFI_BROWSER_ACTION_REQUEST *ActionRequest);
  static EFI_STATUS EFIAPI BrowserCallbackThunk(IN CONST EFI_FORM_BROWSER2_PROTOCOL *This,
                                                IN OUT UINTN *ResultsDataSize,
                                                IN OUT EFI_STRING ResultsData,
                                                IN BOOLEAN RetrieveData,
                                                IN CONST EFI_GUID *VariableGuid,
                                                IN CONST CHAR16 *VariableName);

  EFI_STATUS BrowserCallback(UINTN *ResultsDataSize, EFI_STRING ResultsData, BOOLEAN RetrieveData,
                             const EFI_GUID *VariableGuid, const CHAR16 *VariableName);
  bool NamesOpenStore(const EFI_GUID *VariableGuid, const CHAR16 *VariableName) const;
  std::u16string ConfigBody() const;

  PLATFORM &P;
  PROTOCOL_INSTANCE Instance;
  bool IsInstalled = false;
  bool Open = false;
  EFI_GUID StoreGuid{};
  std::u16string StoreName;
  std::u16string Header;
  std::vector<uint8_t> Buffer;
  std::optional<std::vector<BLOCK_RANGE>> Ranges;
  std::vector<std::u16string> RetrievedLog;
  std::vector<std::u16string> TakenLog;
};

}  // namespace sim
