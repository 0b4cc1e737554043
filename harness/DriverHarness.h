// A started driver on a simulated platform, for the tests, the fault sweep, the fuzz targets,
// the tools and the `krx sweep` report: the platform, what the start published (ConfigAccess and
// the private record behind it), the browser opened on the settings store as the firmware's browser
// opens it, and the checks every run shares (the pool a started driver keeps, the stored record).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/Private.h"
#include "sim/Platform.h"
#include "uefi/DevicePath.h"
#include "uefi/Hii.h"

namespace sim {

// The built-in boards whose files say the start publishes the page ("page": true), in the
// order of BuiltinBoardNames().
const std::vector<BOARD> &PageBoards();

struct STARTED_DRIVER {
  explicit STARTED_DRIVER(BOARD B);
  STARTED_DRIVER(BOARD B, VARIABLE_STORE Store);
  // Starts the driver and finds what it published; Access and Private stay NULL when the
  // start published nothing.
  EFI_STATUS Start();

  std::unique_ptr<PLATFORM> P;
  EFI_STATUS Status = EFI_NOT_STARTED;
  EFI_HII_CONFIG_ACCESS_PROTOCOL *Access = nullptr;
  KRX_SETUP_PRIVATE *Private = nullptr;
};

// The next boot of the machine P models, not yet started: the same board with the CMOS bank
// as it is now, the variable store as a power cut left it (or as it is now, when none
// happened) and a fresh driver (Start clears every driver-wide variable).
std::unique_ptr<STARTED_DRIVER> NextBoot(const PLATFORM &P);

// KRX_SETUP as stored now; nullopt when absent.
std::optional<std::vector<UINT8>> StoredSetup(const PLATFORM &P);
// The record where a start finds it in Store: KRX_SETUP, or else the backup the store wrote
// (its attributes), which holds the user's bytes alone after a replacement that failed
// twice; nullopt when there is neither.
std::optional<std::vector<UINT8>> FoundRecordIn(const VARIABLE_STORE &Store);
// Replaces KRX_SETUP (attributes 7); an empty value removes it, as SetVariable would.
void PutStoredSetup(PLATFORM &P, const std::vector<UINT8> &Data);

// The bytes of a device path through its end node, as the driver's own ConfigHdr check
// measures it; empty for NULL or an invalid path.
std::vector<UINT8> DevicePathBytes(const EFI_DEVICE_PATH_PROTOCOL *Path);
// The settings store's ConfigHdr as the browser builds it for the driver handle.
std::u16string DriverConfigHdr(const PLATFORM &P, const KRX_SETUP_PRIVATE &Private);
// Opens the browser's copy of the settings store with Contents (the whole store as one
// range). FALSE when the platform has no form browser.
bool OpenBrowserStore(PLATFORM &P, const KRX_SETUP_PRIVATE &Private,
                      const std::vector<UINT8> &Contents);
// The browser's copy; empty when no store is open.
std::vector<UINT8> BrowserCopy(const PLATFORM &P);

// Pool blocks outstanding now, by address, with their sizes.
std::vector<std::pair<const void *, size_t>> PoolSnapshot(const PLATFORM &P);
// Blocks outstanding now that were not in Before.
std::vector<size_t> NewPoolBlocks(const PLATFORM &P,
                                  const std::vector<std::pair<const void *, size_t>> &Before);
// What a successful start keeps for the rest of the boot: the private record and SetupBuffer.
bool IsKeptByStart(const std::vector<size_t> &Blocks);
// As IsKeptByStart, or a part of it (a failed start may keep either).
bool IsPartOfKeptByStart(const std::vector<size_t> &Blocks);

}  // namespace sim
