// An OVMF variable store file (the non-volatile volume QEMU keeps per machine) read and
// updated in its own format: the firmware volume header with its checksum, the authenticated
// variable store at the start of the volume's data, and its variable records. An update
// leaves every byte outside the variable store as it was, the fault-tolerant-write blocks
// behind it among them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uefi/VariableStore.h"

namespace krx {

// One record of the store, as found. A header whose state, attributes or sizes were never
// programmed (a power cut while the firmware wrote it) is a bare header: the firmware steps
// over its fixed size only and appends after it, and so does this walk.
struct OVMF_VARIABLE_RECORD {
  size_t Offset = 0;  // of its header in the file
  size_t End = 0;     // where the next record may start (4-byte aligned)
  UINT8 State = 0;
  bool Bare = false;
  UINT32 Attributes = 0;
  std::u16string Name;  // every code unit of NameSize, the terminator among them
  EFI_GUID Guid{};
  size_t DataOffset = 0;
  UINT32 DataSize = 0;
};

struct OVMF_VARIABLE_STORE {
  std::vector<uint8_t> Image;  // the whole file
  size_t RecordsBegin = 0;     // after the store header
  size_t StoreEnd = 0;         // the end of the store's Size
  size_t FreeBegin = 0;        // after the last record
  std::vector<OVMF_VARIABLE_RECORD> Records;
};

// The store in a file image; nullopt with Error set to one line when the image is no valid
// firmware volume with an authenticated, formatted and healthy variable store, or when the
// walk over its records cannot reach the free space whole: a record that reaches past the
// store, a name of odd size, or programmed bytes after the last record (a damaged header,
// behind which the records cannot be found).
std::optional<OVMF_VARIABLE_STORE> ParseOvmfVariableStore(std::vector<uint8_t> Image,
                                                          std::string &Error);

// The copy of a variable the firmware would read: the one in state VAR_ADDED, else one whose
// update was interrupted (VAR_IN_DELETED_TRANSITION); nullptr when there is none. Names are
// equal only when the whole stored name is Name and its terminator.
const OVMF_VARIABLE_RECORD *FindOvmfVariable(const OVMF_VARIABLE_STORE &Store,
                                             std::u16string_view Name, const EFI_GUID &Guid);

// The data of a record.
std::vector<uint8_t> OvmfVariableData(const OVMF_VARIABLE_STORE &Store,
                                      const OVMF_VARIABLE_RECORD &Record);

// Writes a variable the way the firmware does: the new copy goes into the free space after
// the last record and the old copy is then marked deleted. When the free space is too small
// the store is first compacted as the firmware's reclaim does it (the live records in their
// order, the old copy left out, the rest erased to 0xFF; bare headers and unfinished records
// are no variables and go). FALSE with Error set, and the image unchanged, when even the
// compacted store has no room.
bool UpdateOvmfVariable(OVMF_VARIABLE_STORE &Store, std::u16string_view Name, const EFI_GUID &Guid,
                        UINT32 Attributes, const std::vector<uint8_t> &Data, std::string &Error);

// Retires every copy of a variable the firmware could take for the live one, as the
// firmware's delete does; a store without the variable is left as it was.
void DeleteOvmfVariable(OVMF_VARIABLE_STORE &Store, std::u16string_view Name, const EFI_GUID &Guid);

}  // namespace krx
