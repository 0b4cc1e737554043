// The file stores are rewritten whole: a temporary file beside the store's target, made
// durable and renamed over it (sim/HostFile.cpp).
#include "tools/SettingsStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "settings/SetupData.h"
#include "sim/Board.h"
#include "sim/HostFile.h"
#include "sim/Nvram.h"
#include "tools/OvmfVarStore.h"

namespace krx {

namespace {

constexpr std::u16string_view SETUP_NAME = KRX_SETUP_VARIABLE_NAME;

// The variables the driver's store keeps the record in.
struct SETTINGS_VARIABLE {
  std::u16string_view Name;
  const EFI_GUID *Guid;
};
// The variable-set reads and writes of both file stores loop over this table, so a row added here
// is carried by them. The efivarfs paths do not use it: they handle KRX_SETUP alone.
constexpr SETTINGS_VARIABLE SETTINGS_VARIABLES[] = {
    {KRX_SETUP_VARIABLE_NAME, &KRX_SETUP_VARIABLE_GUID},
    {KRX_SETUP_BACKUP_VARIABLE_NAME, &KRX_SETUP_BACKUP_VARIABLE_GUID},
};

// Compares attributes and bytes, not names. With a null on either side the pointers themselves are
// compared, so two absent variables are the same and an absent one differs from a present one.
bool SameVariable(const sim::VARIABLE *A, const sim::VARIABLE *B) {
  if (A == nullptr || B == nullptr) {
    return A == B;
  }
  return A->Attributes == B->Attributes && A->Data == B->Data;
}

// Loads and parses the whole image. A parse error gets the path put before it here; an error from
// reading the file is passed on as it came.
std::optional<OVMF_VARIABLE_STORE> ReadOvmfStore(const std::string &Path, std::string &Error) {
  std::optional<std::vector<uint8_t>> Image = sim::ReadHostFile(Path, Error);
  if (!Image) {
    return std::nullopt;
  }
  std::optional<OVMF_VARIABLE_STORE> Store = ParseOvmfVariableStore(std::move(*Image), Error);
  if (!Store) {
    Error = Path + ": " + Error;
  }
  return Store;
}

// Looks for KRX_SETUP only: a store that holds the record just in its backup is an error here,
// while ReadOvmfVariables returns that backup.
std::optional<STORED_SETUP> ReadOvmfSetup(const std::string &Path, std::string &Error) {
  std::optional<OVMF_VARIABLE_STORE> Store = ReadOvmfStore(Path, Error);
  if (!Store) {
    return std::nullopt;
  }
  const OVMF_VARIABLE_RECORD *Record =
      FindOvmfVariable(*Store, SETUP_NAME, KRX_SETUP_VARIABLE_GUID);
  if (Record == nullptr) {
    Error = "the OVMF variable store " + Path + " holds no KRX_SETUP";
    return std::nullopt;
  }
  return STORED_SETUP{Record->Attributes, OvmfVariableData(*Store, *Record)};
}

// QEMU's image locks: a process using the file holds open-file-description read locks on
// byte 100 + P for each permission P it takes and on byte 200 + P for each it does not share
// (P 1 is writing). A machine running on the store would go on writing the file that this
// write replaces, so its later variables, or this change, would be lost. A write here holds
// only the byte that refuses other writers, so a lock on the taken bytes is a machine's.
constexpr off_t QEMU_TAKEN_BYTES = 100;
constexpr off_t QEMU_UNSHARED_BYTES = 200;
// 200 + 1 = 201, the byte by which a holder says it does not share writing.
constexpr off_t QEMU_UNSHARED_WRITE_BYTE = QEMU_UNSHARED_BYTES + 1;

// TRUE when another open file description holds a lock on Length bytes from Start.
bool LockedByOthers(int Descriptor, off_t Start, off_t Length) {
  // Zeroed because the open-file-description lock commands require l_pid to be 0. The write type
  // matters as well: a read-lock probe would not conflict with the read locks this looks for.
  struct flock Probe {};
  Probe.l_type = F_WRLCK;
  Probe.l_whence = SEEK_SET;
  Probe.l_start = Start;
  Probe.l_len = Length;
  // The call overwrites Probe with a conflicting lock, or sets l_type to F_UNLCK when there is
  // none. A failed call counts as locked, so the write is refused when the state cannot be
  // learned. Locks taken through this same Descriptor do not conflict and are not reported.
  return fcntl(Descriptor, F_OFD_GETLK, &Probe) != 0 || Probe.l_type != F_UNLCK;
}

// FALSE with Error set when a machine or another writer holds the store file open; else the
// file is held against a machine starting on it until Descriptor is closed.
bool HoldAgainstMachines(int Descriptor, const std::string &Path, std::string &Error) {
  // Covers bytes 100 to 199. This probe comes first so that a running machine gets its own
  // message: another krx holds only byte 201 and passes here, to be caught by the second probe.
  if (LockedByOthers(Descriptor, QEMU_TAKEN_BYTES, QEMU_UNSHARED_BYTES - QEMU_TAKEN_BYTES)) {
    Error = Path + " is in use by a running machine (QEMU's image lock is held); stop it first";
    return false;
  }
  struct flock Hold {};
  // A read lock is enough to be seen by QEMU's check and can be taken on a descriptor opened
  // read-only, as WriteOvmfImage opens it.
  Hold.l_type = F_RDLCK;
  Hold.l_whence = SEEK_SET;
  Hold.l_start = QEMU_UNSHARED_WRITE_BYTE;
  Hold.l_len = 1;
  // Bytes 200 to 299 are probed before the hold is set, because read locks do not conflict with
  // each other: F_OFD_SETLK alone would succeed beside another writer's read lock on byte 201.
  if (LockedByOthers(Descriptor, QEMU_UNSHARED_BYTES, QEMU_TAKEN_BYTES) ||
      fcntl(Descriptor, F_OFD_SETLK, &Hold) != 0) {
    Error = Path +
            " is being written by another program (another krx, or a tool that takes QEMU's "
            "image lock against writers); try again when it ends";
    return false;
  }
  return true;
}

// Writes the updated store over the file, unless a machine holds it.
bool WriteOvmfImage(const std::string &Path, const OVMF_VARIABLE_STORE &Store, std::string &Error,
                    sim::HOST_FILE_CALLS &Calls) {
  int Descriptor = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Descriptor < 0) {
    Error = "cannot read " + Path + ": " + std::strerror(errno);
    return false;
  }
  // A view of the image's bytes, not a copy, so Store has to stay unchanged until the write
  // returns.
  std::string_view Bytes(reinterpret_cast<const char *>(Store.Image.data()), Store.Image.size());
  // The replacement runs only when the hold succeeded; otherwise the file is left as it was and
  // Error says who has it.
  bool Written = HoldAgainstMachines(Descriptor, Path, Error) &&
                 sim::WriteHostFileReplacing(Path, Bytes, Error, Calls);
  // Closing releases the hold, so it comes after the replacement has finished, on success and
  // failure alike.
  close(Descriptor);
  return Written;
}

// Reads the file afresh, changes KRX_SETUP in the image and writes the image back, so the other
// variables come from the file as it is now. The chain stops at the first failure, before the file
// is touched.
bool WriteOvmfSetup(const std::string &Path, const std::vector<uint8_t> &Data, std::string &Error,
                    sim::HOST_FILE_CALLS &Calls) {
  std::optional<OVMF_VARIABLE_STORE> Store = ReadOvmfStore(Path, Error);
  return Store &&
         UpdateOvmfVariable(*Store, SETUP_NAME, KRX_SETUP_VARIABLE_GUID,
                            KRX_SETUP_VARIABLE_ATTRIBUTES, Data, Error) &&
         WriteOvmfImage(Path, *Store, Error, Calls);
}

// An absent variable is left out rather than reported, so a store with neither yields an empty set
// and not an error. Callers tell the two apart by nullopt.
std::optional<sim::VARIABLE_STORE> ReadOvmfVariables(const std::string &Path, std::string &Error) {
  std::optional<OVMF_VARIABLE_STORE> Store = ReadOvmfStore(Path, Error);
  if (!Store) {
    return std::nullopt;
  }
  sim::VARIABLE_STORE Variables;
  for (const SETTINGS_VARIABLE &V : SETTINGS_VARIABLES) {
    if (const OVMF_VARIABLE_RECORD *Record = FindOvmfVariable(*Store, V.Name, *V.Guid)) {
      Variables.Put(
          {std::u16string(V.Name), *V.Guid, Record->Attributes, OvmfVariableData(*Store, *Record)});
    }
  }
  return Variables;
}

// Applies the difference between Before and After to a fresh read of the file. Before should be
// what ReadSettingsVariables gave for this store, since a variable equal in both is skipped
// whatever the file holds by now.
bool WriteOvmfVariables(const std::string &Path, const sim::VARIABLE_STORE &Before,
                        const sim::VARIABLE_STORE &After, std::string &Error,
                        sim::HOST_FILE_CALLS &Calls) {
  std::optional<OVMF_VARIABLE_STORE> Store = ReadOvmfStore(Path, Error);
  if (!Store) {
    return false;
  }
  for (const SETTINGS_VARIABLE &V : SETTINGS_VARIABLES) {
    const sim::VARIABLE *New = After.Find(V.Name, *V.Guid);
    if (SameVariable(Before.Find(V.Name, *V.Guid), New)) {
      continue;
    }
    // Present in Before and absent in After means the driver deleted it. For example, a backup
    // that the driver dropped after restoring KRX_SETUP is removed here, while KRX_SETUP takes the
    // update branch.
    if (New == nullptr) {
      DeleteOvmfVariable(*Store, V.Name, *V.Guid);
    } else if (!UpdateOvmfVariable(*Store, V.Name, *V.Guid, New->Attributes, New->Data, Error)) {
      // Only the image in memory has changed so far, so giving up halfway leaves the file with
      // none of the changes.
      return false;
    }
  }
  return WriteOvmfImage(Path, *Store, Error, Calls);
}

// Turns both ways of failing into nullopt with Error set: an empty result means the file does not
// exist, and a BOARD_ERROR carries its own message. Other exceptions pass through.
std::optional<sim::VARIABLE_STORE> ReadNvram(const std::string &Path, std::string &Error) {
  try {
    std::optional<sim::VARIABLE_STORE> Store = sim::LoadNvramFile(Path);
    if (!Store) {
      Error = "the variable file " + Path + " does not exist";
    }
    return Store;
  } catch (const sim::BOARD_ERROR &E) {
    Error = E.what();
    return std::nullopt;
  }
}

std::optional<STORED_SETUP> ReadNvramSetup(const std::string &Path, std::string &Error) {
  std::optional<sim::VARIABLE_STORE> Store = ReadNvram(Path, Error);
  if (!Store) {
    return std::nullopt;
  }
  const sim::VARIABLE *Setup = Store->Find(SETUP_NAME, KRX_SETUP_VARIABLE_GUID);
  if (Setup == nullptr) {
    Error = "the variable file " + Path + " holds no KRX_SETUP";
    return std::nullopt;
  }
  return STORED_SETUP{Setup->Attributes, Setup->Data};
}

// The file must already exist, since ReadNvram fails without it. KRX_SETUP is put with the
// standard attributes, not those it was stored with.
bool WriteNvramSetup(const std::string &Path, const std::vector<uint8_t> &Data, std::string &Error,
                     sim::HOST_FILE_CALLS &Calls) {
  std::optional<sim::VARIABLE_STORE> Store = ReadNvram(Path, Error);
  if (!Store) {
    return false;
  }
  Store->Put(
      {std::u16string(SETUP_NAME), KRX_SETUP_VARIABLE_GUID, KRX_SETUP_VARIABLE_ATTRIBUTES, Data});
  return sim::WriteHostFileReplacing(Path, sim::NvramFileText(*Store), Error, Calls);
}

// Narrows the file to the settings variables, so that the driver's store code sees no others;
// WriteNvramVariables puts them back among the rest.
std::optional<sim::VARIABLE_STORE> ReadNvramVariables(const std::string &Path, std::string &Error) {
  std::optional<sim::VARIABLE_STORE> Store = ReadNvram(Path, Error);
  if (!Store) {
    return std::nullopt;
  }
  sim::VARIABLE_STORE Variables;
  for (const SETTINGS_VARIABLE &V : SETTINGS_VARIABLES) {
    if (const sim::VARIABLE *Found = Store->Find(V.Name, *V.Guid)) {
      Variables.Put(*Found);
    }
  }
  return Variables;
}

// Needs no Before: each settings variable is set from After, or erased when After lacks it, and
// the file's other variables are kept from the fresh read. After must therefore be the full
// settings set, because leaving out the backup deletes it.
bool WriteNvramVariables(const std::string &Path, const sim::VARIABLE_STORE &After,
                         std::string &Error, sim::HOST_FILE_CALLS &Calls) {
  std::optional<sim::VARIABLE_STORE> Store = ReadNvram(Path, Error);
  if (!Store) {
    return false;
  }
  for (const SETTINGS_VARIABLE &V : SETTINGS_VARIABLES) {
    if (const sim::VARIABLE *New = After.Find(V.Name, *V.Guid)) {
      Store->Put(*New);
    } else {
      Store->Erase(V.Name, *V.Guid);
    }
  }
  return sim::WriteHostFileReplacing(Path, sim::NvramFileText(*Store), Error, Calls);
}

// Efivarfs rewrites a variable in place with one SetVariable, and cannot create the backup,
// which has no runtime access: it takes the record rewritten where KRX_SETUP is stored with
// attributes 7, and nothing else.
bool WriteEfivarsVariables(const std::string &Folder, const sim::VARIABLE_STORE &Before,
                           const sim::VARIABLE_STORE &After, std::string &Error,
                           STORE_FILE_CALLS &Calls) {
  const sim::VARIABLE *Old = Before.Find(SETUP_NAME, KRX_SETUP_VARIABLE_GUID);
  const sim::VARIABLE *New = After.Find(SETUP_NAME, KRX_SETUP_VARIABLE_GUID);
  // The equal counts catch a backup that appeared or went. ReadSettingsVariables gives one
  // variable for efivarfs, so an After with KRX_SETUP and a backup counts 2 against 1 and is
  // refused before anything is written.
  const bool InPlace =
      Old != nullptr && New != nullptr && Old->Attributes == KRX_SETUP_VARIABLE_ATTRIBUTES &&
      New->Attributes == KRX_SETUP_VARIABLE_ATTRIBUTES && After.All().size() == Before.All().size();
  if (!InPlace) {
    Error = "KRX_SETUP in the efivarfs folder " + Folder + " is stored with attributes " +
            std::to_string(Old == nullptr ? 0 : Old->Attributes) +
            ": the driver replaces it through a backup the running system cannot write; "
            "change it in the setup page, or boot once so that the start stores it with " +
            std::to_string(KRX_SETUP_VARIABLE_ATTRIBUTES);
    return false;
  }
  return WriteEfivarsSetup(Folder, New->Attributes, New->Data, Error, Calls);
}

// The folder whose flock holds the store.
std::optional<std::string> LockedFolder(const SETTINGS_STORE &Store, std::string &Error) {
  if (Store.Kind == SETTINGS_STORE_KIND::Efivars) {
    return Store.Path;
  }
  std::optional<std::string> Target = sim::ResolveHostFile(Store.Path, Error);
  if (!Target) {
    return std::nullopt;
  }
  std::filesystem::path Folder = std::filesystem::path(*Target).parent_path();
  // A target without a folder part, such as "vars.fd", has an empty parent path, which open would
  // reject; "." names the same place.
  return Folder.empty() ? std::string(".") : Folder.string();
}

}  // namespace

