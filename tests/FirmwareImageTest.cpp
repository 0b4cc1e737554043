// The firmware build's image: a PE32+ boot-service driver for x86-64. The image path comes
// from KRX_FIRMWARE_IMAGE, which must then exist, else build/firmware/KrxSetupDxe.efi of the
// source tree, skipped when the image has not been built yet.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

TEST(FirmwareImage, IsPe32PlusBootServiceDriverForX64) {
  std::ifstream File(ImagePath(), std::ios::binary);
  if (!File) {
    ASSERT_EQ(NamedImage(), nullptr) << "cannot read " << ImagePath();
    GTEST_SKIP() << "no firmware image at " << ImagePath();
  }
  std::vector<uint8_t> Image{std::istreambuf_iterator<char>(File),
                             std::istreambuf_iterator<char>()};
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

}  // namespace
