// Package search: plausibility checks on candidate headers, then the file shapes in order.
#include "pagereaders/PackageScan.h"

#include "pagereaders/ByteReader.h"
#include "uefi/Ifr.h"

namespace hostifr {
namespace {

// Locates HII form and string packages in a byte buffer and returns copies of them. FindPackages
// first tries the readings in which one package or one package list must account for the whole
// file, and scans byte offsets only when those fail. Each reported package has passed
// LooksLikePackage, and Take copies its bytes, so the results do not depend on the input buffer
// staying alive.
constexpr size_t HEADER = sizeof(EFI_HII_PACKAGE_HEADER);

// A package of Length bytes at At whose contents look like its type.
bool LooksLikePackage(const BYTE_READER &R, size_t At, size_t Length) {
  // The 24-bit length in the header must equal Length, which cross-checks an extent the caller got
  // from the file size or a prefix.
  if (Length < HEADER || !R.Has(At, Length) || R.Uint(At, 3) != Length) {
    return false;
  }
  UINT8 Type = R.U8(At + 3);
  if (Type == EFI_HII_PACKAGE_FORMS) {
    // The low seven bits of an opcode's second byte are its length and the top bit opens a scope,
    // so the mask is needed before comparing sizes.
    size_t First = R.U8(At + HEADER + 1) & EFI_IFR_LENGTH_MASK;
    return Length >= HEADER + sizeof(EFI_IFR_FORM_SET) &&
           R.U8(At + HEADER) == EFI_IFR_FORM_SET_OP && First >= sizeof(EFI_IFR_FORM_SET) &&
           First <= Length - HEADER;
  }
  if (Type == EFI_HII_PACKAGE_STRINGS) {
    constexpr size_t Fixed = offsetof(EFI_HII_STRING_PACKAGE_HDR, Language);
    if (Length < Fixed + 1) {
      return false;
    }
    size_t HdrSize = R.U32(At + offsetof(EFI_HII_STRING_PACKAGE_HDR, HdrSize));
    size_t InfoOffset = R.U32(At + offsetof(EFI_HII_STRING_PACKAGE_HDR, StringInfoOffset));
    // The header must reach past Fixed because the language string takes at least its terminator,
    // and the string data cannot start inside the header.
    return HdrSize > Fixed && HdrSize <= Length && InfoOffset >= HdrSize && InfoOffset <= Length;
  }
  return false;
}

FOUND_PACKAGE Take(std::span<const UINT8> File, size_t At, size_t Length, const char *How) {
  FOUND_PACKAGE P;
  P.Offset = At;
  P.Type = File[At + 3];
  P.Bytes.assign(File.begin() + static_cast<std::ptrdiff_t>(At),
                 File.begin() + static_cast<std::ptrdiff_t>(At + Length));
  P.How = How;
  return P;
}

// The packages of a package list that tiles the whole file, ending with the end package.
bool ReadPackageList(std::span<const UINT8> File, std::vector<FOUND_PACKAGE> &Found) {
  BYTE_READER R(File);
  constexpr size_t ListHeader = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  if (File.size() < ListHeader + HEADER ||
      R.U32(offsetof(EFI_HII_PACKAGE_LIST_HEADER, PackageLength)) != File.size()) {
    return false;
  }
  std::vector<FOUND_PACKAGE> Packages;
  size_t At = ListHeader;
  while (R.Has(At, HEADER)) {
    size_t Length = R.Uint(At, 3);
    UINT8 Type = R.U8(At + 3);
    // A zero length would keep At in place forever, so a bad length rejects the whole list.
    if (Length < HEADER || !R.Has(At, Length)) {
      return false;
    }
    // Packages are held back until the end package closes the list exactly at the file's end, so a
    // failed read leaves Found unchanged.
    if (Type == EFI_HII_PACKAGE_END) {
      if (At + Length != File.size()) {
        return false;
      }
      for (FOUND_PACKAGE &P : Packages) {
        Found.push_back(std::move(P));
      }
      return true;
    }
    if ((Type == EFI_HII_PACKAGE_FORMS || Type == EFI_HII_PACKAGE_STRINGS) &&
        LooksLikePackage(R, At, Length)) {
      Packages.push_back(Take(File, At, Length, "package list"));
    }
    At += Length;
  }
  return false;
}

// Packages found by scanning every byte offset; Prefixed looks for the UINT32 length prefix
// the driver stores in front of each package.
std::vector<FOUND_PACKAGE> Scan(std::span<const UINT8> File, bool Prefixed) {
  BYTE_READER R(File);
  std::vector<FOUND_PACKAGE> Found;
  size_t Skip = Prefixed ? sizeof(UINT32) : 0;
  size_t At = 0;
  while (R.Has(At, Skip + HEADER)) {
    // The prefix counts itself: a 256-byte package sits behind the prefix 260, and Length - Skip
    // gives back 256.
    size_t Length = Prefixed ? R.U32(At) : R.Uint(At, 3);
    if (Length >= Skip + HEADER && R.Has(At, Length) &&
        LooksLikePackage(R, At + Skip, Length - Skip)) {
      Found.push_back(
          Take(File, At + Skip, Length - Skip, Prefixed ? "length-prefixed package" : "package"));
      // Skipping a whole match keeps its contents from being reported as further packages.
      At += Length;
    } else {
      At++;
    }
  }
  return Found;
}

}  // namespace

std::vector<FOUND_PACKAGE> FindPackages(std::span<const UINT8> File) {
  BYTE_READER R(File);
  std::vector<FOUND_PACKAGE> Found;
  if (LooksLikePackage(R, 0, File.size())) {
    Found.push_back(Take(File, 0, File.size(), "package"));
    return Found;
  }
  if (File.size() > sizeof(UINT32) && R.U32(0) == File.size() &&
      LooksLikePackage(R, sizeof(UINT32), File.size() - sizeof(UINT32))) {
    Found.push_back(
        Take(File, sizeof(UINT32), File.size() - sizeof(UINT32), "length-prefixed package"));
    return Found;
  }
  if (ReadPackageList(File, Found)) {
    return Found;
  }
  Found = Scan(File, true);
  // A bare scan would also match prefixed packages, four bytes further on, so it runs only when no
  // prefixed one exists.
  if (Found.empty()) {
    Found = Scan(File, false);
  }
  return Found;
}

// The result points into Found and is valid only while that vector lives unchanged.
const FOUND_PACKAGE *FirstPackage(const std::vector<FOUND_PACKAGE> &Found, UINT8 Type) {
  for (const FOUND_PACKAGE &P : Found) {
    if (P.Type == Type) {
      return &P;
    }
  }
  return nullptr;
}

}  // namespace hostifr
