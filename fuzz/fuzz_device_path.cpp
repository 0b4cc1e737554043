// DevicePathByteLength over arbitrary device paths. The input is read as a chain of nodes
// (type, subtype, 16-bit length, data); each node is laid out at its declared length, zero
// padded where the input runs out, and the path gets an end node, so that the storage holds
// every byte the node chain claims. The length the function returns must then lie within the
// storage and agree with a plain walk of the same rules.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "uefi/DevicePathLength.h"

// The validity rules, walked without any of the address-range care of the driver's version
// (heap storage never comes near the top of the address space).
static size_t ReferenceLength(const std::vector<uint8_t> &Path) {
  size_t Offset = 0;
  for (;;) {
    const uint8_t *Node = Path.data() + Offset;
    size_t Length = Node[2] | (Node[3] << 8);
    if (Node[0] == 0x7F && Node[1] == 0xFF) {
      return Length == 4 ? Offset + 4 : 0;
    }
    if (Length < 4) {
      return 0;
    }
    if (Node[0] == 4 && Node[1] == 4 && (Length < 6 || Node[Length - 1] || Node[Length - 2])) {
      return 0;
    }
    Offset += Length;
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  std::vector<uint8_t> Path;
  size_t Offset = 0;
  while (Offset + 4 <= Size) {
    size_t Length = Data[Offset + 2] | (Data[Offset + 3] << 8);
    bool Short = Length < 4;
    size_t Laid = Short ? 4 : Length;
    size_t Taken = Laid < Size - Offset ? Laid : Size - Offset;
    Path.insert(Path.end(), Data + Offset, Data + Offset + Taken);
    Path.resize(Path.size() + (Laid - Taken), 0);
    if (Short) {
      break;
    }
    Offset += Laid;
  }
  static const uint8_t END[4] = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0};
  Path.insert(Path.end(), END, END + 4);

  // Exactly sized heap storage: any read past the path is reported.
  uint8_t *Storage = static_cast<uint8_t *>(malloc(Path.size()));
  memcpy(Storage, Path.data(), Path.size());
  UINTN Length = DevicePathByteLength(reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(Storage));
  if (Length != ReferenceLength(Path)) {
    abort();
  }
  free(Storage);
  return 0;
}
