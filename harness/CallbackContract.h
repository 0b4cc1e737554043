// The setup browser's side of a Callback, per action, as the firmware's browser keeps it: the
// value it passes in Value, whether it takes the Value the driver answers into the question
// and what a failure means. EFI_UNSUPPORTED is the driver's "not handled here": the browser
// goes on as if the callback had succeeded, except for a default action, where it falls
// back to the question's IFR default.
#pragma once

#include <cstddef>

#include "uefi/Hii.h"

namespace krx {

// The value the browser passes in Value.
enum class PASSED_VALUE {
  Current,   // the question's value in the browser's copy
  Proposed,  // the value the user chose, not yet in the copy
  Held,      // the value the browser held for the question before the action began: it
             // does not read its questions back from the copy while it collects defaults
};

// What a failure of the callback does.
enum class ON_FAILURE {
  Nothing,        // the browser goes on
  RefusesChange,  // the user's change is dropped: the copy keeps the old value
  IfrDefault,     // the question takes its IFR default instead of the answered Value
};

struct CALLBACK_CONTRACT {
  EFI_BROWSER_ACTION Action;
  const char *Name;
  PASSED_VALUE Passed;
  bool TakesAnswer;  // on success the answered Value becomes the question's value
  ON_FAILURE Failure;
};

inline constexpr CALLBACK_CONTRACT CALLBACK_CONTRACTS[] = {
    {EFI_BROWSER_ACTION_CHANGING, "CHANGING", PASSED_VALUE::Proposed, true,
     ON_FAILURE::RefusesChange},
    {EFI_BROWSER_ACTION_CHANGED, "CHANGED", PASSED_VALUE::Current, false, ON_FAILURE::Nothing},
    {EFI_BROWSER_ACTION_RETRIEVE, "RETRIEVE", PASSED_VALUE::Current, true, ON_FAILURE::Nothing},
    {EFI_BROWSER_ACTION_FORM_OPEN, "FORM_OPEN", PASSED_VALUE::Current, false, ON_FAILURE::Nothing},
    {EFI_BROWSER_ACTION_FORM_CLOSE, "FORM_CLOSE", PASSED_VALUE::Current, false,
     ON_FAILURE::Nothing},
    {EFI_BROWSER_ACTION_DEFAULT_STANDARD, "DEFAULT_STANDARD", PASSED_VALUE::Held, true,
     ON_FAILURE::IfrDefault},
};

// The contract of Action, or nullptr for an action the browser never sends.
inline const CALLBACK_CONTRACT *FindCallbackContract(EFI_BROWSER_ACTION Action) {
  for (const CALLBACK_CONTRACT &C : CALLBACK_CONTRACTS) {
    if (C.Action == Action) {
      return &C;
    }
  }
  return nullptr;
}

// Whether the browser treats the callback's Status as a success for this contract.
inline bool CallbackSucceeded(const CALLBACK_CONTRACT &Contract, EFI_STATUS Status) {
  if (Status == EFI_UNSUPPORTED) {
    return Contract.Failure != ON_FAILURE::IfrDefault;
  }
  return !EFI_ERROR(Status);
}

}  // namespace krx
