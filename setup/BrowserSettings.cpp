#include "setup/BrowserSettings.h"

#include "lib/String16.h"
#include "platform/Globals.h"
#include "platform/Pool.h"
#include "platform/Protocol.h"
#include "setup/ConfigHeader.h"

// Units of the placeholder header and the "&" behind it in a routing response.
static constexpr UINTN PLACEHOLDER_PREFIX_UNITS = PLACEHOLDER_CONFIG_HDR_LENGTH + 1;

// Out of line: one call is shorter than the service call at each of its three callers.
__attribute__((noinline)) static EFI_STATUS CallBrowser(IN OUT UINTN *Size, IN OUT CHAR16 *Results,
                                                        IN BOOLEAN Retrieve) {
  return gFormBrowser2->BrowserCallback(gFormBrowser2, Size, Results, Retrieve,
                                        &KRX_SETUP_VARIABLE_GUID, KRX_SETUP_VARIABLE_NAME);
}

CHAR16 *ExchangeBrowserResults(IN CHAR16 *ResultsToSet OPTIONAL) {
  if (gFormBrowser2 == NULL) {
    gFormBrowser2 =
        LocateProtocolOrNull<EFI_FORM_BROWSER2_PROTOCOL>(EFI_FORM_BROWSER2_PROTOCOL_GUID);
    if (gFormBrowser2 == NULL) {
      return NULL;
    }
  }

  if (ResultsToSet != NULL) {
    UINTN Size = 0;
    return EFI_ERROR(CallBrowser(&Size, ResultsToSet, FALSE)) ? NULL : ResultsToSet;
  }

  UINTN Size = 0;
  CHAR16 Scratch[1] = {0};
  EFI_STATUS Status = CallBrowser(&Size, Scratch, TRUE);
  // Success at size 0 means there is nothing to report. An allocated empty string keeps this case
  // apart from the NULL of a failure and lets the caller free it as usual.
  if (!EFI_ERROR(Status)) {
    return static_cast<CHAR16 *>(AllocateZeroPool(sizeof(CHAR16)));
  }
  if (Status != EFI_BUFFER_TOO_SMALL) {
    return NULL;
  }
  // One zero unit beyond what the browser reported keeps the string terminated even when
  // the browser's data is not.
  UINTN Reported = Size;
  if (Reported > static_cast<UINTN>(-1) - 2 * sizeof(CHAR16)) {
    return NULL;
  }
  // An odd byte count is rounded up to a whole unit first: 7 reported bytes give 4 + 1 = 5 units,
  // as do 8. The bound above keeps this sum and the byte size below from wrapping.
  UINTN Units = (Reported + sizeof(CHAR16) - 1) / sizeof(CHAR16) + 1;
  CHAR16 *Results = static_cast<CHAR16 *>(AllocateZeroPool(Units * sizeof(CHAR16)));
  if (Results == NULL) {
    return NULL;
  }
  Size = Reported;
  if (EFI_ERROR(CallBrowser(&Size, Results, TRUE))) {
    FreePool(Results);
    return NULL;
  }
  return Results;
}

BOOLEAN ReadBrowserSettings(OUT KRX_SETUP_DATA *Record) {
  if (Record == NULL || gHiiConfigRouting == NULL) {
    return FALSE;
  }
  CHAR16 *Results = ExchangeBrowserResults(NULL);
  if (Results == NULL) {
    return FALSE;
  }
  UINTN ResultsLength = StrLen16(Results);
  UINTN Capacity = PLACEHOLDER_PREFIX_UNITS + ResultsLength + 1;
  CHAR16 *Response = static_cast<CHAR16 *>(AllocateZeroPool(Capacity * sizeof(CHAR16)));
  if (Response != NULL) {
    STRING16_BUILDER Builder;
    StartString16(&Builder, Response, Capacity);
    AppendString16(&Builder, PlaceholderConfigHdr);
    AppendString16(&Builder, u"&");
    AppendString16(&Builder, Results);
  }
  // Released before Response is checked, so that a failed allocation does not leak the browser's
  // string.
  FreePool(Results);
  if (Response == NULL) {
    return FALSE;
  }
  UINTN BlockSize = KRX_SETUP_DATA_SIZE;
  EFI_STRING Progress = NULL;
  EFI_STATUS Status = gHiiConfigRouting->ConfigToBlock(
      gHiiConfigRouting, Response, reinterpret_cast<UINT8 *>(Record), &BlockSize, &Progress);
  FreePool(Response);
  return EFI_ERROR(Status) ? FALSE : TRUE;
}

BOOLEAN WriteBrowserSettings(IN const KRX_SETUP_DATA *Record) {
  if (Record == NULL || gHiiConfigRouting == NULL) {
    return FALSE;
  }
  CHAR16 *Request = BuildWholeRecordRequest(PlaceholderConfigHdr, KRX_SETUP_DATA_SIZE);
  if (Request == NULL) {
    return FALSE;
  }
  EFI_STRING Response = NULL;
  EFI_STRING Progress = NULL;
  EFI_STATUS Status = gHiiConfigRouting->BlockToConfig(gHiiConfigRouting, Request,
                                                       reinterpret_cast<const UINT8 *>(Record),
                                                       KRX_SETUP_DATA_SIZE, &Response, &Progress);
  FreePool(Request);
  if (EFI_ERROR(Status) || Response == NULL) {
    return FALSE;
  }
  // The response repeats the placeholder header; the browser takes only what follows its "&".
  BOOLEAN Taken = FALSE;
  if (StrLen16(Response) > PLACEHOLDER_PREFIX_UNITS &&
      Response[PLACEHOLDER_PREFIX_UNITS - 1] == u'&') {
    // In set mode the return value is the pointer passed in, so it serves only as a success flag.
    // The pool block to free is Response itself, from its start.
    Taken = ExchangeBrowserResults(Response + PLACEHOLDER_PREFIX_UNITS) != NULL ? TRUE : FALSE;
  }
  FreePool(Response);
  return Taken;
}
