/*
 * Holds one driver, started on first use, and the record its start stored. Driver() must run
 * before that record is read, so ResetDriver calls it first. ConfigString takes its header from
 * the same driver and then appends the decoded input.
 */
#include "fuzz/FuzzConfigString.h"

#include <cstdlib>
#include <optional>

#include "sim/TokenStore.h"

namespace fuzzcfg {

namespace {

std::optional<std::vector<UINT8>> &StartRecord() {
  static std::optional<std::vector<UINT8>> Record;
  return Record;
}

}  // namespace

void Require(bool Condition) {
  if (!Condition) {
    abort();
  }
}

sim::STARTED_DRIVER &Driver() {
  // Never deleted, so references to the driver stay valid until the process ends.
  static sim::STARTED_DRIVER *D = [] {
    auto *Started = new sim::STARTED_DRIVER(sim::PageBoards().front());
    Require(Started->Start() == EFI_SUCCESS && Started->Access != nullptr);
    StartRecord() = sim::StoredSetup(*Started->P);
    return Started;
  }();
  return *D;
}

std::vector<std::pair<const void *, size_t>> ResetDriver() {
  sim::STARTED_DRIVER &D = Driver();
  sim::PutStoredSetup(*D.P, StartRecord().value_or(std::vector<UINT8>()));
  D.P->ClearJournal();
  if (auto *Tokens = D.P->FindModule<sim::TOKEN_STORE>()) {
    Tokens->ClearEvents();
  }
  // Taken last, so blocks the reset itself leaves allocated count as outstanding before the run.
  return sim::PoolSnapshot(*D.P);
}

std::u16string ConfigString(const uint8_t *Data, size_t Size) {
  std::u16string Text;
  if (Size == 0) {
    return Text;
  }
  const uint8_t Mode = Data[0];
  sim::STARTED_DRIVER &D = Driver();
  std::u16string Header = sim::DriverConfigHdr(*D.P, *D.Private);
  switch (Mode & 3) {
    case 1:
      Text = Header + u"&";
      break;
    case 2:
      // Without "&PATH=" in the header, find gives npos and substr keeps it whole.
      Text = Header.substr(0, Header.find(u"&PATH=")) + u"&PATH=";
      break;
    case 3:
      for (char16_t &C : Header) {
        if (C >= u'a' && C <= u'f') {
          C = static_cast<char16_t>(C - u'a' + u'A');
        }
      }
      Text = Header + u"&";
      break;
    default:
      break;
  }
  if ((Mode & 4) == 0) {
    // Byte 0 is the mode, so text starts at index 1.
    for (size_t I = 1; I < Size && Data[I] != 0; I++) {
      Text.push_back(static_cast<char16_t>(Data[I]));
    }
  } else {
    // An unpaired last byte is dropped: with Size 4, bytes 1 and 2 form a unit and byte 3 is
    // ignored.
    for (size_t I = 1; I + 1 < Size; I += 2) {
      char16_t Unit = static_cast<char16_t>(Data[I] | (Data[I + 1] << 8));
      if (Unit == 0) {
        break;
      }
      Text.push_back(Unit);
    }
  }
  return Text;
}

}  // namespace fuzzcfg
