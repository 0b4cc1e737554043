// The simulated HII string protocol. The driver only locates it (and keeps the reference),
// so the protocol is present when the board lists "HiiString" and every member aborts the
// process: a call would be a driver fault.
#pragma once

#include "sim/Platform.h"
#include "uefi/Hii.h"

namespace sim {

class HII_STRING : public MODULE {
 public:
  explicit HII_STRING(PLATFORM &P);
  HII_STRING(const HII_STRING &) = delete;
  HII_STRING &operator=(const HII_STRING &) = delete;

  EFI_HII_STRING_PROTOCOL *Protocol() { return &Instance; }

 private:
  static VOID EFIAPI UnexpectedCall(VOID);

  EFI_HII_STRING_PROTOCOL Instance;
};

}  // namespace sim
