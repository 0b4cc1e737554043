// Boot services for fuzz targets that call driver functions without a simulated board:
// pool from the C heap (so that the sanitizers see every read past a driver buffer and
// every leaked one), CopyMem and SetMem. Everything else is absent.
#pragma once

#include "uefi/SystemTable.h"

// Points gBS at the heap-backed boot services.
void UseHeapBootServices();
