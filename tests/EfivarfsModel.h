// The Linux kernel's efivarfs over the firmware's variable services, as measured on Debian's
// 6.1 kernel under OVMF, for the calls the settings store makes on an efivarfs folder:
// - a file cannot be seeked: there is no seek call, and a descriptor is no real one, so a
//   pread or lseek past the model fails; reads go on from where the last one stopped;
// - a file's size reads 0 whatever it holds;
// - one write() is one SetVariable of the attribute word it starts with and the data after
//   it: fewer than 4 bytes, attribute bits the kernel does not know, or attributes other than
//   the stored ones give EINVAL; the attribute word alone deletes the variable and its file;
//   APPEND_WRITE appends;
// - the firmware's store has so many free bytes; a write needs its data's worth, and deleting
//   a variable gives none back (that waits for the next boot's reclaim): ENOSPC;
// - existing variables are immutable: opening one for writing gives EPERM until its flag is
//   cleared, and changing the flag needs CAP_LINUX_IMMUTABLE (EPERM);
// - a read-only mount gives EROFS to opening for writing and to changing the flag;
// - O_CREAT makes an empty, immutable file with no variable behind it, which stays when its
//   first write fails.
// A test may also make the kernel misbehave where a store must not trust it: a write() that
// takes only part of its bytes (and stores that part), reads interrupted by a signal (EINTR),
// and a firmware that fails a write after garbling the stored value in place.
// Open flags whose effect on efivarfs was not measured (O_TRUNC, O_APPEND) are refused with
// EINVAL, so that the store comes to depend on none of them. The folder itself is a real one,
// for the store's lock.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tools/StoreFileCalls.h"
#include "uefi/Base.h"

namespace efivarfs_model {

// The attribute bits the kernel passes to the firmware, and the one that appends.
constexpr UINT32 KNOWN_ATTRIBUTES = 0x7F;
constexpr UINT32 APPEND_WRITE = 0x40;
constexpr size_t ATTRIBUTE_BYTES = sizeof(UINT32);
// Above any descriptor a test holds, so that a real call given one fails with EBADF.
constexpr int FIRST_DESCRIPTOR = 100000;

struct VARIABLE_FILE {
  bool Stored = true;  // FALSE: an empty file with no variable behind it
  UINT32 Attributes = 7;
  std::vector<uint8_t> Data;
  bool Immutable = true;
};

class EFIVARFS : public krx::STORE_FILE_CALLS {
 public:
  explicit EFIVARFS(std::string Mounted) : Folder(std::move(Mounted)) {}

  // The file's bytes as a read gives them: the attribute word and the data.
  std::vector<uint8_t> Bytes(const std::string &Name) const {
    const VARIABLE_FILE &File = Files.at(Name);
    if (!File.Stored) {
      return {};
    }
    std::vector<uint8_t> All(ATTRIBUTE_BYTES + File.Data.size());
    std::memcpy(All.data(), &File.Attributes, ATTRIBUTE_BYTES);
    std::copy(File.Data.begin(), File.Data.end(), All.begin() + ATTRIBUTE_BYTES);
    return All;
  }

  int Open(const char *Path, int Flags, mode_t /*Mode*/) override {
    std::string Name = NameOf(Path);
    bool Writing = (Flags & O_ACCMODE) != O_RDONLY;
    if ((Flags & (O_TRUNC | O_APPEND)) != 0) {
      return Fail(EINVAL);
    }
    bool Created = false;
    if (Files.count(Name) == 0) {
      if ((Flags & O_CREAT) == 0) {
        return Fail(ENOENT);
      }
      if (ReadOnly) {
        return Fail(EROFS);
      }
      Files[Name] = VARIABLE_FILE{false, 0, {}, true};
      Created = true;
    }
    if (Writing && ReadOnly) {
      return Fail(EROFS);
    }
    if (Writing && Files[Name].Immutable && !Created) {
      return Fail(EPERM);
    }
    Opened[Next] = OPENED{Name, Writing, 0};
    return Next++;
  }

  ssize_t Read(int Descriptor, void *Bytes, size_t Size) override {
    auto It = Opened.find(Descriptor);
    if (It == Opened.end() || It->second.Writing) {
      return Fail(EBADF);
    }
    if (Files.count(It->second.Name) == 0) {
      return Fail(ENOENT);
    }
    if (InterruptedReads > 0) {
      InterruptedReads--;
      return Fail(EINTR);
    }
    std::vector<uint8_t> All = this->Bytes(It->second.Name);
    size_t Offset = std::min(It->second.Offset, All.size());
    size_t Count = std::min(Size, All.size() - Offset);
    std::memcpy(Bytes, All.data() + Offset, Count);
    It->second.Offset = Offset + Count;
    return static_cast<ssize_t>(Count);
  }

