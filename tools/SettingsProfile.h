// Settings profiles: the settings of one stored record by prompt, question id and value, carried
// to another machine and applied there on its own page. The profile names settings, never
// offsets, so the target's page decides each one: whether it has the question, shows it, lets
// the user change it and offers the value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/SettingsEdit.h"
#include "tools/SettingsPage.h"
#include "uefi/Base.h"

namespace krx {

inline constexpr const char *PROFILE_FORMAT_NAME = "krx-settings-profile";
inline constexpr unsigned PROFILE_FORMAT_VERSION = 1;

struct PROFILE_SETTING {
  EFI_QUESTION_ID QuestionId = 0;
  std::string Prompt;
  std::string Field;            // informational: the record field on the machine it came from
  std::optional<UINT64> Value;  // absent in the text form, which carries the value's text
  std::string ValueText;
};

// Where a profile came from; what the import reports, never what it decides by.
struct PROFILE_SOURCE {
  std::string ProcessorClass;  // "ProcClassF17M70", or the class bits in hex when no board has it
  std::string Board;           // empty when not known
  UINT32 RecordSize = 0;
  std::string Tool;
};

struct PROFILE {
  PROFILE_SOURCE Source;
  std::vector<PROFILE_SETTING> Settings;
};

// The profile of a stored record: the settings its page shows and lets the user change, only
// those that differ from the driver's defaults unless All.
PROFILE ExportProfile(const std::vector<uint8_t> &Record, bool All, const std::string &Board);

std::string FormatProfileJson(const PROFILE &Profile);
std::string FormatProfileText(const PROFILE &Profile);

// A profile in either form; nullopt with Error set to one line when it is neither, of another
// format version, or malformed.
std::optional<PROFILE> ParseProfile(const std::string &Text, std::string &Error);

// Why a change of Question in Record would not last: empty where the record's layout holds
// its field; otherwise the reason, since the next start's migration sets every field past the
// record's RecordSize afresh.
std::string LayoutRefusal(const SETTING_QUESTION &Question, const std::vector<uint8_t> &Record);

enum class PROFILE_OUTCOME : uint8_t { Applied, AlreadySo, Refused };

struct PROFILE_REPORT {
  std::string Setting;  // Q168 "Tcl" = "14h Clk"
  PROFILE_OUTCOME Outcome = PROFILE_OUTCOME::Refused;
  std::string Reason;  // why it was refused
};

// "applied", "already so", "refused".
const char *ProfileOutcomeName(PROFILE_OUTCOME Outcome);

// Makes the profile's settings on Edit (the target's page over its stored record Stored), in
// the order the page's conditions need, whatever their order in the profile: a pass makes each
// setting the page now lets the user change, in page order, and passes repeat while one makes
// a change. One report per setting, in the profile's order. nullopt with Error set to one line
// when the profile does not fit the page at all: an unknown prompt, a value text no option
// has, the same setting twice.
std::optional<std::vector<PROFILE_REPORT>> ApplyProfile(SETTINGS_EDIT &Edit,
                                                        const std::vector<uint8_t> &Stored,
                                                        const PROFILE &Profile, std::string &Error);

}  // namespace krx
