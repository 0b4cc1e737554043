// The setup page as a user sees it for one settings record: starting at the first form, the
// forms in navigation order (depth first, following the links in the order they stand),
// each with its statements, the questions' current values and option texts, grayed-out
// questions marked read-only, and on request every hidden item with the conditions that
// hide it. The krx tool prints it (`krx page`), and a scripted browser can print its own
// copy of the record the same way.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "pagereaders/ConditionEval.h"
#include "pagereaders/IfrDecode.h"
#include "pagereaders/StringDecode.h"

namespace hostifr {

struct PAGE_ITEM {
  size_t OpcodeIndex = NO_INDEX;
  UINT8 OpCode = 0;
  std::string Kind;                // "subtitle", "text", "link", "one-of", "numeric", ...
  EFI_QUESTION_ID QuestionId = 0;  // 0 for a statement that is no question
  std::string Prompt;
  std::string Help;
  ITEM_STATE State = ITEM_STATE::Shown;
  bool ReadOnly = false;

  // Questions with storage in the record.
  std::optional<UINT64> Value;
  std::string ValueText;       // option text, number as displayed, "[X]" or "[ ]"
  bool ValueIsOption = false;  // a one-of whose value matches one of its options
  // What a user may give the question: a one-of's options (value, text) in display order; a
  // numeric's bounds and whether the browser shows and takes its value in hexadecimal.
  std::vector<std::pair<UINT64, std::string>> Options;
  UINT64 Minimum = 0;
  UINT64 Maximum = 0;
  bool Hexadecimal = false;
  // TEXT: the second text.
  std::string Text;

  // Links.
  EFI_FORM_ID TargetForm = 0;
  size_t TargetIndex = NO_INDEX;  // the PAGE_VIEW form shown below this link, if it is here

  // The holding conditions that hide or gray out the item, described:
  // "SUPPRESS_IF NOT (Q359 == 1) with Q359 = 0".
  std::vector<std::string> Conditions;
  // Every condition around the item, holding or not, outermost first, described the same way.
  std::vector<std::string> Enclosing;
};

struct PAGE_FORM {
  EFI_FORM_ID FormId = 0;
  std::string Title;
  unsigned Depth = 0;            // links followed from the start form
  size_t ParentForm = NO_INDEX;  // the form whose link leads here
  size_t ParentItem = NO_INDEX;  // that link's index in the parent's Items
  bool Reachable = true;         // through shown links from the start form
  std::vector<PAGE_ITEM> Items;
};

struct PAGE_OPTIONS {
  EFI_FORM_ID StartForm = 0;   // 0: the package's first form
  bool IncludeHidden = false;  // hidden items, forms behind hidden links, unreached forms
  // Optional name for a question's storage, used in condition descriptions ("Q359
  // CpuOverclockingFormVisible = 0"); empty results are left out.
  std::function<std::string(const IFR_OPCODE &Question)> StorageName;
};

struct PAGE_VIEW {
  std::vector<PAGE_FORM> Forms;        // navigation order; unreached forms last
  std::vector<IFR_DIAGNOSTIC> Errors;  // decode and evaluation problems, missing targets
};

// Builds the page for a record from decoded packages.
PAGE_VIEW BuildPageView(const IFR_DECODE &Forms, const STRING_DECODE &Strings,
                        std::span<const UINT8> Record, const PAGE_OPTIONS &Options);

// The page as indented text, one line per form and item:
//   Form 12 "Tavik Overclocking"
//     link "Vantorr" -> form 16
//       Form 16 "Vantorr"
//         one-of 225 "Vantorr" = 15 "Auto"
//         numeric 16 "Current VDDIO Value (mV)" = 0 [read-only]
//     link "Manual CPU Overclocking" -> form 14 [hidden: SUPPRESS_IF NOT (Q359 == 1) with ...]
std::string FormatPageText(const PAGE_VIEW &Page);

// Decodes both packages (each beginning with its package header) and formats the page; the
// decode errors, if any, are listed after the page.
std::string RenderPage(std::span<const UINT8> FormPackage, std::span<const UINT8> StringPackage,
                       std::span<const UINT8> Record, const PAGE_OPTIONS &Options);

}  // namespace hostifr