// Closing the descriptor releases the flock; a negative one means that this object holds nothing.
SETTINGS_STORE_LOCK::~SETTINGS_STORE_LOCK() {
  if (Descriptor >= 0) {
    close(Descriptor);
  }
}

// The reads and writes below do not call this, so a caller that changes settings takes the lock
// before its read and keeps it until its write is done. Otherwise another krx could change the
// store in between.
std::optional<SETTINGS_STORE_LOCK> LockSettingsStore(const SETTINGS_STORE &Store,
                                                     std::string &Error) {
  std::optional<std::string> Folder = LockedFolder(Store, Error);
  if (!Folder) {
    return std::nullopt;
  }
  int Descriptor = open(Folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Descriptor < 0) {
    Error = "cannot open the folder " + *Folder + " to lock the store: " + std::strerror(errno);
    return std::nullopt;
  }
  // Takes ownership before the lock is tried, so the error return below closes the descriptor too.
  SETTINGS_STORE_LOCK Held(Descriptor);
  int Status;
  // Waits for as long as another process holds the lock; a signal that interrupts the wait only
  // starts it again.
  do {
    Status = flock(Descriptor, LOCK_EX);
  } while (Status != 0 && errno == EINTR);
  if (Status != 0) {
    Error = "cannot lock the folder " + *Folder + ": " + std::strerror(errno);
    return std::nullopt;
  }
  return Held;
}

