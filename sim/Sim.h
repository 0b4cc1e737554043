// The host simulator's public interface: boards, the simulated platform, text helpers and
// the variable-store file.
#pragma once

#include "sim/Board.h"
#include "sim/Nvram.h"
#include "sim/Platform.h"
#include "sim/Text.h"
