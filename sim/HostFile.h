// Whole-file reads and replacing writes for the host tools and the simulator's stores. A
// read failure (missing, a directory, unreadable) is an error text, never an exception; a
// write goes to a temporary file beside the file it replaces, made durable and renamed over
// it only once it is complete, so that a failed or interrupted write leaves the old file as it
// was. A symbolic link is written through: its target is the file replaced, in its own folder,
// and it keeps its owner and mode.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The system calls a write makes. The tests give their own to stop a write after any call, as
// a power cut or a killed process would, or to make one fail.
class HOST_FILE_CALLS {
 public:
  virtual ~HOST_FILE_CALLS() = default;
  virtual int Open(const char *Path, int Flags, mode_t Mode);
  virtual ssize_t Write(int Descriptor, const void *Bytes, size_t Size);
  virtual int Fsync(int Descriptor);
  virtual int Fchown(int Descriptor, uid_t Owner, gid_t Group);
  virtual int Fchmod(int Descriptor, mode_t Mode);
  virtual int Ioctl(int Descriptor, unsigned long Request, int *Argument);
  virtual int Rename(const char *From, const char *To);
  virtual int Unlink(const char *Path);
  virtual int Close(int Descriptor);
};

// The calls as the system makes them.
HOST_FILE_CALLS &SystemFileCalls();

// The file's bytes, or std::nullopt with Error set to one line naming the path and the cause.
std::optional<std::vector<uint8_t>> ReadHostFile(const std::string &Path, std::string &Error);

// The file a write of Path replaces: Path with its symbolic links resolved, or Path itself
// when it does not exist yet; nullopt with Error set when it is a link to nothing or cannot
// be resolved.
std::optional<std::string> ResolveHostFile(const std::string &Path, std::string &Error);

// Replaces Path (its target, for a symbolic link) with Bytes; FALSE with Error set when
// nothing was replaced, or when the new file is in place but its folder could not be made
// durable (Error says so). An existing file keeps its owner and permission bits, or nothing
// is written.
bool WriteHostFileReplacing(const std::string &Path, std::string_view Bytes, std::string &Error,
                            HOST_FILE_CALLS &Calls = SystemFileCalls());

// For a program that writes files this way, once at its start: a write past the file-size
// limit then fails with EFBIG instead of killing the process (SIGXFSZ is ignored), and
// SIGINT, SIGTERM, SIGHUP and SIGPIPE remove the temporary file being written before they end
// the program as they would have. Either way no temporary is left beside the target.
void RemoveTemporariesOnSignals();

}  // namespace sim
