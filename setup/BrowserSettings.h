// The browser's uncommitted copy of the settings store, read and written through
// EFI_FORM_BROWSER2_PROTOCOL.BrowserCallback.
#pragma once

#include "settings/SetupData.h"
#include "uefi/Hii.h"

// The one caller of BrowserCallback, always for the settings store (its GUID and name),
// through the interface in gFormBrowser2 (located on first use and kept for the life of the
// driver).
// With ResultsToSet NULL (retrieve): returns a new string with the browser's results for
// the store, "" when the browser reports none; the caller releases it with FreePool.
// With ResultsToSet (set): hands the string to the browser and returns ResultsToSet.
// Returns NULL when the browser is absent, BrowserCallback fails or pool is short.
CHAR16 *ExchangeBrowserResults(IN CHAR16 *ResultsToSet OPTIONAL);

// Fills the 1020-byte Record from the browser's copy: the results behind a placeholder header
// through ConfigToBlock. Returns TRUE when that conversion reports no error; FALSE when
// Record is NULL, the browser or the routing protocol is absent, or pool is short.
BOOLEAN ReadBrowserSettings(OUT KRX_SETUP_DATA *Record);

// Places the 1020-byte Record into the browser's copy: BlockToConfig of a whole-record
// request behind a placeholder header, and the response's block elements (from
// "OFFSET=0&WIDTH=") handed to the browser. Returns TRUE when the browser took them.
BOOLEAN WriteBrowserSettings(IN const KRX_SETUP_DATA *Record);
