/*
 * Gives StartDriver and BindDriver one shared reset, done by ResetDriverGlobals.
 */
#include "harness/DriverStart.h"
#include "platform/Globals.h"

namespace sim {

void ResetDriverState() {
  ResetDriverGlobals();
}

}  // namespace sim
