#include "sim/HostFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {

namespace {

std::string Cause(const std::string &Verb, const std::string &Path, int Errno) {
  return "cannot " + Verb + " " + Path + ": " + std::strerror(Errno);
}

bool WriteAll(int Fd, std::string_view Bytes) {
  while (!Bytes.empty()) {
    const ssize_t Written = ::write(Fd, Bytes.data(), Bytes.size());
    if (Written < 0 && errno == EINTR) {
      continue;
    }
    if (Written <= 0) {
      return false;
    }
    Bytes.remove_prefix(static_cast<size_t>(Written));
  }
  return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadHostFile(const std::string &Path, std::string &Error) {
  const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) {
    Error = Cause("read", Path, errno);
    return std::nullopt;
  }
  struct stat Info {};
  if (::fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode)) {
    const int Saved = S_ISDIR(Info.st_mode) ? EISDIR : errno;
    ::close(Fd);
    Error = Cause("read", Path, Saved != 0 ? Saved : EINVAL);
    return std::nullopt;
  }
  std::vector<uint8_t> Bytes;
  uint8_t Chunk[65536];
  for (;;) {
    const ssize_t Got = ::read(Fd, Chunk, sizeof Chunk);
    if (Got < 0 && errno == EINTR) {
      continue;
    }
    if (Got < 0) {
      const int Saved = errno;
      ::close(Fd);
      Error = Cause("read", Path, Saved);
      return std::nullopt;
    }
    if (Got == 0) {
      break;
    }
    Bytes.insert(Bytes.end(), Chunk, Chunk + Got);
  }
  ::close(Fd);
  return Bytes;
}

bool WriteHostFileReplacing(const std::string &Path, std::string_view Bytes, std::string &Error) {
  std::string Temporary = Path + ".XXXXXX";
  const int Fd = ::mkstemp(Temporary.data());
  if (Fd < 0) {
    Error = Cause("write", Path, errno);
    return false;
  }
  struct stat Old {};
  if (::stat(Path.c_str(), &Old) == 0) {
    ::fchmod(Fd, Old.st_mode & 07777);
  }
  const bool Complete = WriteAll(Fd, Bytes) && ::fsync(Fd) == 0;
  const int Saved = errno;
  if (::close(Fd) != 0 || !Complete || ::rename(Temporary.c_str(), Path.c_str()) != 0) {
    const int Reported = Complete ? errno : Saved;
    ::unlink(Temporary.c_str());
    Error = Cause("write", Path, Reported);
    return false;
  }
  return true;
}

}  // namespace sim
