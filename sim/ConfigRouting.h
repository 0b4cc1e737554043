// The simulated HII configuration routing protocol: BlockToConfig and ConfigToBlock as the
// UEFI specification defines them, over the standard configuration string syntax
//
//   <ConfigHdr>   GUID=<32 hex>&NAME=<4 hex per UTF-16 unit>&PATH=<2 hex per device path byte>
//   <BlockName>   &OFFSET=<hex number>&WIDTH=<hex number>
//   <BlockConfig> <BlockName>&VALUE=<hex number>
//
// A VALUE is the Width bytes at Offset read as a little-endian number and written most
// significant digit first: the last byte of the range comes first in the string. Hex
// digits are read in either case; produced digits are lower case. The conversions are also
// offered as plain host functions, which the simulated form browser uses for its own copy of
// a store.
//
// The other routing services (ExtractConfig, ExportConfig, RouteConfig, GetAltConfig) are
// not provided: they answer EFI_UNSUPPORTED.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Platform.h"
#include "uefi/Hii.h"

namespace sim {

// One OFFSET/WIDTH range of a store.
struct BLOCK_RANGE {
  size_t Offset = 0;
  size_t Width = 0;
};

// "GUID=..&NAME=..&PATH=.." with lower-case hex digits: the GUID's bytes in memory order,
// each name unit as 4 digits, each device path byte as 2 digits.
std::u16string MakeConfigHdr(const EFI_GUID &Guid, std::u16string_view Name,
                             const std::vector<uint8_t> &DevicePath);
// Header followed by "&OFFSET=<hex>&WIDTH=<hex>" for each range.
std::u16string MakeConfigRequest(std::u16string_view Header,
                                 const std::vector<BLOCK_RANGE> &Ranges);

// Length of the ConfigHdr at the start of Text (up to the "&" that ends the PATH value, or the
// end of the text); 0 when Text does not start with a well-formed ConfigHdr.
size_t ConfigHdrLength(std::u16string_view Text);

struct BLOCK_TO_CONFIG_RESULT {
  EFI_STATUS Status = EFI_SUCCESS;
  // Index into the request: its end on success, the "&" of the failing element, or 0 for a
  // malformed header.
  size_t Progress = 0;
  // The ConfigResp (request with a VALUE behind each element) on success.
  std::u16string Config;
};
// EFI_INVALID_PARAMETER for a malformed header or an element that is not a <BlockName> with a
// non-zero width; EFI_DEVICE_ERROR when a range runs past BlockSize.
BLOCK_TO_CONFIG_RESULT ConvertBlockToConfig(std::u16string_view Request, const uint8_t *Block,
                                            size_t BlockSize);

struct CONFIG_TO_BLOCK_RESULT {
  EFI_STATUS Status = EFI_SUCCESS;
  // Index into the response: its end on success, the "&" of the failing element, or 0 for a
  // malformed header.
  size_t Progress = 0;
  // On success the largest index of a byte written (BlockSize unchanged when none was).
  size_t BlockSize = 0;
};
// Writes each element into Block in order. EFI_INVALID_PARAMETER for a malformed header or
// element (a VALUE longer than 2 * WIDTH digits included); EFI_DEVICE_ERROR when a range runs
// past BlockSize. Elements before the failing one stay written.
CONFIG_TO_BLOCK_RESULT ConvertConfigToBlock(std::u16string_view Response, uint8_t *Block,
                                            size_t BlockSize);

class CONFIG_ROUTING : public MODULE {
 public:
  // Installs the protocol when the board lists "HiiConfigRouting".
  explicit CONFIG_ROUTING(PLATFORM &P);
  CONFIG_ROUTING(const CONFIG_ROUTING &) = delete;
  CONFIG_ROUTING &operator=(const CONFIG_ROUTING &) = delete;

  // Whether the board has the protocol and the platform carries it.
  bool Installed() const { return IsInstalled; }

  EFI_HII_CONFIG_ROUTING_PROTOCOL *Protocol() { return &Instance.Protocol; }

 private:
  struct PROTOCOL_INSTANCE {
    EFI_HII_CONFIG_ROUTING_PROTOCOL Protocol;
    CONFIG_ROUTING *Owner;
  };

  static CONFIG_ROUTING *From(const EFI_HII_CONFIG_ROUTING_PROTOCOL *This);
  static EFI_STATUS EFIAPI BlockToConfigThunk(IN CONST EFI_HII_CONFIG_ROUTING_PROTOCOL *This,
                                              IN CONST EFI_STRING ConfigRequest,
                                              IN CONST UINT8 *Block, IN CONST UINTN BlockSize,
                                              OUT EFI_STRING *Config, OUT EFI_STRING *Progress);
  static EFI_STATUS EFIAPI ConfigToBlockThunk(IN CONST EFI_HII_CONFIG_ROUTING_PROTOCOL *This,
                                              IN CONST EFI_STRING ConfigResp, IN OUT UINT8 *Block,
                                              IN OUT UINTN *BlockSize, OUT EFI_STRING *Progress);
  static EFI_STATUS EFIAPI ExtractConfigThunk(IN CONST EFI_HII_CONFIG_ROUTING_PROTOCOL *This,
                                              IN CONST EFI_STRING Request, OUT EFI_STRING *Progress,
                                              OUT EFI_STRING *Results);
  static EFI_STATUS EFIAPI ExportConfigThunk(IN CONST EFI_HII_CONFIG_ROUTING_PROTOCOL *This,
                                             OUT EFI_STRING *Results);
  static EFI_STATUS EFIAPI RouteConfigThunk(IN CONST EFI_HII_CONFIG_ROUTING_PROTOCOL *This,
                                            IN CONST EFI_STRING Configuration,
                                            OUT EFI_STRING *Progress);
  static EFI_STATUS EFIAPI GetAltConfigThunk(IN CONST EFI_HII_CONFIG_ROUTING_PROTOCOL *This,
                                             IN CONST EFI_STRING ConfigResp,
                                             IN CONST EFI_GUID *Guid, IN CONST EFI_STRING Name,
                                             IN CONST EFI_DEVICE_PATH_PROTOCOL *DevicePath,
                                             IN CONST UINT16 *AltCfgId, OUT EFI_STRING *AltCfgResp);

  EFI_STATUS BlockToConfig(const CHAR16 *Request, const UINT8 *Block, UINTN BlockSize,
                           EFI_STRING *Config, EFI_STRING *Progress);
  EFI_STATUS ConfigToBlock(const CHAR16 *Response, UINT8 *Block, UINTN *BlockSize,
                           EFI_STRING *Progress);
  EFI_STATUS Unsupported(const char *Service);

  PLATFORM &P;
  PROTOCOL_INSTANCE Instance;
  bool IsInstalled = false;
};

}  // namespace sim
