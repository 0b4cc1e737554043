// KRX_SETUP in a Linux efivarfs folder: one file per variable, named NAME-GUID, holding the
// 4-byte little-endian attribute word and then the data.
//
// Unlike the file stores, this one is written in place: efivarfs turns one write() of
// attributes and data into one SetVariable call and supports no rename, so a temporary file
// beside it would become a variable of its own. The same single write is used on a plain
// folder of such files. The kernel marks variable files immutable; the flag is cleared for
// the write and set again afterwards.
//
// An entry that is a symbolic link is refused, never followed: efivarfs makes no links, so
// the folder is a copy, and the link's target is some other file that a root-run write would
// overwrite.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "settings/SetupData.h"
#include "sim/HostFile.h"
#include "sim/Text.h"
#include "tools/SettingsStore.h"

namespace krx {

namespace {

constexpr size_t ATTRIBUTE_BYTES = sizeof(UINT32);

std::string Cause() {
  return std::strerror(errno);
}

class CLOSING_DESCRIPTOR {
 public:
  CLOSING_DESCRIPTOR(sim::HOST_FILE_CALLS &C, int D) : Calls(C), Descriptor(D) {}
  ~CLOSING_DESCRIPTOR() {
    if (Descriptor >= 0) {
      Calls.Close(Descriptor);
    }
  }
  CLOSING_DESCRIPTOR(const CLOSING_DESCRIPTOR &) = delete;
  CLOSING_DESCRIPTOR &operator=(const CLOSING_DESCRIPTOR &) = delete;
  int Get() const { return Descriptor; }

 private:
  sim::HOST_FILE_CALLS &Calls;
  int Descriptor;
};

// The variable's file opened without following a link; -1 with Error set when it is missing,
// a link or no regular file.
int OpenVariableFile(sim::HOST_FILE_CALLS &Calls, const std::string &Folder,
                     const std::string &Path, int Flags, std::string &Error) {
  int Descriptor = Calls.Open(Path.c_str(), Flags | O_NOFOLLOW | O_CLOEXEC, 0);
  if (Descriptor < 0) {
    if (errno == ENOENT) {
      Error = "the efivarfs folder " + Folder + " holds no KRX_SETUP (" + Path + ")";
    } else if (errno == ELOOP) {
      Error = Path + " is a symbolic link, which efivarfs never holds; refused";
    } else {
      Error = "cannot open " + Path + ": " + Cause();
    }
    return -1;
  }
  struct stat Info {};
  if (fstat(Descriptor, &Info) != 0 || !S_ISREG(Info.st_mode)) {
    Calls.Close(Descriptor);
    Error = Path + " is not a regular file; refused";
    return -1;
  }
  return Descriptor;
}

// The file's inode flags; nullopt when the file system keeps none (a plain fixture folder
// on tmpfs, for example).
std::optional<int> ReadInodeFlags(sim::HOST_FILE_CALLS &Calls, int Descriptor) {
  int Flags = 0;
  if (Calls.Ioctl(Descriptor, FS_IOC_GETFLAGS, &Flags) != 0) {
    return std::nullopt;
  }
  return Flags;
}

bool WriteWhole(sim::HOST_FILE_CALLS &Calls, const std::string &Folder, const std::string &Path,
                const std::vector<uint8_t> &Bytes, std::string &Error) {
  // No O_TRUNC: efivarfs replaces the variable with what one write() brings.
  CLOSING_DESCRIPTOR File(Calls, OpenVariableFile(Calls, Folder, Path, O_WRONLY, Error));
  if (File.Get() < 0) {
    return false;
  }
  ssize_t Written = Calls.Write(File.Get(), Bytes.data(), Bytes.size());
  if (Written != static_cast<ssize_t>(Bytes.size())) {
    Error = "cannot write " + Path + ": " + (Written < 0 ? Cause() : "short write");
    return false;
  }
  return true;
}

}  // namespace

std::string EfivarsSetupPath(const std::string &Folder) {
  std::string Guid = sim::GuidText(KRX_SETUP_VARIABLE_GUID);
  std::transform(Guid.begin(), Guid.end(), Guid.begin(),
                 [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
  return Folder + "/" + sim::ToUtf8(KRX_SETUP_VARIABLE_NAME) + "-" + Guid;
}

std::optional<STORED_SETUP> ReadEfivarsSetup(const std::string &Folder, std::string &Error) {
  std::string Path = EfivarsSetupPath(Folder);
  sim::HOST_FILE_CALLS &Calls = sim::SystemFileCalls();
  CLOSING_DESCRIPTOR File(Calls, OpenVariableFile(Calls, Folder, Path, O_RDONLY, Error));
  if (File.Get() < 0) {
    return std::nullopt;
  }
  std::vector<uint8_t> Bytes;
  uint8_t Chunk[4096];
  for (;;) {
    ssize_t Got = read(File.Get(), Chunk, sizeof(Chunk));
    if (Got < 0 && errno == EINTR) {
      continue;
    }
    if (Got < 0) {
      Error = "cannot read " + Path + ": " + Cause();
      return std::nullopt;
    }
    if (Got == 0) {
      break;
    }
    Bytes.insert(Bytes.end(), Chunk, Chunk + Got);
  }
  if (Bytes.size() < ATTRIBUTE_BYTES) {
    Error = Path + " is shorter than its attribute word";
    return std::nullopt;
  }
  STORED_SETUP Stored;
  std::memcpy(&Stored.Attributes, Bytes.data(), ATTRIBUTE_BYTES);
  Stored.Data.assign(Bytes.begin() + ATTRIBUTE_BYTES, Bytes.end());
  return Stored;
}

bool WriteEfivarsSetup(const std::string &Folder, UINT32 Attributes,
                       const std::vector<uint8_t> &Data, std::string &Error,
                       sim::HOST_FILE_CALLS &Calls) {
  std::string Path = EfivarsSetupPath(Folder);
  std::vector<uint8_t> Bytes(ATTRIBUTE_BYTES);
  std::memcpy(Bytes.data(), &Attributes, ATTRIBUTE_BYTES);
  Bytes.insert(Bytes.end(), Data.begin(), Data.end());

  // Read-only: an immutable file cannot be opened for writing until its flag is cleared.
  CLOSING_DESCRIPTOR Probe(Calls, OpenVariableFile(Calls, Folder, Path, O_RDONLY, Error));
  if (Probe.Get() < 0) {
    return false;
  }
  std::optional<int> Flags = ReadInodeFlags(Calls, Probe.Get());
  bool Immutable = Flags && (*Flags & FS_IMMUTABLE_FL) != 0;
  if (Immutable) {
    int Cleared = *Flags & ~FS_IMMUTABLE_FL;
    if (Calls.Ioctl(Probe.Get(), FS_IOC_SETFLAGS, &Cleared) != 0) {
      Error = Path + " is immutable and its flag cannot be cleared (" + Cause() +
              "; run as root, or chattr -i it first)";
      return false;
    }
  }
  bool Written = WriteWhole(Calls, Folder, Path, Bytes, Error);
  if (Immutable && Calls.Ioctl(Probe.Get(), FS_IOC_SETFLAGS, &*Flags) != 0 && Written) {
    Error = "wrote " + Path + " but could not make it immutable again: " + Cause();
    return false;
  }
  return Written;
}

}  // namespace krx
