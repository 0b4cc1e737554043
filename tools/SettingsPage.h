// The questions of the setup page for one stored KRX_SETUP record, read from the packages as
// the browser holds them once the page is open (tools/OpenedPage.h): what `krx settings`
// lists, names and changes. Whether a
// question may be changed is decided as the browser decides it, from the record's visibility
// bytes through the forms' conditions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pagereaders/PageView.h"

namespace krx {

struct SETTING_OPTION {
  UINT64 Value = 0;
  std::string Text;
};

struct SETTING_QUESTION {
  EFI_FORM_ID FormId = 0;
  std::string FormTitle;
  EFI_QUESTION_ID QuestionId = 0;
  std::string Prompt;
  std::string Kind;   // "one-of", "numeric", "checkbox"
  std::string Field;  // the record field it stores: "MemTimingTclDdr4", "DownCoreBitmap[2]"
  UINT16 VarOffset = 0;
  UINT8 Width = 0;
  bool Visible = false;                 // on a form the page reaches, not hidden by a condition
  bool ReadOnly = false;                // grayed out, or a read-only question
  std::vector<std::string> Conditions;  // the holding conditions that hide or gray it out
  UINT64 Value = 0;
  std::string ValueText;
  std::vector<SETTING_OPTION> Options;  // one-of
  UINT64 Minimum = 0;                   // numeric
  UINT64 Maximum = 0;
};

// A question the driver builds when the page opens ("CCD Control", "Core control"), named
// even when the record's counts leave it off the page.
struct RUN_TIME_QUESTION {
  EFI_QUESTION_ID QuestionId = 0;
  std::string Prompt;
  std::string Field;
};

struct SETTINGS_PAGE {
  std::vector<SETTING_QUESTION> Questions;  // in page order, forms in navigation order
  std::vector<RUN_TIME_QUESTION> RunTime;
  std::vector<std::string> Errors;  // problems in the packages
};

// The questions with storage in the record, visible or not, for a 1020-byte record.
SETTINGS_PAGE ReadSettingsPage(std::span<const UINT8> Record);

// The questions that NAME names: a prompt (case-insensitive), a record field name ("CpuSmtCtrl",
// "PerCoreGlidemarkSign[3]") or a question id written "Q168". Of several, the visible ones are
// kept when there are any. An empty NAME names nothing.
std::vector<const SETTING_QUESTION *> FindSettingQuestions(const SETTINGS_PAGE &Page,
                                                           const std::string &Name);

// Whether the questions are the rows of one setting: one prompt on one form, as a control
// and the value it unlocks ("VDDP Voltage Control": Auto/Manual, then the voltage) are.
bool IsOneSetting(const std::vector<const SETTING_QUESTION *> &Questions);

// The run-time question NAME names (prompt, field or id, as above), or nullptr.
const RUN_TIME_QUESTION *FindRunTimeQuestion(const SETTINGS_PAGE &Page, const std::string &Name);

// The value VALUE means for the question: an option's text (case-insensitive) or value, a
// number within a numeric's range, for a checkbox 0/1, on/off, true/false, enabled/disabled.
// nullopt with Error set to the reason when the question does not offer it.
std::optional<UINT64> ParseSettingValue(const SETTING_QUESTION &Question, const std::string &Value,
                                        std::string &Error);

// "one-of 168 "Tcl"" for messages.
std::string DescribeQuestion(const SETTING_QUESTION &Question);

// A one-of's options for people: "options: "Auto" (255), ..." or, for more than eight,
// "N options:" with one a line below, indented.
std::string OfferedValues(const SETTING_QUESTION &Question);

}  // namespace krx
