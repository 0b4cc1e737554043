/*
 * Gives the simulator one call that resets the driver's globals.
 */
#include "platform/Globals.h"
#include "sim/Platform.h"

namespace sim {

void ResetDriverState() {
  ResetDriverGlobals();
}

}  // namespace sim
