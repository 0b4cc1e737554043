/*
 * Passes reads and file status straight to the system calls through overridable methods, and
 * supplies one shared instance that does so.
 */
#include "tools/StoreFileCalls.h"

#include <unistd.h>

namespace krx {

ssize_t STORE_FILE_CALLS::Read(int Descriptor, void *Bytes, size_t Size) {
  return ::read(Descriptor, Bytes, Size);
}

int STORE_FILE_CALLS::Fstat(int Descriptor, struct stat *Info) {
  return ::fstat(Descriptor, Info);
}

STORE_FILE_CALLS &SystemStoreCalls() {
  static STORE_FILE_CALLS Calls;
  return Calls;
}

}  // namespace krx
