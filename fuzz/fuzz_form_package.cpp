// UpdateFormBetweenLabels (and MergeFormPackage through it) over arbitrary exported package
// lists. The first input byte picks the question spliced ("Core control" between labels 8199
// and 8200, or "CCD Control" between 8201 and 8202); the rest is what ExportPackageLists
// hands back, in exactly sized heap storage. The update must either leave the form alone
// (no UpdatePackageList) or hand back a well-formed list that holds start label, the new
// question and end label in a row, with as many packages as before.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/FuzzBootServices.h"
#include "platform/Globals.h"
#include "setup/FormSetIds.h"
#include "setup/FormUpdate.h"
#include "setup/OpcodeBuffer.h"

namespace {

const uint8_t *gExported;
size_t gExportedSize;
std::vector<uint8_t> gUpdated;
bool gUpdateCalled;

EFI_STATUS EFIAPI ExportLists(IN CONST EFI_HII_DATABASE_PROTOCOL *, IN EFI_HII_HANDLE,
                              IN OUT UINTN *BufferSize, OUT EFI_HII_PACKAGE_LIST_HEADER *Buffer) {
  if (Buffer == nullptr || *BufferSize < gExportedSize) {
    *BufferSize = gExportedSize;
    return EFI_BUFFER_TOO_SMALL;
  }
  memcpy(Buffer, gExported, gExportedSize);
  *BufferSize = gExportedSize;
  return EFI_SUCCESS;
}

// The length of a well-formed package list (header length covering a chain of packages
// that ends exactly at it), or 0. Counts its packages.
size_t CheckedListLength(const uint8_t *List, size_t *Packages) {
  uint32_t Length;
  memcpy(&Length, List + 16, sizeof(Length));
  if (Length < sizeof(EFI_HII_PACKAGE_LIST_HEADER)) {
    return 0;
  }
  size_t Offset = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  *Packages = 0;
  while (Offset < Length) {
    if (Length - Offset < 4) {
      return 0;
    }
    size_t PackageLength = List[Offset] | List[Offset + 1] << 8 | List[Offset + 2] << 16;
    if (PackageLength < 4 || PackageLength > Length - Offset) {
      return 0;
    }
    Offset += PackageLength;
    ++*Packages;
  }
  return Length;
}

EFI_STATUS EFIAPI UpdateList(IN CONST EFI_HII_DATABASE_PROTOCOL *, IN EFI_HII_HANDLE,
                             IN CONST EFI_HII_PACKAGE_LIST_HEADER *PackageList) {
  gUpdateCalled = true;
  size_t Packages = 0;
  const uint8_t *List = reinterpret_cast<const uint8_t *>(PackageList);
  size_t Length = CheckedListLength(List, &Packages);
  if (Length == 0) {
    abort();
  }
  gUpdated.assign(List, List + Length);
  return EFI_SUCCESS;
}

EFI_HII_DATABASE_PROTOCOL FakeDatabase = [] {
  EFI_HII_DATABASE_PROTOCOL Db{};
  Db.ExportPackageLists = ExportLists;
  Db.UpdatePackageList = UpdateList;
  return Db;
}();

bool Contains(const std::vector<uint8_t> &Haystack, const std::vector<uint8_t> &Needle) {
  if (Needle.size() > Haystack.size()) {
    return false;
  }
  for (size_t I = 0; I + Needle.size() <= Haystack.size(); I++) {
    if (memcmp(Haystack.data() + I, Needle.data(), Needle.size()) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  UseHeapBootServices();
  gHiiDatabase = &FakeDatabase;
  if (Size < 1) {
    return 0;
  }
  const bool Ccd = (Data[0] & 1) != 0;
  const UINT16 StartNumber = Ccd ? KRX_LABEL_CCD_CONTROL_START : KRX_LABEL_CORE_CONTROL_START;
  const UINT16 EndNumber = Ccd ? KRX_LABEL_CCD_CONTROL_END : KRX_LABEL_CORE_CONTROL_END;

  OpcodeBuffer *Start = NewOpcodeBuffer();
  OpcodeBuffer *End = NewOpcodeBuffer();
  OpcodeBuffer *Options = NewOpcodeBuffer();
  if (Start == nullptr || End == nullptr || Options == nullptr) {
    abort();
  }
  AddLabelOpcode(Start, StartNumber);
  AddLabelOpcode(End, EndNumber);
  AddOneOfOptionOpcode(Options, 9, EFI_IFR_OPTION_DEFAULT, 0);
  AddOneOfOptionOpcode(Options, 30, 0, 1);
  AddOneOfOpcode(Start, Ccd ? 3001 : 3002, Ccd ? 46 : 47, 24, 25, Options);
  if (Start->Failed || End->Failed) {
    abort();
  }

  uint8_t *Storage = static_cast<uint8_t *>(malloc(Size - 1 == 0 ? 1 : Size - 1));
  memcpy(Storage, Data + 1, Size - 1);
  gExported = Storage;
  gExportedSize = Size - 1;
  gUpdateCalled = false;
  gUpdated.clear();

  EFI_STATUS Status = UpdateFormBetweenLabels(reinterpret_cast<EFI_HII_HANDLE>(1), Start, End);
  if (Status == EFI_SUCCESS) {
    size_t Before = 0;
    size_t After = 0;
    if (!gUpdateCalled || gExportedSize < sizeof(EFI_HII_PACKAGE_LIST_HEADER) ||
        CheckedListLength(Storage, &Before) == 0 ||
        CheckedListLength(gUpdated.data(), &After) == 0 || Before != After) {
      abort();
    }
    std::vector<uint8_t> Splice(Start->Data, Start->Data + Start->Used);
    Splice.insert(Splice.end(), End->Data, End->Data + End->Used);
    if (!Contains(gUpdated, Splice)) {
      abort();
    }
  } else if (gUpdateCalled) {
    abort();
  }

  free(Storage);
  FreeOpcodeBuffer(Start);
  FreeOpcodeBuffer(End);
  FreeOpcodeBuffer(Options);
  gHiiDatabase = nullptr;
  return 0;
}
