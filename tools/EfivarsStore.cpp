// KRX_SETUP in a Linux efivarfs folder: one file per variable, named NAME-GUID, holding the
// 4-byte little-endian attribute word and then the data.
//
// Unlike the file stores, this one is written in place: efivarfs turns one write() of
// attributes and data into one SetVariable call and supports no rename, so a temporary file
// beside it would become a variable of its own. The same single write is used on a plain
// folder of such files. The kernel marks variable files immutable; the flag is cleared for
// the write and set again afterwards.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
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

// The file's inode flags; nullopt when the file system keeps none (a plain fixture folder
// on tmpfs, for example).
std::optional<int> ReadInodeFlags(int Descriptor) {
  int Flags = 0;
  if (ioctl(Descriptor, FS_IOC_GETFLAGS, &Flags) != 0) {
    return std::nullopt;
  }
  return Flags;
}

class CLOSING_DESCRIPTOR {
 public:
  explicit CLOSING_DESCRIPTOR(int D) : Descriptor(D) {}
  ~CLOSING_DESCRIPTOR() {
    if (Descriptor >= 0) {
      close(Descriptor);
    }
  }
  CLOSING_DESCRIPTOR(const CLOSING_DESCRIPTOR &) = delete;
  CLOSING_DESCRIPTOR &operator=(const CLOSING_DESCRIPTOR &) = delete;
  int Get() const { return Descriptor; }

 private:
  int Descriptor;
};

bool WriteWhole(const std::string &Path, const std::vector<uint8_t> &Bytes, std::string &Error) {
  // No O_TRUNC: efivarfs replaces the variable with what one write() brings.
  CLOSING_DESCRIPTOR File(open(Path.c_str(), O_WRONLY | O_CLOEXEC));
  if (File.Get() < 0) {
    Error = "cannot open " + Path + " for writing: " + Cause();
    return false;
  }
  ssize_t Written = write(File.Get(), Bytes.data(), Bytes.size());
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
  if (access(Path.c_str(), F_OK) != 0) {
    Error = "the efivarfs folder " + Folder + " holds no KRX_SETUP (" + Path + ")";
    return std::nullopt;
  }
  std::optional<std::vector<uint8_t>> Bytes = sim::ReadHostFile(Path, Error);
  if (!Bytes) {
    return std::nullopt;
  }
  if (Bytes->size() < ATTRIBUTE_BYTES) {
    Error = Path + " is shorter than its attribute word";
    return std::nullopt;
  }
  STORED_SETUP Stored;
  std::memcpy(&Stored.Attributes, Bytes->data(), ATTRIBUTE_BYTES);
  Stored.Data.assign(Bytes->begin() + ATTRIBUTE_BYTES, Bytes->end());
  return Stored;
}

bool WriteEfivarsSetup(const std::string &Folder, UINT32 Attributes,
                       const std::vector<uint8_t> &Data, std::string &Error) {
  std::string Path = EfivarsSetupPath(Folder);
  std::vector<uint8_t> Bytes(ATTRIBUTE_BYTES);
  std::memcpy(Bytes.data(), &Attributes, ATTRIBUTE_BYTES);
  Bytes.insert(Bytes.end(), Data.begin(), Data.end());

  CLOSING_DESCRIPTOR Probe(open(Path.c_str(), O_RDONLY | O_CLOEXEC));
  if (Probe.Get() < 0) {
    Error = "cannot open " + Path + ": " + Cause();
    return false;
  }
  std::optional<int> Flags = ReadInodeFlags(Probe.Get());
  bool Immutable = Flags && (*Flags & FS_IMMUTABLE_FL) != 0;
  if (Immutable) {
    int Cleared = *Flags & ~FS_IMMUTABLE_FL;
    if (ioctl(Probe.Get(), FS_IOC_SETFLAGS, &Cleared) != 0) {
      Error = Path + " is immutable and its flag cannot be cleared (" + Cause() +
              "; run as root, or chattr -i it first)";
      return false;
    }
  }
  bool Written = WriteWhole(Path, Bytes, Error);
  if (Immutable && ioctl(Probe.Get(), FS_IOC_SETFLAGS, &*Flags) != 0 && Written) {
    Error = "wrote " + Path + " but could not make it immutable again: " + Cause();
    return false;
  }
  return Written;
}

}  // namespace krx
