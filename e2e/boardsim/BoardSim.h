// State of the board simulator driver, set once by its entry point.
#pragma once

#include "e2e/boardsim/BoardDescription.h"
#include "uefi/SystemTable.h"

extern EFI_SYSTEM_TABLE *gSystemTable;
// The board served in this run.
extern const BOARD_DESCRIPTION *gBoard;
