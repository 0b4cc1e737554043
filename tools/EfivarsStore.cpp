// KRX_SETUP in a Linux efivarfs folder: one file per variable, named NAME-GUID, holding the
// 4-byte little-endian attribute word and then the data.
//
// The kernel's efivarfs is no ordinary file system, and the store keeps to what it does:
// - One write() is one SetVariable of the attribute word it starts with and the data after
//   it. The attribute word alone deletes the variable, and an update split over two writes
//   is two variables' worth of SetVariable calls, the second of which deletes or garbles the
//   first. So the variable is written by one write() of the whole, checked for the whole
//   length, and nothing is written after a short one; an empty record is refused.
// - There is no rename, so no temporary file beside it: the variable is written in place,
//   opened without O_TRUNC, and without O_CREAT: a failed first write to a new name leaves
//   an empty file behind, so a missing variable is refused before any open for writing.
// - A file cannot be seeked and its size can read 0 while it holds its data: it is read with
//   read() from its start to its end, its size never asked.
// - Existing variables are immutable: the flag is cleared for the write and set again
//   afterwards, whatever the write did.
// The same calls are used on a plain folder of such files. After a failed write the variable
// is read back, and the error says whether it is as it was.
//
// An entry that is a symbolic link is refused, never followed: efivarfs makes no links, so
// the folder is a copy, and the link's target is some other file that a root-run write would
// overwrite.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "settings/SetupData.h"
#include "sim/Text.h"
#include "tools/SettingsStore.h"

namespace krx {

namespace {

constexpr size_t ATTRIBUTE_BYTES = sizeof(UINT32);

// What an error of a write's call means for the user, by the call: a SetVariable (the
// write() itself, whose error is the firmware's answer as the kernel translates it) or the
// kernel's own calls around it (clearing the flag, opening for writing).
struct FAILURE_REASON {
  int Errno;
  bool Firmware;
  const char *Reason;
};

constexpr FAILURE_REASON FAILURE_REASONS[] = {
    {EROFS, false,
     "the efivarfs mount is read-only; remount it read-write "
     "(mount -o remount,rw /sys/firmware/efi/efivars)"},
    {EPERM, false, "changing a firmware variable needs root (CAP_LINUX_IMMUTABLE)"},
    {EACCES, false, "changing a firmware variable needs root"},
    {ENOSPC, true,
     "the firmware's variable store is full, and deleting other variables frees no space "
     "until the next boot"},
    {EINVAL, true, "the firmware refused the write (it takes only the stored attributes)"},
    {EROFS, true, "the firmware refused the write: the variable is write-protected"},
    {EACCES, true, "the firmware refused the write as a security violation"},
    {EIO, true, "the firmware could not write its variable store"},
};

std::string Cause() {
  return std::strerror(errno);
}

// The cause of a failed call of a write, with its meaning where it has one.
std::string WriteCause(bool Firmware) {
  const int Errno = errno;
  std::string Text = std::strerror(Errno);
  for (const FAILURE_REASON &Row : FAILURE_REASONS) {
    if (Row.Errno == Errno && Row.Firmware == Firmware) {
      return Text + ": " + Row.Reason;
    }
  }
  return Text;
}

class CLOSING_DESCRIPTOR {
 public:
  CLOSING_DESCRIPTOR(STORE_FILE_CALLS &C, int D) : Calls(C), Descriptor(D) {}
  ~CLOSING_DESCRIPTOR() {
    if (Descriptor >= 0) {
      Calls.Close(Descriptor);
    }
  }
  CLOSING_DESCRIPTOR(const CLOSING_DESCRIPTOR &) = delete;
  CLOSING_DESCRIPTOR &operator=(const CLOSING_DESCRIPTOR &) = delete;
  int Get() const { return Descriptor; }

