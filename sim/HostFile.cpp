#include "sim/HostFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

namespace sim {

int HOST_FILE_CALLS::Open(const char *Path, int Flags, mode_t Mode) {
  return ::open(Path, Flags, Mode);
}
ssize_t HOST_FILE_CALLS::Write(int Descriptor, const void *Bytes, size_t Size) {
  return ::write(Descriptor, Bytes, Size);
}
int HOST_FILE_CALLS::Fsync(int Descriptor) {
  return ::fsync(Descriptor);
}
int HOST_FILE_CALLS::Fchown(int Descriptor, uid_t Owner, gid_t Group) {
  return ::fchown(Descriptor, Owner, Group);
}
int HOST_FILE_CALLS::Fchmod(int Descriptor, mode_t Mode) {
  return ::fchmod(Descriptor, Mode);
}
int HOST_FILE_CALLS::Ioctl(int Descriptor, unsigned long Request, int *Argument) {
  return ::ioctl(Descriptor, Request, Argument);
}
int HOST_FILE_CALLS::Rename(const char *From, const char *To) {
  return ::rename(From, To);
}
int HOST_FILE_CALLS::Unlink(const char *Path) {
  return ::unlink(Path);
}
int HOST_FILE_CALLS::Close(int Descriptor) {
  return ::close(Descriptor);
}

HOST_FILE_CALLS &SystemFileCalls() {
  static HOST_FILE_CALLS Calls;
  return Calls;
}

namespace {

std::string Cause(const std::string &Verb, const std::string &Path, int Errno) {
  return "cannot " + Verb + " " + Path + ": " + std::strerror(Errno);
}

// Loops because a write may take only part of the bytes: if 4096 of 10000 go out, the view moves
// on and the next call gets the other 5904. An interrupted call is repeated with the same view; a
// result of zero ends the loop as a failure, since repeating it might never finish.
bool WriteAll(HOST_FILE_CALLS &Calls, int Fd, std::string_view Bytes) {
  while (!Bytes.empty()) {
    const ssize_t Written = Calls.Write(Fd, Bytes.data(), Bytes.size());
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

std::optional<std::string> ResolveHostFile(const std::string &Path, std::string &Error) {
  struct stat Link {};
  // lstat looks at the link itself, so a link to nothing does not pass for a new file here; it
  // goes on to realpath, which fails. Taken as new, the link itself would be replaced by the
  // rename.
  if (::lstat(Path.c_str(), &Link) != 0 && errno == ENOENT) {
    return Path;
  }
  const std::unique_ptr<char, decltype(&std::free)> Resolved(::realpath(Path.c_str(), nullptr),
                                                             &std::free);
  if (Resolved == nullptr) {
    Error = Cause("resolve", Path, errno);
    return std::nullopt;
  }
  return std::string(Resolved.get());
}

namespace {

// The temporary file a write has open, for the signal handler: a fixed buffer, since the
// handler may only read memory and call unlink. Empty while no write is under way.
std::array<char, 4096> gPendingTemporary{};
volatile sig_atomic_t gPendingSet = 0;

void NotePending(const std::string &Temporary) {
  // The flag is down while the buffer changes and goes up last, so that the handler passes over a
  // half-copied name.
  gPendingSet = 0;
  // The buffer also holds the ending NUL, so 4095 characters is the longest name recorded.
  if (Temporary.size() < gPendingTemporary.size()) {
    std::memcpy(gPendingTemporary.data(), Temporary.c_str(), Temporary.size() + 1);
    gPendingSet = 1;
  }
}

void ClearPending() {
  gPendingSet = 0;
}

constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void SetDisposition(int Signal, void (*Handler)(int)) {
  struct sigaction Action {};
  Action.sa_handler = Handler;
  sigemptyset(&Action.sa_mask);
  ::sigaction(Signal, &Action, nullptr);
}

// The signal's own ending follows once the handler returns: it is blocked until then.
void RemovePendingAndEnd(int Signal) {
  if (gPendingSet != 0) {
    ::unlink(gPendingTemporary.data());
  }
  // Without the default put back first, the signal sent below would bring this handler up again
  // instead of ending the process.
  SetDisposition(Signal, SIG_DFL);
  ::kill(::getpid(), Signal);
}

// Gives the folder that SyncFolder opens: "/a/b" gives "/a", "/b" gives "/" and a bare "b" gives
// ".".
std::string FolderOf(const std::string &Path) {
  const size_t Slash = Path.rfind('/');
  if (Slash == std::string::npos) {
    return ".";
  }
  return Slash == 0 ? "/" : Path.substr(0, Slash);
}

// A new file beside Target, open for writing; -1 with errno set when none could be made.
int CreateTemporary(HOST_FILE_CALLS &Calls, const std::string &Target, mode_t Mode,
                    std::string &Temporary) {
  std::random_device Random;
  for (int Attempt = 0; Attempt < 100; Attempt++) {
    Temporary = Target + ".tmp" + std::to_string(Random() % 1000000000U);
    // Noted before the open, so that a signal arriving just after the file appears already finds
    // its name.
    NotePending(Temporary);
    const int Fd = Calls.Open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Mode);
    if (Fd < 0) {
      ClearPending();
    }
    // Only a name already taken is worth another try. O_EXCL makes the open fail with EEXIST
    // rather than reuse such a file, and after 100 of them errno still says so.
    if (Fd >= 0 || errno != EEXIST) {
      return Fd;
    }
  }
  return -1;
}

// The temporary file given the owner and mode of the file it replaces, its bytes, and made
// durable before it is renamed: a power cut after the rename finds the new bytes whole.
bool FillTemporary(HOST_FILE_CALLS &Calls, int Fd, const struct stat *Old, std::string_view Bytes) {
  // The owner first: changing it clears set-user-id bits that the mode then restores.
  if (Old != nullptr && (Calls.Fchown(Fd, Old->st_uid, Old->st_gid) != 0 ||
                         Calls.Fchmod(Fd, Old->st_mode & 07777) != 0)) {
    return false;
  }
  return WriteAll(Calls, Fd, Bytes) && Calls.Fsync(Fd) == 0;
}

// The rename made durable: the folder's entry is what a power cut after success finds.
bool SyncFolder(HOST_FILE_CALLS &Calls, const std::string &Folder) {
  const int Fd = Calls.Open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (Fd < 0) {
    return false;
  }
  const bool Synced = Calls.Fsync(Fd) == 0;
  const int Saved = errno;
  Calls.Close(Fd);
  errno = Saved;
  return Synced;
}

}  // namespace

bool WriteHostFileReplacing(const std::string &Path, std::string_view Bytes, std::string &Error,
                            HOST_FILE_CALLS &Calls) {
  const std::optional<std::string> Target = ResolveHostFile(Path, Error);
  if (!Target) {
    return false;
  }
  struct stat Old {};
  const bool Exists = ::stat(Target->c_str(), &Old) == 0;
  if (Exists && !S_ISREG(Old.st_mode)) {
    Error = "cannot write " + Path + ": " + *Target + " is not a regular file";
    return false;
  }
  // The new file takes the name of one link only; the others would keep the old bytes.
  if (Exists && Old.st_nlink > 1) {
    Error = "cannot write " + Path + ": " + *Target + " has " + std::to_string(Old.st_nlink) +
            " hard links, and replacing it would leave the others with the old contents; "
            "refused (write a copy with one link)";
    return false;
  }
  std::string Temporary;
  const int Fd = CreateTemporary(Calls, *Target, Exists ? 0600 : 0666, Temporary);
  if (Fd < 0) {
    Error = Cause("write", Path, errno);
    return false;
  }
  const bool Complete = FillTemporary(Calls, Fd, Exists ? &Old : nullptr, Bytes);
  const int Saved = errno;
  const bool Closed = Calls.Close(Fd) == 0;
  if (!Complete || !Closed || Calls.Rename(Temporary.c_str(), Target->c_str()) != 0) {
    const int Reported = Complete ? errno : Saved;
    Calls.Unlink(Temporary.c_str());
    ClearPending();
    Error = Cause("write", Path, Reported);
    return false;
  }
  ClearPending();
  if (!SyncFolder(Calls, FolderOf(*Target))) {
    Error = "wrote " + Path + " but could not make its folder durable: " + std::strerror(errno);
    return false;
  }
  return true;
}

void RemoveTemporariesOnSignals() {
  SetDisposition(SIGXFSZ, SIG_IGN);
  for (const int Signal : ENDING_SIGNALS) {
    SetDisposition(Signal, RemovePendingAndEnd);
  }
}

}  // namespace sim
