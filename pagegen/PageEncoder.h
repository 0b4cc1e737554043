// Encoders that turn the page catalogue (setup/PageCatalogue.h) into the page's form package
// and string package. They run when the driver is built; the image carries their output.
#pragma once

#include <vector>

#include "uefi/Ifr.h"

namespace krxgen {

// The form package, header included, or an empty buffer when the catalogue cannot be
// encoded (an item names a missing question, a default names no option, a value does not
// fit its question's width, scopes do not balance).
std::vector<UINT8> EncodeFormPackage();

// The string package with strings 1..KRX_STRING_COUNT in order, or an empty buffer on failure.
std::vector<UINT8> EncodeStringPackage();

}  // namespace krxgen
