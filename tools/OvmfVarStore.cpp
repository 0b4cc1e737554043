#include "tools/OvmfVarStore.h"

#include <algorithm>
#include <cstring>

namespace krx {

namespace {

// Erased flash reads as ones in a volume with this attribute (EFI_FVB2_ERASE_POLARITY).
constexpr UINT32 ERASE_POLARITY = 0x00000800;
constexpr uint8_t ERASED = 0xFF;

template <typename T>
T ReadAt(const std::vector<uint8_t> &Image, size_t Offset) {
  T Value;
  std::memcpy(&Value, Image.data() + Offset, sizeof(T));
  return Value;
}

size_t AlignRecord(size_t Offset) {
  return (Offset + VARIABLE_HEADER_ALIGNMENT - 1) & ~(VARIABLE_HEADER_ALIGNMENT - 1);
}

bool HeaderChecksumHolds(const std::vector<uint8_t> &Image, size_t Length) {
  UINT16 Sum = 0;
  for (size_t I = 0; I + 1 < Length; I += 2) {
    Sum = static_cast<UINT16>(Sum + (Image[I] | (Image[I + 1] << 8)));
  }
  return Sum == 0;
}

// The volume header and the store header; the offsets of the store's records and end.
bool ParseHeaders(OVMF_VARIABLE_STORE &Store, std::string &Error) {
  const std::vector<uint8_t> &Image = Store.Image;
  if (Image.size() < sizeof(EFI_FIRMWARE_VOLUME_HEADER)) {
    Error = "too short for a firmware volume header";
    return false;
  }
  auto Volume = ReadAt<EFI_FIRMWARE_VOLUME_HEADER>(Image, 0);
  if (Volume.Signature != EFI_FVH_SIGNATURE || Volume.Revision != EFI_FVH_REVISION) {
    Error = "no firmware volume header (signature _FVH, revision 2) at offset 0";
    return false;
  }
  if (!GuidEquals(Volume.FileSystemGuid, EFI_SYSTEM_NV_DATA_FV_GUID)) {
    Error = "the firmware volume is not a non-volatile variable volume";
    return false;
  }
  if (Volume.FvLength > Image.size() || Volume.HeaderLength < sizeof(EFI_FIRMWARE_VOLUME_HEADER) ||
      Volume.HeaderLength % 2 != 0 || Volume.HeaderLength >= Volume.FvLength) {
    Error = "the firmware volume's lengths do not fit the file";
    return false;
  }
  if (!HeaderChecksumHolds(Image, Volume.HeaderLength)) {
    Error = "the firmware volume header checksum does not hold";
    return false;
  }
  if ((Volume.Attributes & ERASE_POLARITY) == 0) {
    Error = "the firmware volume erases to zeros, not to 0xFF";
    return false;
  }
  size_t StoreBegin = Volume.HeaderLength;
  if (StoreBegin + sizeof(VARIABLE_STORE_HEADER) > Volume.FvLength) {
    Error = "no room for a variable store header after the volume header";
    return false;
  }
  auto Header = ReadAt<VARIABLE_STORE_HEADER>(Image, StoreBegin);
  if (!GuidEquals(Header.Signature, EFI_AUTHENTICATED_VARIABLE_GUID)) {
    Error = "the variable store is not an authenticated variable store";
    return false;
  }
  if (Header.Format != VARIABLE_STORE_FORMATTED || Header.State != VARIABLE_STORE_HEALTHY) {
    Error = "the variable store is not formatted and healthy";
    return false;
  }
  if (Header.Size < sizeof(VARIABLE_STORE_HEADER) || Header.Size > Volume.FvLength - StoreBegin) {
    Error = "the variable store's size does not fit the firmware volume";
    return false;
  }
  Store.RecordsBegin = StoreBegin + sizeof(VARIABLE_STORE_HEADER);
  Store.StoreEnd = StoreBegin + Header.Size;
  return true;
}

// The firmware sizes a header by its fields only once they are all programmed: a state still
// erased, or attributes or a size still all ones, make it a bare header of fixed size.
bool IsBareHeader(const AUTHENTICATED_VARIABLE_HEADER &Header) {
  constexpr UINT32 UNWRITTEN = 0xFFFFFFFF;
  return Header.State == ERASED || Header.Attributes == UNWRITTEN || Header.NameSize == UNWRITTEN ||
         Header.DataSize == UNWRITTEN;
}

bool Erased(const std::vector<uint8_t> &Image, size_t Begin, size_t End) {
  return std::all_of(Image.begin() + static_cast<std::ptrdiff_t>(Begin),
                     Image.begin() + static_cast<std::ptrdiff_t>(End),
                     [](uint8_t Byte) { return Byte == ERASED; });
}

std::string At(size_t Offset) {
  return "the variable record at offset " + std::to_string(Offset);
}

// The record whose header is at Offset; FALSE with Error set when its sizes cannot be a
// record of this store.
bool ParseRecord(const std::vector<uint8_t> &Image, size_t Offset, size_t StoreEnd,
                 OVMF_VARIABLE_RECORD &Record, std::string &Error) {
  auto Header = ReadAt<AUTHENTICATED_VARIABLE_HEADER>(Image, Offset);
  size_t NameOffset = Offset + sizeof(AUTHENTICATED_VARIABLE_HEADER);
  Record.Offset = Offset;
  Record.State = Header.State;
  Record.Attributes = Header.Attributes;
  Record.Guid = Header.VendorGuid;
  if (IsBareHeader(Header)) {
    Record.Bare = true;
    Record.DataOffset = NameOffset;
    Record.End = AlignRecord(NameOffset);
    return true;
  }
  size_t Room = StoreEnd - NameOffset;
  if (Header.NameSize > Room || Header.DataSize > Room - Header.NameSize) {
    Error = At(Offset) + " reaches past the variable store";
    return false;
  }
  if (Header.NameSize % 2 != 0) {
    Error = At(Offset) + " has a name of odd size " + std::to_string(Header.NameSize);
    return false;
  }
  for (size_t I = 0; I < Header.NameSize; I += 2) {
    Record.Name.push_back(
        static_cast<char16_t>(Image[NameOffset + I] | (Image[NameOffset + I + 1] << 8)));
  }
  Record.DataOffset = NameOffset + Header.NameSize;
  Record.DataSize = Header.DataSize;
  Record.End = AlignRecord(Record.DataOffset + Header.DataSize);
  return true;
}

// The records up to the first place without a record header, which is where the free space
// begins: every byte from there to the store's end must be erased, or the walk stopped at a
// damaged header with records behind it that a rewrite would lose.
bool ParseRecords(OVMF_VARIABLE_STORE &Store, std::string &Error) {
  const std::vector<uint8_t> &Image = Store.Image;
  size_t Offset = AlignRecord(Store.RecordsBegin);
  while (Offset + sizeof(AUTHENTICATED_VARIABLE_HEADER) <= Store.StoreEnd &&
         ReadAt<UINT16>(Image, Offset) == VARIABLE_DATA) {
    OVMF_VARIABLE_RECORD Record;
    if (!ParseRecord(Image, Offset, Store.StoreEnd, Record, Error)) {
      return false;
    }
    Store.Records.push_back(Record);
    Offset = Record.End;
  }
  Store.FreeBegin = std::min(Offset, Store.StoreEnd);
  if (!Erased(Image, Store.FreeBegin, Store.StoreEnd)) {
    Error = "the variable store holds programmed bytes in its free space after offset " +
            std::to_string(Store.FreeBegin) +
            " (a damaged record header?); its records cannot all be found";
    return false;
  }
  return true;
}

bool IsNamed(const OVMF_VARIABLE_RECORD &Record, std::u16string_view WholeName,
             const EFI_GUID &Guid) {
  return !Record.Bare && Record.Name == WholeName && GuidEquals(Record.Guid, Guid);
}

// The live copy among the records named WholeName (terminator included).
const OVMF_VARIABLE_RECORD *FindLive(const OVMF_VARIABLE_STORE &Store,
                                     std::u16string_view WholeName, const EFI_GUID &Guid) {
  const OVMF_VARIABLE_RECORD *InTransition = nullptr;
  for (const OVMF_VARIABLE_RECORD &Record : Store.Records) {
    if (!IsNamed(Record, WholeName, Guid)) {
      continue;
    }
    if (Record.State == VAR_ADDED) {
      return &Record;
    }
    if (Record.State == (VAR_ADDED & VAR_IN_DELETED_TRANSITION) && InTransition == nullptr) {
      InTransition = &Record;
    }
  }
  return InTransition;
}

std::u16string WholeName(std::u16string_view Name) {
  std::u16string Whole(Name);
  Whole.push_back(u'\0');
  return Whole;
}

// The records a reclaim keeps: every live copy but the one of the variable being written.
std::vector<const OVMF_VARIABLE_RECORD *> KeptRecords(const OVMF_VARIABLE_STORE &Store,
                                                      std::u16string_view Name,
                                                      const EFI_GUID &Guid) {
  std::vector<const OVMF_VARIABLE_RECORD *> Kept;
  for (const OVMF_VARIABLE_RECORD &Record : Store.Records) {
    if (Record.Bare || IsNamed(Record, WholeName(Name), Guid)) {
      continue;
    }
    if (FindLive(Store, Record.Name, Record.Guid) == &Record) {
      Kept.push_back(&Record);
    }
  }
  return Kept;
}

std::vector<uint8_t> EncodeRecord(std::u16string_view Name, const EFI_GUID &Guid, UINT32 Attributes,
                                  const std::vector<uint8_t> &Data) {
  AUTHENTICATED_VARIABLE_HEADER Header{};
  Header.StartId = VARIABLE_DATA;
  Header.State = VAR_ADDED;
  Header.Attributes = Attributes;
  Header.NameSize = static_cast<UINT32>((Name.size() + 1) * sizeof(char16_t));
  Header.DataSize = static_cast<UINT32>(Data.size());
  Header.VendorGuid = Guid;
  std::vector<uint8_t> Bytes(sizeof(Header));
  std::memcpy(Bytes.data(), &Header, sizeof(Header));
  for (char16_t Unit : Name) {
    Bytes.push_back(static_cast<uint8_t>(Unit & 0xFF));
    Bytes.push_back(static_cast<uint8_t>(Unit >> 8));
  }
  Bytes.insert(Bytes.end(), 2, 0);
  Bytes.insert(Bytes.end(), Data.begin(), Data.end());
  // The alignment gap is never programmed: it stays erased.
  Bytes.resize(AlignRecord(Bytes.size()), ERASED);
  return Bytes;
}

// The store rewritten with the kept records, in order, and the new record after them.
std::optional<std::vector<uint8_t>> CompactedImage(const OVMF_VARIABLE_STORE &Store,
                                                   const std::vector<uint8_t> &NewRecord,
                                                   std::u16string_view Name, const EFI_GUID &Guid) {
  std::vector<uint8_t> Area;
  for (const OVMF_VARIABLE_RECORD *Record : KeptRecords(Store, Name, Guid)) {
    size_t Begin = Area.size();
    Area.insert(Area.end(), Store.Image.begin() + static_cast<std::ptrdiff_t>(Record->Offset),
                Store.Image.begin() + static_cast<std::ptrdiff_t>(Record->End));
    // A copy whose update was interrupted becomes the variable's only copy again.
    Area[Begin + offsetof(AUTHENTICATED_VARIABLE_HEADER, State)] = VAR_ADDED;
  }
  Area.insert(Area.end(), NewRecord.begin(), NewRecord.end());
  size_t Begin = AlignRecord(Store.RecordsBegin);
  if (Area.size() > Store.StoreEnd - Begin) {
    return std::nullopt;
  }
  std::vector<uint8_t> Image = Store.Image;
  std::fill(Image.begin() + static_cast<std::ptrdiff_t>(Begin),
            Image.begin() + static_cast<std::ptrdiff_t>(Store.StoreEnd), ERASED);
  std::copy(Area.begin(), Area.end(), Image.begin() + static_cast<std::ptrdiff_t>(Begin));
  return Image;
}

// Marks deleted, in Image, every copy of the variable in Store that could be the live one.
void RetireCopies(const OVMF_VARIABLE_STORE &Store, std::vector<uint8_t> &Image,
                  std::u16string_view Name, const EFI_GUID &Guid) {
  for (const OVMF_VARIABLE_RECORD &Old : Store.Records) {
    if (IsNamed(Old, WholeName(Name), Guid) &&
        (Old.State == VAR_ADDED || Old.State == (VAR_ADDED & VAR_IN_DELETED_TRANSITION))) {
      Image[Old.Offset + offsetof(AUTHENTICATED_VARIABLE_HEADER, State)] &=
          VAR_IN_DELETED_TRANSITION & VAR_DELETED;
    }
  }
}

}  // namespace

std::optional<OVMF_VARIABLE_STORE> ParseOvmfVariableStore(std::vector<uint8_t> Image,
                                                          std::string &Error) {
  OVMF_VARIABLE_STORE Store;
  Store.Image = std::move(Image);
  if (!ParseHeaders(Store, Error) || !ParseRecords(Store, Error)) {
    return std::nullopt;
  }
  return Store;
}

const OVMF_VARIABLE_RECORD *FindOvmfVariable(const OVMF_VARIABLE_STORE &Store,
                                             std::u16string_view Name, const EFI_GUID &Guid) {
  return FindLive(Store, WholeName(Name), Guid);
}

std::vector<uint8_t> OvmfVariableData(const OVMF_VARIABLE_STORE &Store,
                                      const OVMF_VARIABLE_RECORD &Record) {
  auto Begin = Store.Image.begin() + static_cast<std::ptrdiff_t>(Record.DataOffset);
  return {Begin, Begin + Record.DataSize};
}

bool UpdateOvmfVariable(OVMF_VARIABLE_STORE &Store, std::u16string_view Name, const EFI_GUID &Guid,
                        UINT32 Attributes, const std::vector<uint8_t> &Data, std::string &Error) {
  std::vector<uint8_t> NewRecord = EncodeRecord(Name, Guid, Attributes, Data);
  // The parse made sure that the free space is erased.
  bool Fits = NewRecord.size() <= Store.StoreEnd - Store.FreeBegin;
  std::vector<uint8_t> Image;
  if (Fits) {
    Image = Store.Image;
    std::copy(NewRecord.begin(), NewRecord.end(),
              Image.begin() + static_cast<std::ptrdiff_t>(Store.FreeBegin));
    // Every earlier copy that could still be taken for the live one is retired, so that a
    // store that already held two ends with the new copy as its only live one.
    RetireCopies(Store, Image, Name, Guid);
  } else {
    std::optional<std::vector<uint8_t>> Compacted = CompactedImage(Store, NewRecord, Name, Guid);
    if (!Compacted) {
      Error = "the variable store has no room for the new copy, even compacted";
      return false;
    }
    Image = std::move(*Compacted);
  }
  std::optional<OVMF_VARIABLE_STORE> Updated = ParseOvmfVariableStore(std::move(Image), Error);
  if (!Updated) {
    return false;
  }
  Store = std::move(*Updated);
  return true;
}

void DeleteOvmfVariable(OVMF_VARIABLE_STORE &Store, std::u16string_view Name,
                        const EFI_GUID &Guid) {
  RetireCopies(Store, Store.Image, Name, Guid);
  for (OVMF_VARIABLE_RECORD &Record : Store.Records) {
    Record.State = Store.Image[Record.Offset + offsetof(AUTHENTICATED_VARIABLE_HEADER, State)];
  }
}

}  // namespace krx