std::string DescribeStore(const SETTINGS_STORE &Store) {
  switch (Store.Kind) {
    case SETTINGS_STORE_KIND::Efivars:
      return "efivarfs folder " + Store.Path;
    case SETTINGS_STORE_KIND::OvmfVars:
      return "OVMF variable store " + Store.Path;
    case SETTINGS_STORE_KIND::Nvram:
      return "variable file " + Store.Path;
  }
  return Store.Path;
}

// Gives KRX_SETUP alone, without regard to a backup; ReadSettingsVariables is the form that lets
// the driver's code choose between them.
std::optional<STORED_SETUP> ReadSetupVariable(const SETTINGS_STORE &Store, std::string &Error,
                                              STORE_FILE_CALLS &Calls) {
  switch (Store.Kind) {
    case SETTINGS_STORE_KIND::Efivars:
      return ReadEfivarsSetup(Store.Path, Error, Calls);
    case SETTINGS_STORE_KIND::OvmfVars:
      return ReadOvmfSetup(Store.Path, Error);
    case SETTINGS_STORE_KIND::Nvram:
      return ReadNvramSetup(Store.Path, Error);
  }
  return std::nullopt;
}

// Replaces KRX_SETUP directly, without the driver's save steps. In the file stores a backup stays
// as it is.
bool WriteSetupVariable(const SETTINGS_STORE &Store, const std::vector<uint8_t> &Data,
                        std::string &Error, STORE_FILE_CALLS &Calls) {
  switch (Store.Kind) {
    case SETTINGS_STORE_KIND::Efivars:
      return WriteEfivarsSetup(Store.Path, KRX_SETUP_VARIABLE_ATTRIBUTES, Data, Error, Calls);
    case SETTINGS_STORE_KIND::OvmfVars:
      return WriteOvmfSetup(Store.Path, Data, Error, Calls);
    case SETTINGS_STORE_KIND::Nvram:
      return WriteNvramSetup(Store.Path, Data, Error, Calls);
  }
  return false;
}

