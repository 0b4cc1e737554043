// The browser's model of a form set, read from its decoded packages: the buffer store, the
// first form, the questions stored in that buffer and the callback questions of each form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pagereaders/IfrDecode.h"
#include "pagereaders/StringDecode.h"

namespace hostifr {

// A question with storage in the form set's buffer store, as the browser holds it.
struct QUESTION_INFO {
  size_t Opcode = 0;  // index in the decoded form package
  EFI_QUESTION_ID Id = 0;
  UINT8 OpCode = 0;
  EFI_FORM_ID Form = 0;
  UINT16 Offset = 0;
  UINT8 Width = 0;
  bool Callback = false;
  UINT64 Minimum = 0;
  UINT64 Maximum = 0;
  UINT8 Flags = 0;                                // the opcode's own flags
  std::vector<std::pair<UINT64, UINT8>> Options;  // value, option flags
  std::vector<EFI_STRING_ID> OptionTexts;
  std::optional<UINT64> StandardDefault;  // a DEFAULT opcode of the standard store
};

struct FORM_SET_MODEL {
  std::vector<uint8_t> FormPackage;
  std::vector<uint8_t> StringPackage;
  IFR_DECODE Forms;
  STRING_DECODE Strings;
  EFI_GUID StoreGuid{};
  std::u16string StoreName;
  EFI_VARSTORE_ID StoreId = 0;
  size_t StoreSize = 0;
  EFI_FORM_ID FirstForm = 0;
  std::vector<QUESTION_INFO> Questions;
  std::map<EFI_FORM_ID, std::vector<EFI_QUESTION_ID>> CallbackQuestions;

  const QUESTION_INFO *Find(EFI_QUESTION_ID Id) const {
    for (const QUESTION_INFO &Q : Questions) {
      if (Q.Id == Id) {
        return &Q;
      }
    }
    return nullptr;
  }

  EFI_FORM_ID FormOf(size_t Index) const {
    for (size_t I = Index; I != NO_INDEX; I = Forms.Opcodes[I].Parent) {
      if (Forms.Opcodes[I].OpCode == EFI_IFR_FORM_OP) {
        return Forms.Opcodes[I].FormId;
      }
    }
    return 0;
  }

  std::string OptionText(const QUESTION_INFO &Q, UINT64 Value) const {
    for (size_t I = 0; I < Q.Options.size(); I++) {
      if (Q.Options[I].first == Value) {
        return Strings.Text(Q.OptionTexts[I]);
      }
    }
    return {};
  }

  std::string Prompt(const QUESTION_INFO &Q) const {
    return Strings.Text(Forms.Opcodes[Q.Opcode].Prompt);
  }
};

// Reads the store, the first form and the questions from Model.Forms; false when the form set
// declares no buffer store.
bool ReadFormSetModel(FORM_SET_MODEL &Model);

}  // namespace hostifr
