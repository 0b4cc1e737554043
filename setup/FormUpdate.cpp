#include "setup/FormUpdate.h"

#include "lib/Memory.h"
#include "platform/Globals.h"
#include "platform/Pool.h"
#include "setup/FormSetIds.h"

namespace {

// A package header holds its length in 24 bits.
constexpr UINTN MAX_PACKAGE_LENGTH = 0xFFFFFF;

UINT8 PackageType(IN const UINT8 *Header) {
  return Header[3];
}

// Length of the opcode at Offset of a Size-byte run, or 0 when it is shorter than its own
// header or runs past the end.
UINTN OpcodeLengthAt(IN const UINT8 *Bytes, IN UINTN Offset, IN UINTN Size) {
  if (Size - Offset < sizeof(EFI_IFR_OP_HEADER)) {
    return 0;
  }
  const UINTN Length = Bytes[Offset + 1] & EFI_IFR_LENGTH_MASK;
  if (Length < sizeof(EFI_IFR_OP_HEADER) || Length > Size - Offset) {
    return 0;
  }
  return Length;
}

// The first opcode of a buffer built here, or 0 when the buffer holds none.
UINTN FirstOpcodeLength(IN const OpcodeBuffer *Buffer) {
  return OpcodeLengthAt(Buffer->Data, 0, Buffer->Used);
}

// TRUE when the opcodes from Offset fill the Size-byte run exactly, none shorter than its
// header: the rest of a package is copied as it stands only when it is well formed.
BOOLEAN OpcodesTile(IN const UINT8 *Bytes, IN UINTN Offset, IN UINTN Size) {
  while (Offset < Size) {
    const UINTN Length = OpcodeLengthAt(Bytes, Offset, Size);
    if (Length == 0) {
      return FALSE;
    }
    Offset += Length;
  }
  return TRUE;
}

// Opcodes match when their lengths agree and so do all their bytes.
BOOLEAN OpcodeEquals(IN const UINT8 *Opcode, IN UINTN Length, IN const UINT8 *Reference,
                     IN UINTN ReferenceLength) {
  return Length == ReferenceLength && CompareMem(Opcode, Reference, Length) == 0;
}

// Appends Size bytes to the Used bytes of a Capacity-byte output; FALSE when they do not fit.
BOOLEAN AppendBytes(IN OUT UINT8 *Output, IN OUT UINTN *Used, IN UINTN Capacity,
                    IN const UINT8 *Bytes, IN UINTN Size) {
  if (Size > Capacity - *Used) {
    return FALSE;
  }
  CopyMem(Output + *Used, Bytes, Size);
  *Used += Size;
  return TRUE;
}

// Writes the 24-bit length of a package header, keeping its type.
VOID SetPackageLength(IN OUT UINT8 *Header, IN UINTN Length) {
  Header[0] = static_cast<UINT8>(Length);
  Header[1] = static_cast<UINT8>(Length >> 8);
  Header[2] = static_cast<UINT8>(Length >> 16);
}

}  // namespace

