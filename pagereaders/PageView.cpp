// Page view: items per form from the evaluation, then the navigation walk.
#include "pagereaders/PageView.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "pagereaders/IfrListing.h"

namespace hostifr {
namespace {

// Turns a decoded form package, its strings and a variable record into a tree of forms with their
// items, and prints that tree as indented text. PAGE_BUILDER evaluates the page when constructed;
// Build then indexes the forms, marks those that usable links reach from the start form, and
// places each form once under the link that first gets to it. The order matters, since placement
// consults the reachable set. Forms and items refer to each other by index into the page's
// vectors, and FormatPageText follows those indices. Problems are gathered as diagnostics and
// printed after the tree.
struct KIND_NAME {
  UINT8 OpCode;
  const char *Kind;
};

constexpr KIND_NAME KIND_NAME_TABLE[] = {
    {EFI_IFR_SUBTITLE_OP, "subtitle"},
    {EFI_IFR_TEXT_OP, "text"},
    {EFI_IFR_REF_OP, "link"},
    {EFI_IFR_ONE_OF_OP, "one-of"},
    {EFI_IFR_NUMERIC_OP, "numeric"},
    {EFI_IFR_CHECKBOX_OP, "checkbox"},
    {EFI_IFR_ACTION_OP, "action"},
    {EFI_IFR_RESET_BUTTON_OP, "reset-button"},
    {EFI_IFR_PASSWORD_OP, "password"},
    {EFI_IFR_DATE_OP, "date"},
    {EFI_IFR_TIME_OP, "time"},
    {EFI_IFR_STRING_OP, "string"},
    {EFI_IFR_ORDERED_LIST_OP, "ordered-list"},
};

// Opcodes outside the table fall back to their IFR name, so an item still gets a kind.
std::string KindName(UINT8 OpCode) {
  for (const KIND_NAME &K : KIND_NAME_TABLE) {
    if (K.OpCode == OpCode) {
      return K.Kind;
    }
  }
  return OpcodeName(OpCode);
}

// A number as the browser displays it for the question's flags.
std::string DisplayNumber(const IFR_OPCODE &Question, UINT64 Value) {
  char Buffer[32];
  UINT8 Display = Question.Flags & EFI_IFR_DISPLAY;
  if (Question.OpCode == EFI_IFR_NUMERIC_OP && Display == EFI_IFR_DISPLAY_UINT_HEX) {
    std::snprintf(Buffer, sizeof(Buffer), "0x%llX", static_cast<unsigned long long>(Value));
  } else if (Question.OpCode == EFI_IFR_NUMERIC_OP && Display == EFI_IFR_DISPLAY_INT_DEC &&
             Question.Width < 8 && (Value >> (8 * Question.Width - 1)) != 0) {
    // Sign extension by hand: a one-byte value 254 has its top bit set, so it becomes 254 - 256 =
    // -2. Non-negative values of these widths take the unsigned branch below, which prints the
    // same digits.
    long long Signed = static_cast<long long>(Value) - (1ll << (8 * Question.Width));
    std::snprintf(Buffer, sizeof(Buffer), "%lld", Signed);
  } else if (Question.OpCode == EFI_IFR_NUMERIC_OP && Display == EFI_IFR_DISPLAY_INT_DEC &&
             Question.Width == 8) {
    // Eight bytes need their own branch because a shift by 64 bits is undefined; the cast alone
    // reinterprets the sign.
    std::snprintf(Buffer, sizeof(Buffer), "%lld", static_cast<long long>(Value));
  } else {
    std::snprintf(Buffer, sizeof(Buffer), "%llu", static_cast<unsigned long long>(Value));
  }
  return Buffer;
}

// Builds one page and is meant for a single Build call, because Page, Shown and the caches keep
// their contents afterwards. It holds references to the decoded input and options, which must
// outlive it.
class PAGE_BUILDER {
 public:
  PAGE_BUILDER(const IFR_DECODE &F, const STRING_DECODE &S, std::span<const UINT8> R,
               const PAGE_OPTIONS &O)
      : Forms(F), Strings(S), Record(R), Options(O), Eval(EvaluatePage(F, R)) {}

