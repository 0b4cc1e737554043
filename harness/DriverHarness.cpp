#include "harness/DriverHarness.h"

#include <algorithm>
#include <set>

#include "harness/DriverStart.h"
#include "settings/SetupData.h"
#include "sim/ConfigRouting.h"
#include "sim/FormBrowser.h"
#include "uefi/DevicePath.h"
#include "uefi/DevicePathLength.h"

namespace sim {

std::vector<UINT8> DevicePathBytes(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  const auto *Bytes = reinterpret_cast<const UINT8 *>(Path);
  return std::vector<UINT8>(Bytes, Bytes + DevicePathByteLength(Path));
}

const std::vector<BOARD> &PageBoards() {
  static const std::vector<BOARD> BOARDS = [] {
    std::vector<BOARD> List;
    for (const std::string &Name : BuiltinBoardNames()) {
      std::optional<BOARD> B = FindBuiltinBoard(Name);
      if (B && B->ExpectedPage.value_or(false)) {
        List.push_back(*B);
      }
    }
    return List;
  }();
  return BOARDS;
}

STARTED_DRIVER::STARTED_DRIVER(BOARD B) : P(std::make_unique<PLATFORM>(std::move(B))) {}

STARTED_DRIVER::STARTED_DRIVER(BOARD B, VARIABLE_STORE Store)
    : P(std::make_unique<PLATFORM>(std::move(B), std::move(Store))) {}

EFI_STATUS STARTED_DRIVER::Start() {
  Status = sim::StartDriver(*P);
  // Cleared before the search, so a repeated Start that publishes nothing leaves no pointers from
  // the earlier one.
  Access = nullptr;
  Private = nullptr;
  for (EFI_HANDLE Handle : P->HandlesWith(EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID)) {
    Access = static_cast<EFI_HII_CONFIG_ACCESS_PROTOCOL *>(
        P->FindProtocol(Handle, EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID));
    Private = PrivateFromConfigAccess(Access);
  }
  return Status;
}

std::unique_ptr<STARTED_DRIVER> NextBoot(const PLATFORM &P) {
  BOARD B = P.GetBoard();
  // B is a copy: the next boot gets the current CMOS bank while P's own board stays as it was.
  B.Cmos = P.CmosBank();
  return std::make_unique<STARTED_DRIVER>(std::move(B), P.DurableStore());
}

std::optional<std::vector<UINT8>> StoredSetup(const PLATFORM &P) {
  const VARIABLE *V = P.Variables().Find(KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID);
  if (V == nullptr) {
    return std::nullopt;
  }
  return V->Data;
}

std::optional<std::vector<UINT8>> FoundRecordIn(const VARIABLE_STORE &Store) {
  if (const VARIABLE *V = Store.Find(KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID)) {
    return V->Data;
  }
  const VARIABLE *Backup =
      Store.Find(KRX_SETUP_BACKUP_VARIABLE_NAME, KRX_SETUP_BACKUP_VARIABLE_GUID);
  if (Backup != nullptr && Backup->Attributes == KRX_SETUP_BACKUP_VARIABLE_ATTRIBUTES) {
    return Backup->Data;
  }
  return std::nullopt;
}

void PutStoredSetup(PLATFORM &P, const std::vector<UINT8> &Data) {
  if (Data.empty()) {
    P.Variables().Erase(KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID);
    return;
  }
  P.Variables().Put(
      {KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID, KRX_SETUP_VARIABLE_ATTRIBUTES, Data});
}

std::u16string DriverConfigHdr(const PLATFORM &P, const KRX_SETUP_PRIVATE &Private) {
  const auto *Path = static_cast<const EFI_DEVICE_PATH_PROTOCOL *>(
      P.FindProtocol(Private.DriverHandle, EFI_DEVICE_PATH_PROTOCOL_GUID));
  return MakeConfigHdr(KRX_SETUP_VARIABLE_GUID, KRX_SETUP_VARIABLE_NAME, DevicePathBytes(Path));
}

bool OpenBrowserStore(PLATFORM &P, const KRX_SETUP_PRIVATE &Private,
                      const std::vector<UINT8> &Contents) {
  auto *Browser = P.FindModule<FORM_BROWSER>();
  if (Browser == nullptr || !Browser->Installed()) {
    return false;
  }
  std::vector<UINT8> Copy = Contents;
  // Fits the value to exactly one record: an empty value becomes all zeros, and a longer one loses
  // the bytes past KRX_SETUP_DATA_SIZE.
  Copy.resize(KRX_SETUP_DATA_SIZE, 0);
  Browser->OpenStore(KRX_SETUP_VARIABLE_GUID, KRX_SETUP_VARIABLE_NAME, DriverConfigHdr(P, Private),
                     Copy);
  return true;
}

std::vector<UINT8> BrowserCopy(const PLATFORM &P) {
  const auto *Browser = P.FindModule<FORM_BROWSER>();
  if (Browser == nullptr || !Browser->IsOpen()) {
    return {};
  }
  return Browser->EditBuffer();
}

std::vector<std::pair<const void *, size_t>> PoolSnapshot(const PLATFORM &P) {
  // The cast only gives access to PoolBlocks; the blocks are copied out and not changed.
  auto &Blocks = const_cast<PLATFORM &>(P).PoolBlocks();
  return {Blocks.begin(), Blocks.end()};
}

std::vector<size_t> NewPoolBlocks(const PLATFORM &P,
                                  const std::vector<std::pair<const void *, size_t>> &Before) {
  std::set<const void *> Old;
  for (const auto &Block : Before) {
    Old.insert(Block.first);
  }
  std::vector<size_t> Sizes;
  for (const auto &Block : PoolSnapshot(P)) {
    if (Old.count(Block.first) == 0) {
      Sizes.push_back(Block.second);
    }
  }
  // Sorted by size, since address order says nothing about which block is which and IsKeptByStart
  // compares position by position.
  std::sort(Sizes.begin(), Sizes.end());
  return Sizes;
}

bool IsKeptByStart(const std::vector<size_t> &Blocks) {
  // Vector equality is ordered and counts duplicates, so Blocks must be ascending and hold exactly
  // these two sizes; one extra block fails the match.
  return Blocks == std::vector<size_t>{sizeof(KRX_SETUP_PRIVATE), KRX_SETUP_DATA_SIZE};
}

bool IsPartOfKeptByStart(const std::vector<size_t> &Blocks) {
  // Passes for no blocks, both blocks, or the private record alone.
  return Blocks.empty() || IsKeptByStart(Blocks) ||
         Blocks == std::vector<size_t>{sizeof(KRX_SETUP_PRIVATE)};
}

}  // namespace sim
