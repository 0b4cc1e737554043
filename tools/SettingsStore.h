// The stores `krx settings` reads KRX_SETUP from and writes it back to: a Linux efivarfs
// folder, an OVMF variable store file, or the host simulator's variable file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// KRX_SETUP from the store; nullopt with Error set to one line when the store cannot be read,
// is malformed or holds no KRX_SETUP.
std::optional<STORED_SETUP> ReadSetupVariable(const SETTINGS_STORE &Store, std::string &Error);

// Stores Data as KRX_SETUP with the record's attributes, replacing the variable the store
// holds; FALSE with Error set when nothing was written.
bool WriteSetupVariable(const SETTINGS_STORE &Store, const std::vector<uint8_t> &Data,
                        std::string &Error);

// The efivarfs store: the file of KRX_SETUP in an efivarfs folder.
std::string EfivarsSetupPath(const std::string &Folder);
std::optional<STORED_SETUP> ReadEfivarsSetup(const std::string &Folder, std::string &Error);
bool WriteEfivarsSetup(const std::string &Folder, UINT32 Attributes,
                       const std::vector<uint8_t> &Data, std::string &Error);

}  // namespace krx