  // Errors come out in the order decoding, evaluation, page building. Without any form, or with an
  // unknown start form, the page returned has errors but no forms.
  PAGE_VIEW Build() {
    Page.Errors = Forms.Errors;
    Page.Errors.insert(Page.Errors.end(), Eval.Errors.begin(), Eval.Errors.end());
    CollectForms();
    if (FormOrder.empty()) {
      Page.Errors.push_back({0, "the package holds no form"});
      return Page;
    }
    // Zero means no choice was made, and the first form in package order is used.
    EFI_FORM_ID Start = Options.StartForm != 0 ? Options.StartForm : FormOrder.front();
    if (FormOpcode.count(Start) == 0) {
      Page.Errors.push_back({0, "the package has no form " + std::to_string(Start)});
      return Page;
    }
    MarkReachable(Start);
    Walk(Start, true);
    // Forms the first walk did not place become roots of their own, in package order. Each such
    // walk may place further forms below its root, hence the check of Shown on every turn.
    if (Options.IncludeHidden) {
      for (EFI_FORM_ID Id : FormOrder) {
        if (Shown.count(Id) == 0) {
          Walk(Id, false);
        }
      }
    }
    return Page;
  }

 private:
  void CollectForms() {
    const std::vector<IFR_OPCODE> &Ops = Forms.Opcodes;
    for (size_t I = 0; I < Ops.size(); I++) {
      if (Ops[I].OpCode == EFI_IFR_FORM_OP && Ops[I].Decoded) {
        // The first form with an id wins. A later duplicate is reported, and its items never
        // appear because lookups by id lead to the first opcode.
        if (FormOpcode.emplace(Ops[I].FormId, I).second) {
          FormOrder.push_back(Ops[I].FormId);
        } else {
          Page.Errors.push_back({Ops[I].Offset, "form id " + std::to_string(Ops[I].FormId) +
                                                    " is used a second time"});
        }
      }
    }
    for (const STATEMENT_STATE &S : Eval.Statements) {
      // A statement may sit inside conditional scopes, so the parent chain is climbed until a form
      // opcode turns up: for a text in a suppress-if in a form, that takes two steps. Statements
      // with no form above them are dropped.
      for (size_t P = Ops[S.OpcodeIndex].Parent; P != NO_INDEX; P = Ops[P].Parent) {
        if (Ops[P].OpCode == EFI_IFR_FORM_OP) {
          FormStatements[P].push_back(S.OpcodeIndex);
          break;
        }
      }
    }
  }

  // The items of a form, built once.
  const std::vector<PAGE_ITEM> &Items(EFI_FORM_ID Id) {
    // Caching does more than save time: building an item can add an error to the page, and both
    // MarkReachable and Walk ask for the same forms. The returned reference stays valid because
    // later insertions into a std::map do not move its elements. Id must be a key of FormOpcode.
    auto Cached = FormItems.find(Id);
    if (Cached != FormItems.end()) {
      return Cached->second;
    }
    std::vector<PAGE_ITEM> &Out = FormItems[Id];
    auto Found = FormStatements.find(FormOpcode.at(Id));
    if (Found != FormStatements.end()) {
      for (size_t Index : Found->second) {
        Out.push_back(Item(Index));
      }
    }
    return Out;
  }

  // Index must belong to a statement of the evaluation, since the lookup result is dereferenced;
  // CollectForms gathers only such indices. Hidden items are built too, and Walk decides later
  // whether to leave them out.
  PAGE_ITEM Item(size_t Index) {
    const IFR_OPCODE &Op = Forms.Opcodes[Index];
    const STATEMENT_STATE &S = *Eval.FindStatement(Index);
    PAGE_ITEM It;
    It.OpcodeIndex = Index;
    It.OpCode = Op.OpCode;
    It.Kind = KindName(Op.OpCode);
    It.QuestionId = Op.IsQuestion ? Op.QuestionId : 0;
    It.Prompt = Strings.Text(Op.Prompt);
    It.Help = Strings.Text(Op.Help);
    It.State = S.State;
    It.ReadOnly = S.ReadOnly;
    if (Op.OpCode == EFI_IFR_TEXT_OP) {
      It.Text = Strings.Text(Op.Text);
    }
    // A link takes this branch before the width test, so it gets a target form and never a value.
    if (Op.OpCode == EFI_IFR_REF_OP) {
      It.TargetForm = Op.FormId;
    } else if (QuestionWidth(Op) != 0) {
      FillValue(Op, Index, It);
    }
    // Conditions that hide the item are listed ahead of those that gray it.
    for (size_t C : S.HiddenBy) {
      It.Conditions.push_back(Describe(C));
    }
    for (size_t C : S.GrayedBy) {
      It.Conditions.push_back(Describe(C));
    }
    for (size_t C : S.Enclosing) {
      It.Enclosing.push_back(Describe(C));
    }
    return It;
  }

