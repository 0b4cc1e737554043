// The firmware build's image: a PE32+ boot-service driver for x86-64, its sections laid out
// at 32 bytes, carrying the host build's packages byte for byte. The image path comes from
// KRX_FIRMWARE_IMAGE, which must then exist, else build/firmware/KrxSetupDxe.efi of the
// source tree, skipped when the image has not been built yet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "setup/Packages.h"

namespace {

const char *NamedImage() {
  const char *FromEnvironment = std::getenv("KRX_FIRMWARE_IMAGE");
  return FromEnvironment != nullptr && *FromEnvironment != 0 ? FromEnvironment : nullptr;
}

std::string ImagePath() {
  return NamedImage() != nullptr ? NamedImage()
                                 : std::string(KRX_SOURCE_DIR) + "/build/firmware/KrxSetupDxe.efi";
}

template <class T>
T Read(const std::vector<uint8_t> &Image, size_t Offset) {
  T Value{};
  if (Offset + sizeof(T) <= Image.size()) {
    std::memcpy(&Value, Image.data() + Offset, sizeof(T));
  }
  return Value;
}

// The image file, or empty (with the test skipped) when it has not been built.
std::vector<uint8_t> LoadImage() {
  std::ifstream File(ImagePath(), std::ios::binary);
  if (!File) {
    return {};
  }
  return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}

#define LOAD_IMAGE_OR_SKIP(Image)                                      \
  const std::vector<uint8_t> Image = LoadImage();                      \
  if (Image.empty()) {                                                 \
    ASSERT_EQ(NamedImage(), nullptr) << "cannot read " << ImagePath(); \
    GTEST_SKIP() << "no firmware image at " << ImagePath();            \
  }

TEST(FirmwareImage, IsPe32PlusBootServiceDriverForX64) {
  LOAD_IMAGE_OR_SKIP(Image);
  ASSERT_GE(Image.size(), 0x40u);
  EXPECT_EQ(Read<uint16_t>(Image, 0), 0x5A4D);  // "MZ"
  uint32_t Pe = Read<uint32_t>(Image, 0x3C);
  ASSERT_LT(Pe + 24u + 70u, Image.size());
  EXPECT_EQ(Read<uint32_t>(Image, Pe), 0x00004550u);  // "PE\0\0"
  EXPECT_EQ(Read<uint16_t>(Image, Pe + 4), 0x8664);   // machine: x86-64
  size_t Optional = Pe + 24;
  EXPECT_EQ(Read<uint16_t>(Image, Optional), 0x020B);   // PE32+
  EXPECT_EQ(Read<uint16_t>(Image, Optional + 68), 11);  // EFI boot-service driver
  EXPECT_NE(Read<uint32_t>(Image, Optional + 16), 0u);  // an entry point
}

// Sections and file both aligned at 32 bytes, as the firmware's own drivers are: every
// section starts on a 32-byte boundary in memory and in the file, after the headers, in
// address order without overlap, and its file data lies inside the file.
TEST(FirmwareImage, SectionsAreLaidOutAt32Bytes) {
  LOAD_IMAGE_OR_SKIP(Image);
  const uint32_t Pe = Read<uint32_t>(Image, 0x3C);
  const uint16_t SectionCount = Read<uint16_t>(Image, Pe + 6);
  const uint16_t OptionalSize = Read<uint16_t>(Image, Pe + 20);
  const size_t Optional = Pe + 24;
  const uint32_t SectionAlignment = Read<uint32_t>(Image, Optional + 32);
  const uint32_t FileAlignment = Read<uint32_t>(Image, Optional + 36);
  const uint32_t SizeOfImage = Read<uint32_t>(Image, Optional + 56);
  const uint32_t SizeOfHeaders = Read<uint32_t>(Image, Optional + 60);
  EXPECT_EQ(SectionAlignment, 32u);
  EXPECT_EQ(FileAlignment, 32u);
  ASSERT_GT(SectionCount, 0u);
  ASSERT_LE(Optional + OptionalSize + 40u * SectionCount, SizeOfHeaders);

  uint32_t NextAddress = SizeOfHeaders;
  for (uint16_t I = 0; I < SectionCount; I++) {
    const size_t Entry = Optional + OptionalSize + 40u * I;
    const std::string Name(reinterpret_cast<const char *>(Image.data() + Entry),
                           strnlen(reinterpret_cast<const char *>(Image.data() + Entry), 8));
    const uint32_t VirtualSize = Read<uint32_t>(Image, Entry + 8);
    const uint32_t VirtualAddress = Read<uint32_t>(Image, Entry + 12);
    const uint32_t RawSize = Read<uint32_t>(Image, Entry + 16);
    const uint32_t RawPointer = Read<uint32_t>(Image, Entry + 20);
    SCOPED_TRACE(Name);
    EXPECT_EQ(VirtualAddress % 32, 0u);
    EXPECT_GE(VirtualAddress, NextAddress);
    NextAddress = VirtualAddress + VirtualSize;
    if (RawSize != 0) {
      EXPECT_EQ(RawPointer % 32, 0u);
      EXPECT_GE(RawPointer, SizeOfHeaders);
      EXPECT_LE(uint64_t{RawPointer} + RawSize, Image.size());
    }
  }
  EXPECT_LE(NextAddress, SizeOfImage);
}

// The link keeps the packages exactly as the package generator made them.
TEST(FirmwareImage, CarriesTheBuiltPackagesByteForByte) {
  LOAD_IMAGE_OR_SKIP(Image);
  for (const UINT8 *Package : {KRX_FORM_PACKAGE, KRX_STRING_PACKAGE}) {
    const std::vector<uint8_t> Carried(Package, Package + PackageLengthPrefix(Package));
    EXPECT_NE(std::search(Image.begin(), Image.end(), Carried.begin(), Carried.end()), Image.end())
        << "package type " << int{Package[KRX_PACKAGE_PREFIX_SIZE + 3]};
  }
}

}  // namespace
