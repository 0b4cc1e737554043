// The stores `krx settings` reads KRX_SETUP from and writes it back to: a Linux efivarfs
// folder, an OVMF variable store file, or the host simulator's variable file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/Platform.h"
#include "tools/StoreFileCalls.h"
#include "uefi/Base.h"

namespace krx {

enum class SETTINGS_STORE_KIND : uint8_t { Efivars, OvmfVars, Nvram };

struct SETTINGS_STORE {
  SETTINGS_STORE_KIND Kind = SETTINGS_STORE_KIND::Nvram;
  std::string Path;  // the efivarfs folder, or the store file
};

// KRX_SETUP as stored.
struct STORED_SETUP {
  UINT32 Attributes = 0;
  std::vector<uint8_t> Data;
};

// "efivarfs folder DIR", "OVMF variable store FILE", "variable file FILE".
std::string DescribeStore(const SETTINGS_STORE &Store);

// An exclusive hold on a store for one command's read, checks and write, so that a command
// run beside it cannot write in between and have its change replaced. It is a flock on the
// folder that holds the store: the efivarfs folder (its variable files take no locks that
// another writer would see, and no lock file can be made there), or the folder of the store
// file's target (the file itself is replaced by the write, and a lock on the old file would not
// hold the next command off the new one). Released when the hold ends.
class SETTINGS_STORE_LOCK {
 public:
  explicit SETTINGS_STORE_LOCK(int Folder) : Descriptor(Folder) {}
  SETTINGS_STORE_LOCK(SETTINGS_STORE_LOCK &&Other) noexcept : Descriptor(Other.Descriptor) {
    Other.Descriptor = -1;
  }
  SETTINGS_STORE_LOCK(const SETTINGS_STORE_LOCK &) = delete;
  SETTINGS_STORE_LOCK &operator=(const SETTINGS_STORE_LOCK &) = delete;
  SETTINGS_STORE_LOCK &operator=(SETTINGS_STORE_LOCK &&) = delete;
  ~SETTINGS_STORE_LOCK();

 private:
  int Descriptor;
};

// Waits for the store's hold; nullopt with Error set when its folder cannot be opened or
// locked.
std::optional<SETTINGS_STORE_LOCK> LockSettingsStore(const SETTINGS_STORE &Store,
                                                     std::string &Error);

// KRX_SETUP from the store; nullopt with Error set to one line when the store cannot be read,
// is malformed or holds no KRX_SETUP.
std::optional<STORED_SETUP> ReadSetupVariable(const SETTINGS_STORE &Store, std::string &Error,
                                              STORE_FILE_CALLS &Calls = SystemStoreCalls());

// Stores Data as KRX_SETUP with the record's attributes, replacing the variable the store
// holds and leaving every other variable as it was; FALSE with Error set to one line when
// the write failed (for an efivarfs folder, also whether the variable is as it was). A write
// that stops after any of its calls leaves the old or the new record.
bool WriteSetupVariable(const SETTINGS_STORE &Store, const std::vector<uint8_t> &Data,
                        std::string &Error, STORE_FILE_CALLS &Calls = SystemStoreCalls());

// The variables the driver keeps the record in, KRX_SETUP and KRX_SETUP_BACKUP, as the store
// holds them (an efivarfs folder shows KRX_SETUP alone: the backup has no runtime access);
// nullopt with Error set to one line when the store cannot be read or is malformed, or for
// an efivarfs folder without KRX_SETUP.
std::optional<sim::VARIABLE_STORE> ReadSettingsVariables(const SETTINGS_STORE &Store,
                                                         std::string &Error,
                                                         STORE_FILE_CALLS &Calls);

// Writes the settings variables of After where they differ from Before (the variables
// ReadSettingsVariables gave), written or deleted, every other variable as it was. An
// efivarfs folder takes only KRX_SETUP rewritten in place under attributes 7. FALSE with
// Error set to one line when the write failed or the store cannot take it.
bool WriteSettingsVariables(const SETTINGS_STORE &Store, const sim::VARIABLE_STORE &Before,
                            const sim::VARIABLE_STORE &After, std::string &Error,
                            STORE_FILE_CALLS &Calls);

// The efivarfs store: the file of KRX_SETUP in an efivarfs folder. Only an existing variable
// is written, by one write() of the attribute word and the whole of Data.
std::string EfivarsSetupPath(const std::string &Folder);
std::optional<STORED_SETUP> ReadEfivarsSetup(const std::string &Folder, std::string &Error,
                                             STORE_FILE_CALLS &Calls);
bool WriteEfivarsSetup(const std::string &Folder, UINT32 Attributes,
                       const std::vector<uint8_t> &Data, std::string &Error,
                       STORE_FILE_CALLS &Calls);

}  // namespace krx