  void FillValue(const IFR_OPCODE &Op, size_t Index, PAGE_ITEM &It) {
    std::string Why;
    It.Value = ReadQuestionValue(Op, Record, Eval.VarStoreId, &Why);
    // An unreadable value shows as a question mark with the reason among the page errors, while
    // the limits and options stay unset.
    if (!It.Value) {
      It.ValueText = "?";
      Page.Errors.push_back({Op.Offset, Why});
      return;
    }
    if (Op.OpCode == EFI_IFR_CHECKBOX_OP) {
      It.ValueText = *It.Value != 0 ? "[X]" : "[ ]";
      return;
    }
    It.ValueText = DisplayNumber(Op, *It.Value);
    It.Minimum = Op.Minimum;
    It.Maximum = Op.Maximum;
    It.Hexadecimal =
        Op.OpCode == EFI_IFR_NUMERIC_OP && (Op.Flags & EFI_IFR_DISPLAY) == EFI_IFR_DISPLAY_UINT_HEX;
    if (Op.OpCode != EFI_IFR_ONE_OF_OP) {
      return;
    }
    // Opcodes are a flat list in which the contents of a scope follow its opener at greater depth,
    // so the first opcode at the same or a lower depth ends the one-of.
    for (size_t J = Index + 1; J < Forms.Opcodes.size(); J++) {
      const IFR_OPCODE &Option = Forms.Opcodes[J];
      if (Option.Depth <= Op.Depth) {
        break;
      }
      if (Option.Parent != Index || Option.OpCode != EFI_IFR_ONE_OF_OPTION_OP || !Option.Decoded) {
        continue;
      }
      It.Options.emplace_back(Option.Value, Strings.Text(Option.Text));
      // The first matching option supplies the text, even if a later one repeats the value. With
      // no match ValueText remains the plain number and ValueIsOption stays false, which ItemLine
      // prints as "(no option)".
      if (Option.Value == *It.Value && !It.ValueIsOption) {
        It.ValueText = Strings.Text(Option.Text);
        It.ValueIsOption = true;
      }
    }
  }

  std::string Describe(size_t ConditionIndex) {
    const CONDITION_VALUE &C = Eval.Conditions.at(ConditionIndex);
    std::string Text = OpcodeName(C.OpCode) + " " + FormatExpression(Forms, C);
    std::string With;
    std::set<EFI_QUESTION_ID> Seen;
    for (const QUESTION_INPUT &In : C.Inputs) {
      // An expression may read a question several times, but it is named once: inputs 5, 5 and 7,
      // where 5 holds 1 and 7 has no value, give "with Q5 = 1, Q7 = ?".
      if (!Seen.insert(In.QuestionId).second) {
        continue;
      }
      std::string Name;
      auto Q = Eval.QuestionOpcode.find(In.QuestionId);
      // The storage name is optional; when the callback is set and the question is known, its
      // result goes between the id and the value.
      if (Options.StorageName && Q != Eval.QuestionOpcode.end()) {
        Name = Options.StorageName(Forms.Opcodes[Q->second]);
      }
      With += (With.empty() ? "" : ", ") + std::string("Q") + std::to_string(In.QuestionId) +
              (Name.empty() ? "" : " " + Name) + " = " +
              (In.Value ? std::to_string(*In.Value) : std::string("?"));
    }
    if (!With.empty()) {
      Text += " with " + With;
    }
    if (!C.Error.empty()) {
      Text += " (not evaluated: " + C.Error + ")";
    }
    return Text;
  }

  // The forms a user can open: links that are shown (not hidden, not grayed) from Start.
  void MarkReachable(EFI_FORM_ID Start) {
    std::vector<EFI_FORM_ID> Queue{Start};
    Reachable.insert(Start);
    while (!Queue.empty()) {
      // Taking from the back makes this a stack, which is harmless because only the resulting set
      // matters, not the order of visits.
      EFI_FORM_ID Id = Queue.back();
      Queue.pop_back();
      for (const PAGE_ITEM &It : Items(Id)) {
        // The insert comes last so that only existing targets of usable links are recorded; its
        // result also stops link cycles, as a form already in the set is not queued again.
        if (It.OpCode == EFI_IFR_REF_OP && It.State == ITEM_STATE::Shown &&
            FormOpcode.count(It.TargetForm) != 0 && Reachable.insert(It.TargetForm).second) {
          Queue.push_back(It.TargetForm);
        }
      }
    }
  }