std::optional<sim::VARIABLE_STORE> ReadSettingsVariables(const SETTINGS_STORE &Store,
                                                         std::string &Error,
                                                         STORE_FILE_CALLS &Calls) {
  switch (Store.Kind) {
    case SETTINGS_STORE_KIND::Efivars: {
      // Here a failed read of KRX_SETUP fails the whole call, while the file stores below just
      // leave out a variable they lack.
      std::optional<STORED_SETUP> Setup = ReadEfivarsSetup(Store.Path, Error, Calls);
      if (!Setup) {
        return std::nullopt;
      }
      sim::VARIABLE_STORE Variables;
      Variables.Put({std::u16string(SETUP_NAME), KRX_SETUP_VARIABLE_GUID, Setup->Attributes,
                     std::move(Setup->Data)});
      return Variables;
    }
    case SETTINGS_STORE_KIND::OvmfVars:
      return ReadOvmfVariables(Store.Path, Error);
    case SETTINGS_STORE_KIND::Nvram:
      return ReadNvramVariables(Store.Path, Error);
  }
  return std::nullopt;
}

// Before and After are the set as read and as the driver left it. The variable file ignores
// Before; the OVMF store uses it to find what changed, and efivarfs to decide whether the change
// can be made in place.
bool WriteSettingsVariables(const SETTINGS_STORE &Store, const sim::VARIABLE_STORE &Before,
                            const sim::VARIABLE_STORE &After, std::string &Error,
                            STORE_FILE_CALLS &Calls) {
  switch (Store.Kind) {
    case SETTINGS_STORE_KIND::Efivars:
      return WriteEfivarsVariables(Store.Path, Before, After, Error, Calls);
    case SETTINGS_STORE_KIND::OvmfVars:
      return WriteOvmfVariables(Store.Path, Before, After, Error, Calls);
    case SETTINGS_STORE_KIND::Nvram:
      return WriteNvramVariables(Store.Path, After, Error, Calls);
  }
  return false;
}

}  // namespace krx
