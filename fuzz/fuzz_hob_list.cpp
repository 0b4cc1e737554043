// ApplySetupHobOverride over arbitrary HOB lists. The first two input bytes pick one more
// offset to try besides 362..364 (also offsets outside the record); the rest is read as a
// chain of HOBs (type, 16-bit length, reserved, data), each laid out at its declared length
// and zero padded where the input runs out, and the list is closed with an end HOB. A HOB
// whose length is below its header ends the chain right after its header. The list sits in
// exactly sized heap storage, so a read past it, or past the HOB it belongs to, is reported.
// Status and record must agree with a plain walk of the same rules.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/FuzzBootServices.h"
#include "platform/Globals.h"
#include "settings/SetupHobOverride.h"

static std::vector<uint8_t> LayOutHobList(const uint8_t *Data, size_t Size) {
  std::vector<uint8_t> List;
  size_t Offset = 0;
  while (Offset + sizeof(EFI_HOB_GENERIC_HEADER) <= Size) {
    uint16_t Type = static_cast<uint16_t>(Data[Offset] | (Data[Offset + 1] << 8));
    size_t Length = Data[Offset + 2] | (Data[Offset + 3] << 8);
    bool Short = Length < sizeof(EFI_HOB_GENERIC_HEADER);
    size_t Laid = Short ? sizeof(EFI_HOB_GENERIC_HEADER) : Length;
    size_t Taken = Laid < Size - Offset ? Laid : Size - Offset;
    List.insert(List.end(), Data + Offset, Data + Offset + Taken);
    List.resize(List.size() + (Laid - Taken), 0);
    if (Short || Type == EFI_HOB_TYPE_END_OF_HOB_LIST) {
      break;
    }
    Offset += Laid;
  }
  static const uint8_t END[8] = {0xFF, 0xFF, 8, 0, 0, 0, 0, 0};
  List.insert(List.end(), END, END + sizeof(END));
  return List;
}

// The override rules, walked over the laid-out list. Returns the status; Byte receives the
// image byte on EFI_SUCCESS.
static EFI_STATUS ReferenceOverride(const std::vector<uint8_t> &List, size_t Offset,
                                    uint8_t *Byte) {
  if (Offset >= KRX_SETUP_DATA_SIZE) {
    return EFI_INVALID_PARAMETER;
  }
  size_t At = 0;
  for (;;) {
    const uint8_t *Hob = List.data() + At;
    uint16_t Type = static_cast<uint16_t>(Hob[0] | (Hob[1] << 8));
    size_t Length = Hob[2] | (Hob[3] << 8);
    if (Type == EFI_HOB_TYPE_END_OF_HOB_LIST || Length < 8) {
      return EFI_NOT_FOUND;
    }
    if (Type == EFI_HOB_TYPE_GUID_EXTENSION) {
      if (Length < sizeof(EFI_HOB_GUID_TYPE)) {
        return EFI_NOT_FOUND;
      }
      if (memcmp(Hob + 8, &KRX_SETUP_VARIABLE_GUID, sizeof(EFI_GUID)) == 0) {
        if (Length <= SETUP_OVERRIDE_MAP_OFFSET + Offset ||
            Hob[SETUP_OVERRIDE_MAP_OFFSET + Offset] != 1) {
          return EFI_UNSUPPORTED;
        }
        *Byte = Hob[SETUP_OVERRIDE_IMAGE_OFFSET + Offset];
        return EFI_SUCCESS;
      }
    }
    At += Length;
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  UseHeapBootServices();
  if (Size < 2) {
    return 0;
  }
  size_t ExtraOffset = (Data[0] | (Data[1] << 8)) % (KRX_SETUP_DATA_SIZE + 64);
  std::vector<uint8_t> List = LayOutHobList(Data + 2, Size - 2);
  uint8_t *Storage = static_cast<uint8_t *>(malloc(List.size()));
  memcpy(Storage, List.data(), List.size());
  gHobList = Storage;

  const size_t Offsets[] = {362, 363, 364, ExtraOffset};
  for (size_t Offset : Offsets) {
    KRX_SETUP_DATA Record;
    memset(&Record, 0xA5, sizeof(Record));
    uint8_t Expected = 0xA5;
    EFI_STATUS Want = ReferenceOverride(List, Offset, &Expected);
    EFI_STATUS Got = ApplySetupHobOverride(&Record, Offset);
    if (Got != Want) {
      abort();
    }
    const uint8_t *Bytes = reinterpret_cast<const uint8_t *>(&Record);
    for (size_t I = 0; I < sizeof(Record); I++) {
      if (Bytes[I] != (I == Offset ? Expected : 0xA5)) {
        abort();
      }
    }
  }
  if (ApplySetupHobOverride(NULL, 362) != EFI_INVALID_PARAMETER) {
    abort();
  }
  gHobList = NULL;
  free(Storage);
  return 0;
}
