// The page packages for the krx commands that read them: the built-in ones the driver image
// carries, or the ones found in a file (a .efi image, a package list, a single package),
// and names for the record fields that questions store.
#pragma once

#include <string>
#include <vector>

#include "pagereaders/IfrDecode.h"

struct PAGE_PACKAGES {
  std::vector<UINT8> Forms;    // the form package, header first; empty when none was found
  std::vector<UINT8> Strings;  // the string package, header first; empty when none was found
  std::string FormsSource;     // "built-in", or the file and where the package stood
  std::string StringsSource;
};

// The built-in packages, without their length prefixes.
PAGE_PACKAGES BuiltinPackages();

// The first form package and the first string package found in the file. Fails the command
// when the file cannot be read.
PAGE_PACKAGES FilePackages(const std::string &Command, const std::string &Path);

// The KRX_SETUP_DATA field a question of the settings varstore stores ("NbioVNTCtl",
// "PerCoreGlidemarkSign[3]"); empty for other questions.
std::string SetupFieldName(const hostifr::IFR_OPCODE &Question);