  // Depth-first from Root; a link's target is placed below it when it has not been placed
  // yet and the link is usable, or (with hidden items) when no usable link reaches it.
  void Walk(EFI_FORM_ID Root, bool FromStart) {
    struct PENDING {
      EFI_FORM_ID Id;
      unsigned Depth;
      size_t ParentForm;
      size_t ParentItem;
    };
    std::vector<PENDING> Stack{{Root, 0, NO_INDEX, NO_INDEX}};
    while (!Stack.empty()) {
      PENDING P = Stack.back();
      Stack.pop_back();
      // The check is made on removal, not when pushing, because several links can queue the same
      // form before it is placed. If the start form links to A and B, and A also links to B, B
      // ends up below A and the older entry is dropped here.
      if (!Shown.insert(P.Id).second) {
        continue;
      }
      // This is the index the form will get when it is appended below; nothing else may be added
      // to Page.Forms in between, as the children already record it as their parent.
      size_t FormIndex = Page.Forms.size();
      const IFR_OPCODE &FormOp = Forms.Opcodes[FormOpcode.at(P.Id)];
      PAGE_FORM Form;
      Form.FormId = P.Id;
      Form.Title = Strings.Text(FormOp.Text);
      Form.Depth = P.Depth;
      Form.ParentForm = P.ParentForm;
      Form.ParentItem = P.ParentItem;
      Form.Reachable = FromStart && Reachable.count(P.Id) != 0;
      if (P.ParentForm != NO_INDEX) {
        // Only the link that placed the form gets a target index, which keeps the printed
        // structure a tree even when links form cycles. The parent is already in Page.Forms at
        // this point.
        Page.Forms[P.ParentForm].Items[P.ParentItem].TargetIndex = FormIndex;
      }
      std::vector<PENDING> Children;
      // Each item is copied because it is moved into the form below, while the cached list must
      // stay intact.
      for (PAGE_ITEM It : Items(P.Id)) {
        if (It.State == ITEM_STATE::Hidden && !Options.IncludeHidden) {
          continue;
        }
        if (It.OpCode == EFI_IFR_REF_OP) {
          bool Usable = It.State == ITEM_STATE::Shown;
          if (FormOpcode.count(It.TargetForm) == 0) {
            Page.Errors.push_back({Forms.Opcodes[It.OpcodeIndex].Offset,
                                   "link to form " + std::to_string(It.TargetForm) +
                                       ", which the package does not hold"});
          } else if (Shown.count(It.TargetForm) == 0 &&
                     (Usable || (Options.IncludeHidden && Reachable.count(It.TargetForm) == 0))) {
            // The parent item is its position among the items kept so far, not in the cached list,
            // which may contain skipped hidden items.
            Children.push_back({It.TargetForm, P.Depth + 1, FormIndex, Form.Items.size()});
          }
        }
        Form.Items.push_back(std::move(It));
      }
      Page.Forms.push_back(std::move(Form));
      // Pushing in reverse puts the first link on top, so its whole subtree is placed before the
      // second link is looked at.
      Stack.insert(Stack.end(), Children.rbegin(), Children.rend());
    }
  }

