/*
 * Turns a decoded setup page into a JSON tree for printing. PageViewJson walks the forms and hands
 * each item to ItemJson, which writes the common keys first and then adds those that fit the
 * item's opcode. A reader can therefore tell a missing key from an empty value. Nothing is kept
 * between calls, and forms, items and options stay in the order the page view has them.
 */
#include "tools/PageJson.h"

namespace {

nlohmann::json ItemJson(const hostifr::PAGE_ITEM &It) {
  nlohmann::json J = {
      {"kind", It.Kind},          {"prompt", It.Prompt},
      {"help", It.Help},          {"state", hostifr::ItemStateName(It.State)},
      {"read_only", It.ReadOnly}, {"conditions", It.Conditions},
  };
  if (It.QuestionId != 0) {
    J["question"] = It.QuestionId;
  }
  if (It.OpCode == EFI_IFR_TEXT_OP) {
    J["text"] = It.Text;
  }
  if (It.OpCode == EFI_IFR_REF_OP) {
    J["target"] = It.TargetForm;
  }
  // The test is for presence, so a stored value of 0 is still written. The option key comes with
  // each value, as true or false.
  if (It.Value) {
    J["value"] = *It.Value;
    J["value_text"] = It.ValueText;
    J["option"] = It.ValueIsOption;
  }
  if (It.OpCode == EFI_IFR_ONE_OF_OP) {
    nlohmann::json Options = nlohmann::json::array();
    for (const auto &[Value, Text] : It.Options) {
      Options.push_back({{"value", Value}, {"text", Text}});
    }
    J["options"] = std::move(Options);
  }
  if (It.OpCode == EFI_IFR_NUMERIC_OP) {
    J["minimum"] = It.Minimum;
    J["maximum"] = It.Maximum;
    J["display"] = It.Hexadecimal ? "hex" : "dec";
  }
  J["enclosing"] = It.Enclosing;
  return J;
}

}  // namespace

nlohmann::json PageViewJson(const hostifr::PAGE_VIEW &Page) {
  nlohmann::json Forms = nlohmann::json::array();
  for (const hostifr::PAGE_FORM &F : Page.Forms) {
    nlohmann::json Items = nlohmann::json::array();
    for (const hostifr::PAGE_ITEM &It : F.Items) {
      Items.push_back(ItemJson(It));
    }
    // A form without a parent gets null, because index 0 is a real position in the forms array.
    Forms.push_back({{"form", F.FormId},
                     {"title", F.Title},
                     {"depth", F.Depth},
                     {"reachable", F.Reachable},
                     {"parent", F.ParentForm == hostifr::NO_INDEX ? nlohmann::json(nullptr)
                                                                  : nlohmann::json(F.ParentForm)},
                     {"items", std::move(Items)}});
  }
  nlohmann::json Errors = nlohmann::json::array();
  for (const hostifr::IFR_DIAGNOSTIC &E : Page.Errors) {
    Errors.push_back({{"offset", E.Offset}, {"message", E.Message}});
  }
  return {{"forms", std::move(Forms)}, {"errors", std::move(Errors)}};
}
