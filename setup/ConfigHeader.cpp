/*
 * Builds the header and request strings of the settings store in pool memory, and tests whether a
 * configuration string addresses that store. The test builds a fresh reference header without a
 * device path and compares the text between two markers, so it depends on the builder's exact
 * layout and lower-case digits. Strings that are returned belong to the caller, while the
 * reference header is released here.
 */
#include "setup/ConfigHeader.h"

#include "lib/String16.h"
#include "platform/Globals.h"
#include "platform/Pool.h"
#include "settings/SetupData.h"
#include "uefi/DevicePath.h"
#include "uefi/DevicePathLength.h"

// Fixed units of a header: "GUID=", 32 GUID digits, "&NAME=", "&PATH=" and the terminator.
static constexpr UINTN CONFIG_HDR_FIXED_UNITS = 50;

// Lowers the hex digits of the values: "=" starts a value, "&" ends it, so the keywords stay
// upper case.
static VOID LowerConfigHdrValues(IN OUT CHAR16 *Header) {
  BOOLEAN InValue = FALSE;
  for (CHAR16 *At = Header; *At != 0; At++) {
    if (*At == u'=') {
      InValue = TRUE;
    } else if (*At == u'&') {
      InValue = FALSE;
    } else if (InValue && *At >= u'A' && *At <= u'F') {
      *At = static_cast<CHAR16>(*At - u'A' + u'a');
    }
  }
}

CHAR16 *BuildSettingsConfigHdr(IN const EFI_GUID *Guid OPTIONAL,
                               IN EFI_HANDLE DriverHandle OPTIONAL) {
  UINTN NameLength = StrLen16(KRX_SETUP_VARIABLE_NAME);
  const UINT8 *Path = NULL;
  UINTN PathSize = 0;
  if (DriverHandle != NULL) {
    VOID *Interface = NULL;
    if (EFI_ERROR(gBS->HandleProtocol(
            DriverHandle, const_cast<EFI_GUID *>(&EFI_DEVICE_PATH_PROTOCOL_GUID), &Interface))) {
      return NULL;
    }
    Path = static_cast<const UINT8 *>(Interface);
    PathSize = DevicePathByteLength(static_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Interface));
  }
  // Two digits per path byte; a path too long to size the buffer is refused.
  const UINTN MaxUnits = static_cast<UINTN>(-1) / sizeof(CHAR16);
  // A NULL Guid leaves 32 of these units unused. The nine-unit name KRX_SETUP needs 36 digits, so
  // a header without a path is sized at 50 + 36 = 86 units.
  UINTN FixedUnits = CONFIG_HDR_FIXED_UNITS + 4 * NameLength;
  // Dividing the remaining room by two, instead of doubling PathSize, keeps the test itself from
  // wrapping.
  if (PathSize > (MaxUnits - FixedUnits) / 2) {
    return NULL;
  }
  UINTN Capacity = FixedUnits + 2 * PathSize;
  CHAR16 *Header = static_cast<CHAR16 *>(AllocateZeroPool(Capacity * sizeof(CHAR16)));
  if (Header == NULL) {
    return NULL;
  }

  STRING16_BUILDER Builder;
  StartString16(&Builder, Header, Capacity);
  AppendString16(&Builder, u"GUID=");
  if (Guid != NULL) {
    AppendHexBytes16(&Builder, reinterpret_cast<const UINT8 *>(Guid), sizeof(EFI_GUID));
  }
  AppendString16(&Builder, u"&NAME=");
  for (UINTN I = 0; I < NameLength; I++) {
    AppendHexNumber16(&Builder, KRX_SETUP_VARIABLE_NAME[I], 4);
  }
  AppendString16(&Builder, u"&PATH=");
  if (PathSize != 0) {
    AppendHexBytes16(&Builder, Path, PathSize);
  }
  // Checked once, after the last append, so that a header cut short is released and never
  // returned.
  if (Builder.Failed) {
    FreePool(Header);
    return NULL;
  }
  // Must come after the last append, because AppendHexNumber16 writes upper-case digits: the K of
  // the name is appended as 004B and becomes 004b here.
  LowerConfigHdrValues(Header);
  return Header;
}

