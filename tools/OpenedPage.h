// The form set's packages as the browser holds them once the page is open for a stored
// record: the driver started on the simulated platform, the record put in place of the one
// its start stored, and the two run-time questions ("Core control", "CCD Control") built from
// that record by the driver's own builders, as the first form open builds them.
#pragma once

#include <span>
#include <string>

#include "tools/PageData.h"

// FALSE with Error set when the start or a builder fails.
bool OpenedPagePackages(std::span<const UINT8> Record, PAGE_PACKAGES &Packages, std::string &Error);
