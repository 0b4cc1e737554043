/*
 * Fills a form set model in one pass over the decoded opcodes. The first varstore with a nonzero
 * size becomes the store, and later questions are kept if they use its id, so the store has to
 * precede them. Callback questions are listed per form before that filter, whatever their storage.
 * Results are appended, so the model should start out empty.
 */
#include "pagereaders/FormSetModel.h"

#include "sim/Text.h"

namespace hostifr {

bool ReadFormSetModel(FORM_SET_MODEL &Model) {
  auto &Ops = Model.Forms.Opcodes;
  for (size_t I = 0; I < Ops.size(); I++) {
    const IFR_OPCODE &Op = Ops[I];
    if (Op.OpCode == EFI_IFR_VARSTORE_OP && Model.StoreSize == 0) {
      Model.StoreGuid = Op.Guid;
      Model.StoreId = Op.VarStoreId;
      Model.StoreSize = Op.Size;
      Model.StoreName = sim::ToUtf16(Op.Name);
    }
    if (Op.OpCode == EFI_IFR_FORM_OP && Model.FirstForm == 0) {
      Model.FirstForm = Op.FormId;
    }
    if (!Op.IsQuestion) {
      continue;
    }
    const EFI_FORM_ID Form = Model.FormOf(I);
    if ((Op.QuestionFlags & EFI_IFR_FLAG_CALLBACK) != 0) {
      Model.CallbackQuestions[Form].push_back(Op.QuestionId);
    }
    const bool Stored = Op.OpCode == EFI_IFR_ONE_OF_OP || Op.OpCode == EFI_IFR_NUMERIC_OP ||
                        Op.OpCode == EFI_IFR_CHECKBOX_OP;
    if (!Stored || Op.VarStoreId != Model.StoreId || Op.Width == 0) {
      continue;
    }
    QUESTION_INFO Q;
    Q.Opcode = I;
    Q.Id = Op.QuestionId;
    Q.OpCode = Op.OpCode;
    Q.Form = Form;
    Q.Offset = Op.VarOffset;
    Q.Width = Op.Width;
    Q.Callback = (Op.QuestionFlags & EFI_IFR_FLAG_CALLBACK) != 0;
    Q.Minimum = Op.Minimum;
    Q.Maximum = Op.Maximum;
    Q.Flags = Op.Flags;
    // The parent test below skips opcodes nested deeper in the question's scope.
    for (size_t J = I + 1; J < Ops.size() && J <= Op.ScopeEnd; J++) {
      if (Ops[J].Parent != I) {
        continue;
      }
      if (Ops[J].OpCode == EFI_IFR_ONE_OF_OPTION_OP) {
        Q.Options.emplace_back(Ops[J].Value, Ops[J].Flags);
        // Must grow in step with Options, because OptionText uses one index for both.
        Q.OptionTexts.push_back(Ops[J].Text);
      } else if (Ops[J].OpCode == EFI_IFR_DEFAULT_OP &&
                 Ops[J].DefaultId == EFI_HII_DEFAULT_CLASS_STANDARD && !Q.StandardDefault) {
        Q.StandardDefault = Ops[J].Value;
      }
    }
    Model.Questions.push_back(std::move(Q));
  }
  return Model.StoreSize != 0;
}

}  // namespace hostifr
