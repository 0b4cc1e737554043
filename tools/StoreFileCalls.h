// The system calls of the settings stores: the host file calls of the replacing writes, and
// the reads and file status of the efivarfs store. The tests give their own: a write stopped
// after any call, or a model of the kernel's efivarfs.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

#include "sim/HostFile.h"

namespace krx {

class STORE_FILE_CALLS : public sim::HOST_FILE_CALLS {
 public:
  virtual ssize_t Read(int Descriptor, void *Bytes, size_t Size);
  virtual int Fstat(int Descriptor, struct stat *Info);
};

// The calls as the system makes them.
STORE_FILE_CALLS &SystemStoreCalls();

}  // namespace krx