  const IFR_DECODE &Forms;
  const STRING_DECODE &Strings;
  std::span<const UINT8> Record;
  const PAGE_OPTIONS &Options;
  PAGE_EVALUATION Eval;
  PAGE_VIEW Page;
  std::map<EFI_FORM_ID, size_t> FormOpcode;
  std::vector<EFI_FORM_ID> FormOrder;
  // The key is the form's opcode index, not its id, so statements of two forms sharing an id are
  // not mixed.
  std::map<size_t, std::vector<size_t>> FormStatements;
  std::map<EFI_FORM_ID, std::vector<PAGE_ITEM>> FormItems;
  std::set<EFI_FORM_ID> Reachable;
  std::set<EFI_FORM_ID> Shown;
};

std::string ItemLine(const PAGE_ITEM &It) {
  std::string Line = It.Kind;
  // Question id zero stands for no question and is left out; links show their target form instead.
  if (It.QuestionId != 0 && It.OpCode != EFI_IFR_REF_OP) {
    Line += " " + std::to_string(It.QuestionId);
  }
  Line += " " + QuoteText(It.Prompt, 0);
  if (It.OpCode == EFI_IFR_TEXT_OP && !It.Text.empty()) {
    Line += " " + QuoteText(It.Text, 0);
  }
  if (It.OpCode == EFI_IFR_REF_OP) {
    Line += " -> form " + std::to_string(It.TargetForm);
  } else if (!It.ValueText.empty()) {
    Line += " = ";
    if (It.ValueIsOption) {
      Line += std::to_string(*It.Value) + " " + QuoteText(It.ValueText, 0);
    } else if (It.OpCode == EFI_IFR_ONE_OF_OP) {
      Line += It.ValueText + " (no option)";
    } else {
      Line += It.ValueText;
    }
  }
  // Hidden takes precedence over read-only, and the bracket opened here is closed after the
  // conditions, giving for example "[read-only: first; second]".
  if (It.State == ITEM_STATE::Hidden) {
    Line += " [hidden";
  } else if (It.ReadOnly) {
    Line += " [read-only";
  }
  if (It.State == ITEM_STATE::Hidden || It.ReadOnly) {
    for (size_t I = 0; I < It.Conditions.size(); I++) {
      Line += (I == 0 ? ": " : "; ") + It.Conditions[I];
    }
    Line += "]";
  }
  return Line;
}

}  // namespace

PAGE_VIEW BuildPageView(const IFR_DECODE &Forms, const STRING_DECODE &Strings,
                        std::span<const UINT8> Record, const PAGE_OPTIONS &Options) {
  return PAGE_BUILDER(Forms, Strings, Record, Options).Build();
}

std::string FormatPageText(const PAGE_VIEW &Page) {
  std::string Out;
  // Each form is printed below the link that leads to it; the rest of the linking form
  // follows the target's whole tree. Forms without a parent start trees of their own.
  struct CURSOR {
    size_t Form;
    size_t NextItem;
    unsigned Level;
  };
  std::vector<CURSOR> Stack;
  // Roots are pushed last to first so that they are printed in page order.
  for (size_t I = Page.Forms.size(); I > 0; I--) {
    if (Page.Forms[I - 1].ParentForm == NO_INDEX) {
      Stack.push_back({I - 1, 0, 0});
    }
  }
  while (!Stack.empty()) {
    CURSOR &Top = Stack.back();
    const PAGE_FORM &Form = Page.Forms[Top.Form];
    std::string Indent(2 * Top.Level, ' ');
    // The title is printed once: NextItem moves on with the first item, and an empty form is
    // popped right after its title.
    if (Top.NextItem == 0) {
      Out += Indent + "Form " + std::to_string(Form.FormId) + " " + QuoteText(Form.Title, 0) +
             (Form.Reachable ? "" : " [not reachable]") + "\n";
    }
    if (Top.NextItem == Form.Items.size()) {
      Stack.pop_back();
      continue;
    }
    // The cursor advances before the descent, so once the target's tree is finished printing
    // resumes at the item after the link.
    const PAGE_ITEM &It = Form.Items[Top.NextItem++];
    Out += Indent + "  " + ItemLine(It) + "\n";
    if (It.TargetIndex != NO_INDEX) {
      // Two levels are added because items are already indented one level below their form: a
      // root's items start at column 2, a linked form's title at 4 and its items at 6. Top must
      // not be used after the push, which may reallocate the stack.
      unsigned Level = Top.Level + 2;
      Stack.push_back({It.TargetIndex, 0, Level});
    }
  }
  for (const IFR_DIAGNOSTIC &E : Page.Errors) {
    Out += "error at offset " + std::to_string(E.Offset) + ": " + E.Message + "\n";
  }
  return Out;
}

std::string RenderPage(std::span<const UINT8> FormPackage, std::span<const UINT8> StringPackage,
                       std::span<const UINT8> Record, const PAGE_OPTIONS &Options) {
  IFR_DECODE Forms = DecodeFormPackage(FormPackage);
  STRING_DECODE Strings = DecodeStringPackage(StringPackage);
  PAGE_VIEW Page = BuildPageView(Forms, Strings, Record, Options);
  // The builder copies only decoding errors of the form package, so those of the string package
  // are added here, marked because their offsets refer to a different buffer.
  for (const IFR_DIAGNOSTIC &E : Strings.Errors) {
    Page.Errors.push_back({E.Offset, "string package: " + E.Message});
  }
  return FormatPageText(Page);
}

}  // namespace hostifr