EFI_STATUS MergeFormPackage(IN const UINT8 *Package, IN const OpcodeBuffer *Start,
                            IN const OpcodeBuffer *End, OUT UINT8 *Scratch,
                            IN UINTN ScratchCapacity) {
  const UINTN Size = HiiPackageLength(Package);
  const UINTN StartLabelLength = FirstOpcodeLength(Start);
  const UINTN EndLabelLength = FirstOpcodeLength(End);
  if (Size < sizeof(EFI_HII_PACKAGE_HEADER) || StartLabelLength == 0 || EndLabelLength == 0) {
    return EFI_NOT_FOUND;
  }
  UINTN Used = 0;
  if (!AppendBytes(Scratch, &Used, ScratchCapacity, Package, sizeof(EFI_HII_PACKAGE_HEADER))) {
    return EFI_BUFFER_TOO_SMALL;
  }

  BOOLEAN InFormSet = FALSE;
  BOOLEAN InForm = FALSE;
  UINTN Offset = sizeof(EFI_HII_PACKAGE_HEADER);
  while (Offset < Size) {
    const UINT8 *Opcode = Package + Offset;
    const UINTN Length = OpcodeLengthAt(Package, Offset, Size);
    if (Length == 0) {
      return EFI_NOT_FOUND;
    }
    if (!AppendBytes(Scratch, &Used, ScratchCapacity, Opcode, Length)) {
      return EFI_BUFFER_TOO_SMALL;
    }
    Offset += Length;

    if (Opcode[0] == EFI_IFR_FORM_SET_OP) {
      InFormSet = Length >= sizeof(EFI_IFR_OP_HEADER) + sizeof(EFI_GUID) &&
                  CompareMem(Opcode + sizeof(EFI_IFR_OP_HEADER), &KRX_SETUP_FORMSET_GUID,
                             sizeof(EFI_GUID)) == 0;
    } else if (Opcode[0] == EFI_IFR_FORM_OP || Opcode[0] == EFI_IFR_FORM_MAP_OP) {
      InForm = Length >= sizeof(EFI_IFR_OP_HEADER) + sizeof(EFI_FORM_ID) &&
               (static_cast<UINT16>(Opcode[2] | Opcode[3] << 8)) == KRX_CORE_COUNT_FORM_ID;
    }
    if (!InFormSet || !InForm || !OpcodeEquals(Opcode, Length, Start->Data, StartLabelLength)) {
      continue;
    }

    // The start label is in the output: drop everything up to the end label.
    const UINT8 *EndLabel = NULL;
    while (Offset < Size) {
      const UINTN SkipLength = OpcodeLengthAt(Package, Offset, Size);
      if (SkipLength == 0) {
        return EFI_NOT_FOUND;
      }
      if (OpcodeEquals(Package + Offset, SkipLength, End->Data, EndLabelLength)) {
        EndLabel = Package + Offset;
        break;
      }
      Offset += SkipLength;
    }
    if (EndLabel == NULL || !OpcodesTile(Package, Offset, Size)) {
      return EFI_NOT_FOUND;
    }
    if (!AppendBytes(Scratch, &Used, ScratchCapacity, Start->Data + StartLabelLength,
                     Start->Used - StartLabelLength) ||
        !AppendBytes(Scratch, &Used, ScratchCapacity, EndLabel, Size - Offset) ||
        Used > MAX_PACKAGE_LENGTH) {
      return EFI_BUFFER_TOO_SMALL;
    }
    SetPackageLength(Scratch, Used);
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS UpdateFormBetweenLabels(IN EFI_HII_HANDLE HiiHandle, IN const OpcodeBuffer *Start,
                                   IN const OpcodeBuffer *End) {
  UINTN ExportSize = 0;
  EFI_STATUS Status = gHiiDatabase->ExportPackageLists(gHiiDatabase, HiiHandle, &ExportSize, NULL);
  if (Status != EFI_BUFFER_TOO_SMALL) {
    return Status;
  }
  EFI_HII_PACKAGE_LIST_HEADER *Exported =
      static_cast<EFI_HII_PACKAGE_LIST_HEADER *>(AllocatePool(ExportSize));
  if (Exported == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }
  const UINTN Allocated = ExportSize;
  Status = gHiiDatabase->ExportPackageLists(gHiiDatabase, HiiHandle, &ExportSize, Exported);
  if (EFI_ERROR(Status)) {
    FreePool(Exported);
    return Status;
  }
  // Whatever size the delivering call reports, no more than was allocated is read.
  if (ExportSize > Allocated) {
    ExportSize = Allocated;
  }

  // Room for the whole list plus the spliced opcodes, both for the list and for one package.
  const UINTN Capacity = ExportSize + Start->Used;
  UINT8 *NewList = Capacity < ExportSize ? NULL : static_cast<UINT8 *>(AllocateZeroPool(Capacity));
  UINT8 *Scratch = NewList == NULL ? NULL : static_cast<UINT8 *>(AllocateZeroPool(Capacity));
  if (NewList == NULL || Scratch == NULL) {
    FreePool(Exported);
    FreePool(NewList);
    FreePool(Scratch);
    return EFI_OUT_OF_RESOURCES;
  }

  // The exported list is platform data: its header and every package length are checked
  // against what was delivered before anything is read behind them.
  const UINT8 *Bytes = reinterpret_cast<const UINT8 *>(Exported);
  const UINTN ListLength =
      ExportSize < sizeof(EFI_HII_PACKAGE_LIST_HEADER) || Exported->PackageLength > ExportSize
          ? 0
          : Exported->PackageLength;
  Status = ListLength < sizeof(EFI_HII_PACKAGE_LIST_HEADER) ? EFI_NOT_FOUND : EFI_SUCCESS;
  UINTN Used = 0;
  BOOLEAN Merged = FALSE;
  if (!EFI_ERROR(Status)) {
    CopyMem(NewList, Bytes, sizeof(EFI_HII_PACKAGE_LIST_HEADER));
    Used = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  }
  UINTN Offset = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  while (!EFI_ERROR(Status) && Offset < ListLength) {
    const UINT8 *Package = Bytes + Offset;
    if (ListLength - Offset < sizeof(EFI_HII_PACKAGE_HEADER) ||
        HiiPackageLength(Package) < sizeof(EFI_HII_PACKAGE_HEADER) ||
        HiiPackageLength(Package) > ListLength - Offset) {
      Status = EFI_NOT_FOUND;
      break;
    }
    const UINTN Length = HiiPackageLength(Package);
    // The form set lives in one forms package; once it is spliced, any further forms
    // package is copied as it stands.
    const BOOLEAN Spliced = !Merged && PackageType(Package) == EFI_HII_PACKAGE_FORMS &&
                            !EFI_ERROR(MergeFormPackage(Package, Start, End, Scratch, Capacity));
    const BOOLEAN Fits =
        Spliced ? AppendBytes(NewList, &Used, Capacity, Scratch, HiiPackageLength(Scratch))
                : AppendBytes(NewList, &Used, Capacity, Package, Length);
    if (!Fits) {
      Status = EFI_NOT_FOUND;
      break;
    }
    Merged = Merged || Spliced;
    Offset += Length;
  }

  if (!EFI_ERROR(Status)) {
    if (!Merged) {
      Status = EFI_NOT_FOUND;
    } else {
      reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(NewList)->PackageLength =
          static_cast<UINT32>(Used);
      Status = gHiiDatabase->UpdatePackageList(
          gHiiDatabase, HiiHandle, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(NewList));
    }
  }
  FreePool(Exported);
  FreePool(NewList);
  FreePool(Scratch);
  return Status;
}