  ssize_t Write(int Descriptor, const void *Bytes, size_t Size) override {
    auto It = Opened.find(Descriptor);
    if (It == Opened.end() || !It->second.Writing) {
      return Fail(EBADF);
    }
    WriteSizes.push_back(Size);
    Size = std::min(Size, TakesAtMost);
    if (Files.count(It->second.Name) == 0) {
      return Fail(ENOENT);
    }
    VARIABLE_FILE &File = Files[It->second.Name];
    UINT32 Attributes = 0;
    if (Size < ATTRIBUTE_BYTES) {
      return Fail(EINVAL);
    }
    std::memcpy(&Attributes, Bytes, ATTRIBUTE_BYTES);
    if ((Attributes & ~KNOWN_ATTRIBUTES) != 0) {
      return Fail(EINVAL);
    }
    if (FirmwareError != 0) {
      if (FirmwareLosesTheVariable) {
        Files.erase(It->second.Name);
      } else if (FirmwareGarbles && !File.Data.empty()) {
        File.Data.back() ^= 0xFF;
      }
      return Fail(FirmwareError);
    }
    const auto *First = static_cast<const uint8_t *>(Bytes) + ATTRIBUTE_BYTES;
    std::vector<uint8_t> Data(First, First + (Size - ATTRIBUTE_BYTES));
    bool Append = (Attributes & APPEND_WRITE) != 0;
    if (File.Stored && (Attributes & ~APPEND_WRITE) != File.Attributes) {
      return Fail(EINVAL);
    }
    if (Data.empty() && !Append) {
      if (!File.Stored) {
        return Fail(ENOENT);
      }
      Files.erase(It->second.Name);
      return static_cast<ssize_t>(Size);
    }
    size_t Needed = Data.size() + (Append ? File.Data.size() : 0);
    if (Needed > FreeBytes) {
      return Fail(ENOSPC);
    }
    FreeBytes -= Needed;
    if (Append) {
      File.Data.insert(File.Data.end(), Data.begin(), Data.end());
    } else {
      File.Data = std::move(Data);
    }
    File.Attributes = Attributes & ~APPEND_WRITE;
    File.Stored = true;
    return static_cast<ssize_t>(Size);
  }

  int Fstat(int Descriptor, struct stat *Info) override {
    if (Opened.count(Descriptor) == 0) {
      return Fail(EBADF);
    }
    *Info = {};
    Info->st_mode = S_IFREG | 0644;
    Info->st_size = 0;
    return 0;
  }

  int Ioctl(int Descriptor, unsigned long Request, int *Argument) override {
    auto It = Opened.find(Descriptor);
    if (It == Opened.end()) {
      return Fail(EBADF);
    }
    auto File = Files.find(It->second.Name);
    if (Request == FS_IOC_GETFLAGS) {
      *Argument = File != Files.end() && File->second.Immutable ? FS_IMMUTABLE_FL : 0;
      return 0;
    }
    if (Request != FS_IOC_SETFLAGS) {
      return Fail(ENOTTY);
    }
    if ((*Argument & ~FS_IMMUTABLE_FL) != 0) {
      return Fail(EOPNOTSUPP);
    }
    if (ReadOnly) {
      return Fail(EROFS);
    }
    if (!MayChangeFlags) {
      return Fail(EPERM);
    }
    bool Immutable = (*Argument & FS_IMMUTABLE_FL) != 0;
    if (Immutable && SettingTheFlagFails) {
      return Fail(EIO);
    }
    if (File != Files.end()) {
      File->second.Immutable = Immutable;
    }
    return 0;
  }

  int Close(int Descriptor) override { return Opened.erase(Descriptor) == 1 ? 0 : Fail(EBADF); }

  // The variables' files by name.
  std::map<std::string, VARIABLE_FILE> Files;
  // The mount and the firmware.
  bool ReadOnly = false;
  bool MayChangeFlags = true;  // the caller has CAP_LINUX_IMMUTABLE
  size_t FreeBytes = size_t{64} * 1024;
  int FirmwareError = 0;  // the firmware's answer to every SetVariable, as the kernel gives it
  bool FirmwareLosesTheVariable = false;  // and the variable is gone with it
  bool FirmwareGarbles = false;  // or the stored value is changed in place, its length kept
  bool SettingTheFlagFails = false;
  size_t TakesAtMost = SIZE_MAX;  // a write() stores and takes no more bytes than this
  int InterruptedReads = 0;       // the next so many read()s fail with EINTR
  // The size of each write() made.
  std::vector<size_t> WriteSizes;

 private:
  struct OPENED {
    std::string Name;
    bool Writing = false;
    size_t Offset = 0;
  };

  static int Fail(int Errno) {
    errno = Errno;
    return -1;
  }

  // The file's name in the folder; empty, which names no file, for any other path.
  std::string NameOf(const std::string &Path) const {
    std::string Prefix = Folder + "/";
    return Path.rfind(Prefix, 0) == 0 ? Path.substr(Prefix.size()) : std::string();
  }

  std::string Folder;
  std::map<int, OPENED> Opened;
  int Next = FIRST_DESCRIPTOR;
};

}  // namespace efivarfs_model