 private:
  STORE_FILE_CALLS &Calls;
  int Descriptor;
};

// The variable's file opened without following a link, and without waiting (a FIFO under
// the name would wait for a writer for ever); -1 with Error set, and errno left as the open
// left it, when it is missing, a link or no regular file.
int OpenVariableFile(STORE_FILE_CALLS &Calls, const std::string &Folder, const std::string &Path,
                     int Flags, std::string &Error) {
  int Descriptor = Calls.Open(Path.c_str(), Flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (Descriptor < 0) {
    const int Errno = errno;
    if (Errno == ENOENT) {
      Error = "the efivarfs folder " + Folder + " holds no KRX_SETUP (" + Path + ")";
    } else if (Errno == ELOOP) {
      Error = Path + " is a symbolic link, which efivarfs never holds; refused";
    } else if ((Flags & O_ACCMODE) != O_RDONLY) {
      Error = "cannot open " + Path + " for writing: " + WriteCause(false);
    } else {
      Error = "cannot open " + Path + ": " + Cause();
    }
    errno = Errno;
    return -1;
  }
  struct stat Info {};
  if (Calls.Fstat(Descriptor, &Info) != 0 || !S_ISREG(Info.st_mode)) {
    Calls.Close(Descriptor);
    Error = Path + " is not a regular file; refused";
    return -1;
  }
  return Descriptor;
}

// The file from its start to its end; FALSE with errno set when a read fails.
bool ReadToEnd(STORE_FILE_CALLS &Calls, int Descriptor, std::vector<uint8_t> &Bytes) {
  uint8_t Chunk[4096];
  for (;;) {
    ssize_t Got = Calls.Read(Descriptor, Chunk, sizeof(Chunk));
    if (Got < 0 && errno == EINTR) {
      continue;
    }
    if (Got < 0) {
      return false;
    }
    if (Got == 0) {
      return true;
    }
    Bytes.insert(Bytes.end(), Chunk, Chunk + Got);
  }
}

// The file's inode flags; nullopt when the file system keeps none (a plain fixture folder
// on tmpfs, for example).
std::optional<int> ReadInodeFlags(STORE_FILE_CALLS &Calls, int Descriptor) {
  int Flags = 0;
  if (Calls.Ioctl(Descriptor, FS_IOC_GETFLAGS, &Flags) != 0) {
    return std::nullopt;
  }
  return Flags;
}

enum class WRITE_OUTCOME : uint8_t { NotOpened, Failed, Written };

WRITE_OUTCOME WriteInOneCall(STORE_FILE_CALLS &Calls, const std::string &Folder,
                             const std::string &Path, const std::vector<uint8_t> &Bytes,
                             std::string &Error) {
  CLOSING_DESCRIPTOR File(Calls, OpenVariableFile(Calls, Folder, Path, O_WRONLY, Error));
  if (File.Get() < 0) {
    return WRITE_OUTCOME::NotOpened;
  }
  ssize_t Written = Calls.Write(File.Get(), Bytes.data(), Bytes.size());
  if (Written < 0) {
    Error = "cannot write " + Path + ": " + WriteCause(true);
    return WRITE_OUTCOME::Failed;
  }
  if (Written != static_cast<ssize_t>(Bytes.size())) {
    Error = "cannot write " + Path + ": the kernel took " + std::to_string(Written) + " of its " +
            std::to_string(Bytes.size()) + " bytes";
    return WRITE_OUTCOME::Failed;
  }
  return WRITE_OUTCOME::Written;
}

// What the variable holds after a failed write, read back anew.
std::string DescribeLeftVariable(STORE_FILE_CALLS &Calls, const std::string &Folder,
                                 const std::string &Path, const std::vector<uint8_t> &Before,
                                 const std::vector<uint8_t> &Bytes) {
  std::string Error;
  CLOSING_DESCRIPTOR File(Calls, OpenVariableFile(Calls, Folder, Path, O_RDONLY, Error));
  std::vector<uint8_t> After;
  if (File.Get() < 0 && errno != ENOENT) {
    return "KRX_SETUP could not be read back (" + Error + ")";
  }
  if (File.Get() >= 0 && !ReadToEnd(Calls, File.Get(), After)) {
    return "KRX_SETUP could not be read back (" + Cause() + ")";
  }
  if (After == Before) {
    return "KRX_SETUP is as it was";
  }
  if (After.empty()) {
    return "KRX_SETUP is gone from the firmware's store (the driver's next start stores its "
           "defaults)";
  }
  if (After == Bytes) {
    return "KRX_SETUP holds the new record";
  }
  return "KRX_SETUP now holds neither the old record nor the new one";
}

}  // namespace

std::string EfivarsSetupPath(const std::string &Folder) {
  std::string Guid = sim::GuidText(KRX_SETUP_VARIABLE_GUID);
  std::transform(Guid.begin(), Guid.end(), Guid.begin(),
                 [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
  return Folder + "/" + sim::ToUtf8(KRX_SETUP_VARIABLE_NAME) + "-" + Guid;
}

std::optional<STORED_SETUP> ReadEfivarsSetup(const std::string &Folder, std::string &Error,
                                             STORE_FILE_CALLS &Calls) {
  std::string Path = EfivarsSetupPath(Folder);
  CLOSING_DESCRIPTOR File(Calls, OpenVariableFile(Calls, Folder, Path, O_RDONLY, Error));
  if (File.Get() < 0) {
    return std::nullopt;
  }
  std::vector<uint8_t> Bytes;
  if (!ReadToEnd(Calls, File.Get(), Bytes)) {
    Error = "cannot read " + Path + ": " + Cause();
    return std::nullopt;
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
                       STORE_FILE_CALLS &Calls) {
  std::string Path = EfivarsSetupPath(Folder);
  if (Data.empty()) {
    Error = "no empty KRX_SETUP is written to " + Path +
            ": efivarfs deletes a variable written with its attribute word alone";
    return false;
  }
  std::vector<uint8_t> Bytes(ATTRIBUTE_BYTES + Data.size());
  std::memcpy(Bytes.data(), &Attributes, ATTRIBUTE_BYTES);
  std::copy(Data.begin(), Data.end(), Bytes.begin() + ATTRIBUTE_BYTES);

  // Read-only: a missing variable is refused here, and an immutable file cannot be opened for
  // writing until its flag is cleared. What it holds now tells, after a failed write, whether
  // the variable is as it was.
  CLOSING_DESCRIPTOR Probe(Calls, OpenVariableFile(Calls, Folder, Path, O_RDONLY, Error));
  if (Probe.Get() < 0) {
    return false;
  }
  std::vector<uint8_t> Before;
  if (!ReadToEnd(Calls, Probe.Get(), Before)) {
    Error = "cannot read " + Path + ": " + Cause();
    return false;
  }
  std::optional<int> Flags = ReadInodeFlags(Calls, Probe.Get());
  bool Immutable = Flags && (*Flags & FS_IMMUTABLE_FL) != 0;
  if (Immutable) {
    int Cleared = *Flags & ~FS_IMMUTABLE_FL;
    if (Calls.Ioctl(Probe.Get(), FS_IOC_SETFLAGS, &Cleared) != 0) {
      Error = "cannot clear the immutable flag of " + Path + ": " + WriteCause(false) +
              "; nothing was written";
      return false;
    }
  }
  WRITE_OUTCOME Outcome = WriteInOneCall(Calls, Folder, Path, Bytes, Error);
  std::string FlagError;
  if (Immutable && Calls.Ioctl(Probe.Get(), FS_IOC_SETFLAGS, &*Flags) != 0) {
    FlagError = "could not set its immutable flag again (" + Cause() + ")";
  }
  if (Outcome == WRITE_OUTCOME::Written) {
    if (!FlagError.empty()) {
      Error = "wrote " + Path + " but " + FlagError;
      return false;
    }
    return true;
  }
  Error += Outcome == WRITE_OUTCOME::NotOpened
               ? "; nothing was written"
               : "; " + DescribeLeftVariable(Calls, Folder, Path, Before, Bytes);
  if (!FlagError.empty()) {
    Error += "; " + FlagError;
  }
  return false;
}

}  // namespace krx
