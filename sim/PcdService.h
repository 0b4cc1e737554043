// The platform configuration database of the simulated board: PCD_PROTOCOL answering
// GetBool, Get8, Get16, Get32 and Get64 from the board's tokens (absent tokens read 0).
// Installed when the board lists "Pcd".
#pragma once

#include "sim/Platform.h"
#include "uefi/Pcd.h"

namespace sim {

class PCD_SERVICE : public MODULE {
 public:
  explicit PCD_SERVICE(PLATFORM &P);
  PCD_SERVICE(const PCD_SERVICE &) = delete;
  PCD_SERVICE &operator=(const PCD_SERVICE &) = delete;

 private:
  PCD_PROTOCOL Protocol{};
};

}  // namespace sim
