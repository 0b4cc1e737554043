// Little-endian reads from a byte span for the host decoders. A read that would leave the
// span yields 0 instead of touching memory outside it; callers check lengths first and use
// this as the second line of defence.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "uefi/Base.h"

namespace hostifr {

class BYTE_READER {
 public:
  explicit BYTE_READER(std::span<const UINT8> Bytes) : Data(Bytes) {}

  size_t Size() const { return Data.size(); }
  bool Has(size_t At, size_t Count) const { return At <= Data.size() && Count <= Data.size() - At; }

  // Width bytes (at most 8) at At, little-endian.
  UINT64 Uint(size_t At, size_t Width) const {
    if (Width > 8 || !Has(At, Width)) {
      return 0;
    }
    UINT64 Value = 0;
    for (size_t I = Width; I > 0; I--) {
      Value = (Value << 8) | Data[At + I - 1];
    }
    return Value;
  }
  UINT8 U8(size_t At) const { return static_cast<UINT8>(Uint(At, 1)); }
  UINT16 U16(size_t At) const { return static_cast<UINT16>(Uint(At, 2)); }
  UINT32 U32(size_t At) const { return static_cast<UINT32>(Uint(At, 4)); }
  EFI_GUID Guid(size_t At) const {
    EFI_GUID G{};
    G.Data1 = U32(At);
    G.Data2 = U16(At + 4);
    G.Data3 = U16(At + 6);
    for (size_t I = 0; I < 8; I++) {
      G.Data4[I] = U8(At + 8 + I);
    }
    return G;
  }
  // Appends the ASCII text from At to Text, up to a zero byte before End. True when that zero
  // byte comes; false when End comes first (Text then holds every byte read).
  bool ReadAsciiZ(size_t At, size_t End, std::string &Text) const {
    for (size_t I = At; I < End; I++) {
      UINT8 C = U8(I);
      if (C == 0) {
        return true;
      }
      Text.push_back(static_cast<char>(C));
    }
    return false;
  }

 private:
  std::span<const UINT8> Data;
};

}  // namespace hostifr
