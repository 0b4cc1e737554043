/*
 * Points each member at one function that ends the process, then publishes the instance if the
 * board asks for it. The platform keeps a pointer into this object, not a copy.
 */
#include "sim/HiiString.h"

#include <cstdio>
#include <cstdlib>

namespace sim {

HII_STRING::HII_STRING(PLATFORM &P) {
  Instance.NewString = UnexpectedCall;
  Instance.GetString = UnexpectedCall;
  Instance.SetString = UnexpectedCall;
  Instance.GetLanguages = UnexpectedCall;
  Instance.GetSecondaryLanguages = UnexpectedCall;
  if (P.GetBoard().Has("HiiString")) {
    P.InstallProtocol(EFI_HII_STRING_PROTOCOL_GUID, &Instance);
  }
}

VOID EFIAPI HII_STRING::UnexpectedCall(VOID) {
  std::fprintf(stderr, "HiiStringProtocol: the driver only locates this protocol, yet called it\n");
  std::abort();
}

}  // namespace sim