// The units from the first Open marker up to the first Close marker after it. FALSE when a
// marker is missing.
static BOOLEAN FindConfigHdrSegment(IN const CHAR16 *String, IN const CHAR16 *Open,
                                    IN const CHAR16 *Close, OUT const CHAR16 **Segment,
                                    OUT UINTN *Length) {
  const CHAR16 *Start = StrFind16(String, Open);
  if (Start == NULL) {
    return FALSE;
  }
  // The search starts at the Open marker, so a Close marker that stands before it is ignored. The
  // segment includes Open and excludes Close.
  const CHAR16 *End = StrFind16(Start, Close);
  if (End == NULL) {
    return FALSE;
  }
  *Segment = Start;
  *Length = static_cast<UINTN>(End - Start);
  return TRUE;
}

// TRUE when both strings hold the same segment between the two markers.
static BOOLEAN ConfigHdrSegmentsEqual(IN const CHAR16 *Left, IN const CHAR16 *Right,
                                      IN const CHAR16 *Open, IN const CHAR16 *Close) {
  const CHAR16 *LeftSegment = NULL;
  const CHAR16 *RightSegment = NULL;
  UINTN LeftLength = 0;
  UINTN RightLength = 0;
  if (!FindConfigHdrSegment(Left, Open, Close, &LeftSegment, &LeftLength) ||
      !FindConfigHdrSegment(Right, Open, Close, &RightSegment, &RightLength)) {
    return FALSE;
  }
  // The lengths are compared first, so a segment that is only the beginning of the other does not
  // match and the unit compare stays within both.
  return (LeftLength == RightLength && StrEqualUnits16(LeftSegment, RightSegment, LeftLength))
             ? TRUE
             : FALSE;
}

BOOLEAN MatchesSettingsConfigHdr(IN const CHAR16 *Configuration, IN const EFI_GUID *Guid OPTIONAL) {
  if (Configuration == NULL) {
    return FALSE;
  }
  // Even without a handle the reference carries "&PATH=", which the NAME comparison needs as its
  // closing marker.
  CHAR16 *Reference = BuildSettingsConfigHdr(Guid, NULL);
  if (Reference == NULL) {
    return FALSE;
  }
  BOOLEAN Matches = TRUE;
  // With Guid NULL the reference reads "GUID=&NAME=" and would match no header that carries a
  // GUID, so the name alone decides.
  if (Guid != NULL) {
    Matches = ConfigHdrSegmentsEqual(Configuration, Reference, u"GUID=", u"&NAME=");
  }
  if (Matches) {
    Matches = ConfigHdrSegmentsEqual(Configuration, Reference, u"&NAME=", u"&PATH=");
  }
  FreePool(Reference);
  return Matches;
}

CHAR16 *BuildWholeRecordRequest(IN const CHAR16 *Header, IN UINTN Width) {
  UINTN HeaderLength = StrLen16(Header);
  if (HeaderLength > static_cast<UINTN>(-1) / sizeof(CHAR16) - WHOLE_RECORD_REQUEST_EXTRA_UNITS) {
    return NULL;
  }
  UINTN Capacity = HeaderLength + WHOLE_RECORD_REQUEST_EXTRA_UNITS;
  CHAR16 *Request = static_cast<CHAR16 *>(AllocateZeroPool(Capacity * sizeof(CHAR16)));
  if (Request == NULL) {
    return NULL;
  }
  STRING16_BUILDER Builder;
  StartString16(&Builder, Request, Capacity);
  AppendString16(&Builder, Header);
  AppendString16(&Builder, u"&OFFSET=0&WIDTH=");
  // The fixed 16 digits make the length predictable: a 55-unit header gives 55 + 16 + 16 + 1 = 88
  // units, exactly the capacity.
  AppendHexNumber16(&Builder, Width, 16);
  return Request;
}
