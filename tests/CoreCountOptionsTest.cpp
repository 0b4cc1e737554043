// The run-time "CCD Control" and "Core control" questions: their option lists for every
// listed count and class, read back from the package list the database holds; the splice
// between labels and its refusal of malformed package lists; the opcode buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cpu/ProcessorClass.h"
#include "harness/DriverStart.h"
#include "platform/Globals.h"
#include "setup/ConfigAccess.h"
#include "setup/CoreCountOptions.h"
#include "setup/FormSetIds.h"
#include "setup/FormUpdate.h"
#include "setup/OpcodeBuffer.h"
#include "tests/BootedDriver.h"

namespace {

using drivertest::Board;
using drivertest::BOOTED_DRIVER;
using BYTES = std::vector<uint8_t>;

// One option as a test compares it: the text's string id and the value it stores. The defaulted
// equality lets whole option lists be compared at once.
struct OPTION {
  EFI_STRING_ID Text;
  UINT64 Value;
  bool operator==(const OPTION &) const = default;
};

// The option texts and values of the one-complex, two-complex and CCD tables.
constexpr OPTION ONE = {33, 1}, TWO_2_0 = {35, 3}, THREE = {36, 4}, FOUR_4_0 = {38, 6},
                 FIVE = {39, 8}, SIX_6_0 = {41, 9}, SEVEN = {42, 10};
// The values 2, 5 and 7 fill the gaps in the one-complex values 1, 3, 4, 6, 8, 9 and 10, so a
// value belongs to one table only.
constexpr OPTION TWO_1_1 = {34, 2}, FOUR_2_2 = {37, 5}, SIX_3_3 = {40, 7};
// The text ids do not follow the values (value 1 has text 30, value 2 has text 26), so both must
// be spelled out. There is no entry with value 5.
constexpr OPTION CCD_1 = {30, 1}, CCD_2 = {26, 2}, CCD_3 = {27, 3}, CCD_4 = {28, 4},
                 CCD_6 = {29, 6};
// Put in front of each expected list by the tests, so the case tables leave it out.
constexpr OPTION AUTO = {9, 0};

// Lets a failed comparison print the texts and values instead of raw bytes.
std::ostream &operator<<(std::ostream &Out, const OPTION &O) {
  return Out << "{" << O.Text << ", " << O.Value << "}";
}

bool IsLabel(const hostifr::IFR_OPCODE &Op, UINT16 Number) {
  // The extension fields count only for a GUID opcode that the decoder marked as an extension, so
  // those two tests come before the number is compared.
  return Op.OpCode == EFI_IFR_GUID_OP && Op.IsExtension && Op.ExtendOp == EFI_IFR_EXTEND_OP_LABEL &&
         Op.ExtendValue == Number;
}

// The opcodes between a label pair of form 25, or nullopt when the pair is not found there.
std::optional<std::vector<hostifr::IFR_OPCODE>> BetweenLabels(const BYTES &FormPackage,
                                                              UINT16 Start, UINT16 End) {
  // Walks the decoded opcodes in order and tracks two things: the form being read and whether its
  // start label has been seen. Labels are not part of the result.
  const hostifr::IFR_DECODE Forms = hostifr::DecodeFormPackage(FormPackage);
  EXPECT_TRUE(Forms.Ok());
  EFI_FORM_ID Form = 0;
  // Doubles as the "start label seen" state: while it is empty, opcodes are dropped and an end
  // label is ignored.
  std::optional<std::vector<hostifr::IFR_OPCODE>> Found;
  for (const hostifr::IFR_OPCODE &Op : Forms.Opcodes) {
    if (Op.OpCode == EFI_IFR_FORM_OP) {
      Form = Op.FormId;
    }
    // The form id holds until the next FORM opcode, so everything ahead of the first form counts
    // as form 0 and is skipped.
    if (Form != KRX_CORE_COUNT_FORM_ID) {
      continue;
    }
    if (IsLabel(Op, Start)) {
      // A second start label would begin the collection again from empty.
      Found.emplace();
    } else if (IsLabel(Op, End) && Found) {
      return Found;
    } else if (Found) {
      Found->push_back(Op);
    }
  }
  // Reached also when the start label was found but no end label followed it. A pair with nothing
  // between gives an empty vector instead, and callers rely on that difference.
  return std::nullopt;
}

// Present tells "nothing was spliced in" apart from a question that has no options.
struct SPLICED_QUESTION {
  bool Present = false;
  std::vector<OPTION> Options;
};

// Checks the shape of a spliced one-of and returns its options.
SPLICED_QUESTION ReadSplicedQuestion(const std::vector<hostifr::IFR_OPCODE> &Ops,
                                     const CORE_COUNT_QUESTION &Question) {
  // Expects the one-of first, its options next and the closing END last. Mismatches are reported
  // without stopping, so the options are still returned for the caller's own comparison.
  SPLICED_QUESTION Result;
  if (Ops.empty()) {
    return Result;
  }
  Result.Present = true;
  const hostifr::IFR_OPCODE &OneOf = Ops.front();
  EXPECT_EQ(OneOf.OpCode, EFI_IFR_ONE_OF_OP);
  // 2 header bytes, 4 for prompt and help, 2 each for question id, store id and offset, 1 for the
  // question flags, 1 for the flags and 3 for minimum, maximum and step make 17.
  EXPECT_EQ(OneOf.Length, 17);
  EXPECT_TRUE(OneOf.Scope);
  EXPECT_EQ(OneOf.Prompt, Question.Prompt);
  EXPECT_EQ(OneOf.Help, Question.Help);
  EXPECT_EQ(OneOf.QuestionId, Question.QuestionId);
  EXPECT_EQ(OneOf.VarStoreId, 0xF000);
  EXPECT_EQ(OneOf.VarOffset, Question.VarOffset);
  EXPECT_EQ(OneOf.QuestionFlags, EFI_IFR_FLAG_RESET_REQUIRED);
  EXPECT_EQ(OneOf.Flags, 0);
  EXPECT_EQ(OneOf.Minimum, 0u);
  EXPECT_EQ(OneOf.Maximum, 0u);
  EXPECT_EQ(OneOf.Step, 0u);
  // Skips the one-of at the front and the END at the back. With a lone opcode the loop does not
  // run, and that opcode is then checked as the END.
  for (size_t I = 1; I + 1 < Ops.size(); I++) {
    EXPECT_EQ(Ops[I].OpCode, EFI_IFR_ONE_OF_OPTION_OP);
    // 2 header bytes, 2 of text id, 1 of flags, 1 of type and a single value byte, as the 8-bit
    // value type requires.
    EXPECT_EQ(Ops[I].Length, 7);
    EXPECT_EQ(Ops[I].ValueType, EFI_IFR_TYPE_NUM_SIZE_8);
    // Only "Auto" carries a flag: the default.
    EXPECT_EQ(Ops[I].Flags, I == 1 ? EFI_IFR_OPTION_DEFAULT : 0) << "option " << I;
    Result.Options.push_back({Ops[I].Text, Ops[I].Value});
  }
  EXPECT_EQ(Ops.back().OpCode, EFI_IFR_END_OP);
  return Result;
}

// A booted driver whose stored record claims the given topology and class.
struct TOPOLOGY_CASE {
  UINT8 ComplexesPerCcd;
  UINT8 CoresPerComplex;
  UINT32 ProcessorClass;
  std::vector<OPTION> Expected;  // after "Auto"
};

// Both the count and the class choose the entries. With 6 cores in one complex, class F17M30 is
// offered 1 to 5, while F19M20 gets only 1, 2 and 4. The full count itself is not in the list. A
// count too small for any entry still yields a question, holding "Auto" alone.
TEST(CoreControlOptions, ListsForEveryCountAndClass) {
  const TOPOLOGY_CASE Cases[] = {
      {1, 8, ProcClassF19M20, {ONE, TWO_2_0, FOUR_4_0, SIX_6_0}},
      {1, 8, ProcClassF17M70, {TWO_2_0, THREE, FOUR_4_0, FIVE, SIX_6_0, SEVEN}},
      {1, 8, ProcClassF17M60, {TWO_2_0, THREE, FOUR_4_0, FIVE, SIX_6_0, SEVEN}},
      {1, 6, ProcClassF17M30, {ONE, TWO_2_0, THREE, FOUR_4_0, FIVE}},
      {1, 6, ProcClassF19M20, {ONE, TWO_2_0, FOUR_4_0}},
      {1, 2, ProcClassF17M70, {}},
      {1, 1, ProcClassF17M18, {}},
      {1, 0, ProcClassF17M18, {}},
      // Beyond the one-complex table: every entry, none invented.
      {1, 12, ProcClassF19M50Pkg2, {ONE, TWO_2_0, THREE, FOUR_4_0, FIVE, SIX_6_0, SEVEN}},
      {2, 8, ProcClassF17M70, {TWO_1_1, FOUR_2_2, SIX_3_3}},
      {2, 6, ProcClassF17M70, {TWO_1_1, FOUR_2_2}},
      {2, 4, ProcClassF17M70, {TWO_1_1}},
      {2, 3, ProcClassF17M70, {}},
      {2, 16, ProcClassF17M70, {TWO_1_1, FOUR_2_2, SIX_3_3}},
      // Any complex count but 1 reads the two-complex table, 0 included.
      {0, 8, ProcClassF19M20, {TWO_1_1, FOUR_2_2, SIX_3_3}},
  };
  for (const TOPOLOGY_CASE &C : Cases) {
    const std::string Name = std::to_string(C.ComplexesPerCcd) + " complexes, " +
                             std::to_string(C.CoresPerComplex) + " cores, class 0x" +
                             std::to_string(C.ProcessorClass);
    // A fresh driver for each case keeps one case's spliced list out of the next one's form
    // package.
    BOOTED_DRIVER D("f17m70");
    ASSERT_EQ(D.Status, EFI_SUCCESS);
    // The record is changed after boot and the builder called directly, so its list must come from
    // what is stored now, not from what was detected at start.
    D.Stored().ComplexesPerCcd = C.ComplexesPerCcd;
    D.Stored().CoresPerComplex = C.CoresPerComplex;
    D.Stored().ProcessorClass = C.ProcessorClass;
    EXPECT_EQ(BuildCoreControlOptions(D.Private), EFI_SUCCESS) << Name;

    auto Between =
        BetweenLabels(D.FormPackage(), KRX_LABEL_CORE_CONTROL_START, KRX_LABEL_CORE_CONTROL_END);
    ASSERT_TRUE(Between.has_value()) << Name;
    const SPLICED_QUESTION Q = ReadSplicedQuestion(*Between, CORE_CONTROL_QUESTION);
    std::vector<OPTION> Expected = {AUTO};
    Expected.insert(Expected.end(), C.Expected.begin(), C.Expected.end());
    EXPECT_TRUE(Q.Present) << Name;
    EXPECT_EQ(Q.Options, Expected) << Name;
    // The 2 extra opcodes are the one-of and its END. For 2 complexes of 4 cores, "Auto" and one
    // entry make 4 opcodes in all.
    EXPECT_EQ(Between->size(), Expected.size() + 2) << Name;
    // The temporary buffers are released.
    EXPECT_EQ(D.P->PoolBlocksOutstanding(), 2u) << Name;
  }
}

// Counts 2, 3 and 4 are offered the entries below them, so 3 gives CCD_1 and CCD_2, while 6 and 8
// get the whole table. Numbers without a row of their own, such as 7, also get everything.
TEST(CcdControlOptions, ListsForEveryCount) {
  const std::pair<UINT8, std::vector<OPTION>> Cases[] = {
      {2, {CCD_1}},
      {3, {CCD_1, CCD_2}},
      {4, {CCD_1, CCD_2, CCD_3}},
      {6, {CCD_1, CCD_2, CCD_3, CCD_4, CCD_6}},
      {8, {CCD_1, CCD_2, CCD_3, CCD_4, CCD_6}},
      // Beyond the table: every entry, none invented.
      {7, {CCD_1, CCD_2, CCD_3, CCD_4, CCD_6}},
      {12, {CCD_1, CCD_2, CCD_3, CCD_4, CCD_6}},
  };
  for (const auto &[Count, Options] : Cases) {
    BOOTED_DRIVER D("f17m70");
    ASSERT_EQ(D.Status, EFI_SUCCESS);
    // Only the CCD count is varied here; the rest of the stored record stays as the boot left it.
    D.Stored().CcdCount = Count;
    EXPECT_EQ(BuildCcdControlOptions(D.Private), EFI_SUCCESS) << int(Count);
    auto Between =
        BetweenLabels(D.FormPackage(), KRX_LABEL_CCD_CONTROL_START, KRX_LABEL_CCD_CONTROL_END);
    ASSERT_TRUE(Between.has_value()) << int(Count);
    std::vector<OPTION> Expected = {AUTO};
    Expected.insert(Expected.end(), Options.begin(), Options.end());
    EXPECT_EQ(ReadSplicedQuestion(*Between, CCD_CONTROL_QUESTION).Options, Expected) << int(Count);
  }
}

// Unlike the core question, which appears even with "Auto" alone, this one is left out entirely
// and the call still succeeds.
TEST(CcdControlOptions, NoQuestionForOneCcdOrNone) {
  for (UINT8 Count : {0, 1}) {
    BOOTED_DRIVER D("f17m70");
    ASSERT_EQ(D.Status, EFI_SUCCESS);
    D.Stored().CcdCount = Count;
    const BYTES Before = D.FormPackage();
    EXPECT_EQ(BuildCcdControlOptions(D.Private), EFI_SUCCESS);
    // The count is judged before the database is asked for anything, so not even an export
    // happens.
    EXPECT_EQ(D.P->Count("ExportPackageLists"), 0u);
    EXPECT_EQ(D.FormPackage(), Before);
    // The label pair must still be in the form, empty, since a later build needs it to find its
    // place.
    EXPECT_EQ(BetweenLabels(Before, KRX_LABEL_CCD_CONTROL_START, KRX_LABEL_CCD_CONTROL_END)->size(),
              0u);
  }
}

TEST(CoreCountOptions, NothingIsBuiltWithoutTheStoredRecord) {
  BOOTED_DRIVER D("f17m70");
  ASSERT_EQ(D.Status, EFI_SUCCESS);
  // Erased only after a successful boot, so the builders' own read of the record is what fails.
  D.P->Variables().Erase(KRX_SETUP_VARIABLE_NAME, KRX_SETUP_VARIABLE_GUID);
  const BYTES Before = D.FormPackage();
  EXPECT_EQ(BuildCoreControlOptions(D.Private), EFI_NOT_FOUND);
  EXPECT_EQ(BuildCcdControlOptions(D.Private), EFI_NOT_FOUND);
  // The failure must come before any update: the form keeps exactly the bytes it had.
  EXPECT_EQ(D.FormPackage(), Before);
  EXPECT_EQ(D.P->PoolBlocksOutstanding(), 2u);
}

// Goes through the browser callback rather than the builders, to check what triggers them and that
// they run once.
TEST(CoreCountOptions, FirstFormOpenBuildsBothListsOnce) {
  BOOTED_DRIVER D("f17m70");
  ASSERT_EQ(D.Status, EFI_SUCCESS);
  D.Stored().CcdCount = 2;
  D.Stored().ComplexesPerCcd = 2;
  D.Stored().CoresPerComplex = 4;
  EFI_IFR_TYPE_VALUE Value{};
  EFI_BROWSER_ACTION_REQUEST Request = 0;
  ASSERT_EQ(D.Access->Callback(D.Access, EFI_BROWSER_ACTION_FORM_OPEN, 2003, 0, &Value, &Request),
            EFI_SUCCESS);
  // One update for each of the two lists.
  EXPECT_EQ(D.P->Count("UpdatePackageList"), 2u);

  // CCD Control, then Core control, then SMT Control (question 27), in form 25.
  const hostifr::IFR_DECODE Forms = hostifr::DecodeFormPackage(D.FormPackage());
  // Records labels and questions as text in the order they stand, so a question spliced between
  // the wrong labels shows up as a changed sequence.
  std::vector<std::string> Order;
  EFI_FORM_ID Form = 0;
  for (const hostifr::IFR_OPCODE &Op : Forms.Opcodes) {
    // A FORM opcode switches the current form; any other opcode keeps it.
    Form = Op.OpCode == EFI_IFR_FORM_OP ? Op.FormId : Form;
    if (Form != KRX_CORE_COUNT_FORM_ID) {
      continue;
    }
    if (Op.OpCode == EFI_IFR_GUID_OP && Op.IsExtension) {
      Order.push_back("label " + std::to_string(Op.ExtendValue));
    } else if (Op.IsQuestion) {
      Order.push_back("question " + std::to_string(Op.QuestionId));
    }
  }
  const std::vector<std::string> Expected = {"label 8201", "question 3001", "label 8202",
                                             "label 8199", "question 3002", "label 8200",
                                             "question 27"};
  EXPECT_EQ(Order, Expected);

  // Later opens, of any form, build nothing, even after the stored counts change.
  D.Stored().CcdCount = 8;
  // Taken after the first open, so the comparison below sees only exports made by the second one.
  const size_t Exports = D.P->Count("ExportPackageLists");
  EXPECT_EQ(D.Access->Callback(D.Access, EFI_BROWSER_ACTION_FORM_OPEN, 18, 0, &Value, &Request),
            EFI_SUCCESS);
  EXPECT_EQ(D.P->Count("ExportPackageLists"), Exports);
  // This global is what remembers that the lists were built.
  EXPECT_TRUE(gFormOpenListsBuilt);
}

// Eight cores first give three entries, then four cores give one. If the second build added to the
// form instead of replacing, the earlier entries would still be read back.
TEST(CoreCountOptions, RebuildingReplacesTheEarlierList) {
  BOOTED_DRIVER D("f17m70");
  ASSERT_EQ(D.Status, EFI_SUCCESS);
  D.Stored().ComplexesPerCcd = 2;
  D.Stored().CoresPerComplex = 8;
  ASSERT_EQ(BuildCoreControlOptions(D.Private), EFI_SUCCESS);
  D.Stored().CoresPerComplex = 4;
  ASSERT_EQ(BuildCoreControlOptions(D.Private), EFI_SUCCESS);
  auto Between =
      BetweenLabels(D.FormPackage(), KRX_LABEL_CORE_CONTROL_START, KRX_LABEL_CORE_CONTROL_END);
  ASSERT_TRUE(Between.has_value());
  EXPECT_EQ(ReadSplicedQuestion(*Between, CORE_CONTROL_QUESTION).Options,
            (std::vector<OPTION>{AUTO, TWO_1_1}));
}

// ---- The splice over package lists the platform hands back ----

BYTES Opcode(UINT8 Op, UINT8 Length, bool Scope, BYTES Body) {
  // The second byte packs the length into its low 7 bits and the scope into the top bit: length 23
  // with scope gives 0x97. Length is taken as given, so the body must hold Length - 2 bytes.
  BYTES Result = {Op, UINT8(Length | (Scope ? 0x80 : 0))};
  for (uint8_t Byte : Body) {
    Result.push_back(Byte);
  }
  return Result;
}

// Copies the structure as it lies in memory, which is also how a GUID stands in a package.
BYTES GuidBytes(const EFI_GUID &Guid) {
  BYTES Result(16);
  std::memcpy(Result.data(), &Guid, 16);
  return Result;
}

BYTES FormSet(const EFI_GUID &Guid) {
  BYTES Body = GuidBytes(Guid);
  // Title string 2, help string 3 and a zero flags byte. With the GUID that makes 21 bytes of body
  // for the stated length of 23.
  Body.insert(Body.end(), {2, 0, 3, 0, 0});
  return Opcode(EFI_IFR_FORM_SET_OP, 23, true, Body);
}
// The id is stored low byte first, so form 25 becomes 0x19 0x00; title string 4 follows.
BYTES Form(EFI_FORM_ID Id) {
  return Opcode(EFI_IFR_FORM_OP, 6, true, {UINT8(Id), UINT8(Id >> 8), 4, 0});
}
BYTES Label(UINT16 Number) {
  BYTES Body = GuidBytes(EFI_IFR_TIANO_GUID);
  // The label number is also low byte first: 8199 is 0x2007 and is stored as 0x07 0x20.
  Body.insert(Body.end(), {EFI_IFR_EXTEND_OP_LABEL, UINT8(Number), UINT8(Number >> 8)});
  return Opcode(EFI_IFR_GUID_OP, 21, false, Body);
}
BYTES End() {
  return Opcode(EFI_IFR_END_OP, 2, false, {});
}
// Neutral filler for a form. It opens no scope, so it needs no END of its own.
BYTES Subtitle() {
  return Opcode(EFI_IFR_SUBTITLE_OP, 7, false, {5, 0, 0, 0, 0});
}

BYTES Join(const std::vector<BYTES> &Parts) {
  BYTES Result;
  for (const BYTES &Part : Parts) {
    for (uint8_t Byte : Part) {
      Result.push_back(Byte);
    }
  }
  return Result;
}

BYTES Package(UINT8 Type, const BYTES &Body) {
  // The length covers the 4-byte header too and goes into three bytes: a body of 4 bytes gives 8.
  const size_t Length = Body.size() + 4;
  return Join({{UINT8(Length), UINT8(Length >> 8), UINT8(Length >> 16), Type}, Body});
}

// Form 24 comes first so that the code under test has to walk past a complete form before it
// reaches the wanted one. The last two ENDs close form Id and the form set.
BYTES FormsPackage(const EFI_GUID &Guid, EFI_FORM_ID Id, const std::vector<BYTES> &Content) {
  return Package(EFI_HII_PACKAGE_FORMS, Join({FormSet(Guid), Form(24), Subtitle(), End(), Form(Id),
                                              Join(Content), End(), End()}));
}

// The header is 20 bytes: the GUID and, at offset 16, a length that starts as zeros and is filled
// in once the total is known. The closing end package is counted in it.
BYTES List(const std::vector<BYTES> &Packages) {
  BYTES Result = Join({GuidBytes(KRX_SETUP_FORMSET_GUID),
                       {0, 0, 0, 0},
                       Join(Packages),
                       {4, 0, 0, EFI_HII_PACKAGE_END}});
  const uint32_t Length = uint32_t(Result.size());
  std::memcpy(&Result[16], &Length, 4);
  return Result;
}

// A stand-in database that exports given bytes and records the update.
BYTES gExported;
UINTN gSecondReport;  // the size the delivering call reports; 0: the bytes delivered
// What the size probe, the call without a buffer, returns. EFI_BUFFER_TOO_SMALL is the normal
// answer.
EFI_STATUS gProbeStatus;
EFI_STATUS gUpdateStatus;
// Stays empty until an update is made, which is how tests see that the form was left alone.
std::optional<BYTES> gUpdated;

EFI_STATUS EFIAPI FakeExport(IN CONST EFI_HII_DATABASE_PROTOCOL *, IN EFI_HII_HANDLE,
                             IN OUT UINTN *Size, OUT EFI_HII_PACKAGE_LIST_HEADER *Buffer) {
  // The first of two calls: it reports the size needed, whatever status the test has chosen.
  if (Buffer == nullptr) {
    *Size = gExported.size();
    return gProbeStatus;
  }
  // Refuses a buffer smaller than the list, so a caller that asks for too little gets nothing
  // copied.
  if (*Size < gExported.size()) {
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(Buffer, gExported.data(), gExported.size());
  *Size = gSecondReport != 0 ? gSecondReport : gExported.size();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeUpdate(IN CONST EFI_HII_DATABASE_PROTOCOL *, IN EFI_HII_HANDLE,
                             IN CONST EFI_HII_PACKAGE_LIST_HEADER *List) {
  const auto *Raw = reinterpret_cast<const uint8_t *>(List);
  // Copies the list, because the caller releases its buffer before the test looks. It is recorded
  // even when the status returned is a failure.
  gUpdated = BYTES(Raw, Raw + List->PackageLength);
  return gUpdateStatus;
}

// Runs the splice against the fake database, so a test can hand in any bytes and compare the
// result byte for byte. The bound platform still supplies the pool, which allows leaks to be
// counted and allocations to fail.
class FormSplice : public ::testing::Test {
 protected:
  FormSplice() : P(Board("f17m70")) {
    sim::BindDriver(P);
    Fake.ExportPackageLists = FakeExport;
    Fake.UpdatePackageList = FakeUpdate;
    gHiiDatabase = &Fake;
    // These are globals shared by the tests, so they are set anew for each one.
    gProbeStatus = EFI_BUFFER_TOO_SMALL;
    gSecondReport = 0;
    gUpdateStatus = EFI_SUCCESS;
    gUpdated.reset();
    Start = NewOpcodeBuffer();
    EndBuffer = NewOpcodeBuffer();
    Options = NewOpcodeBuffer();
    // The start buffer opens with the label to look for and continues with the opcodes to insert;
    // the end buffer holds only its label.
    AddLabelOpcode(Start, KRX_LABEL_CORE_CONTROL_START);
    AddLabelOpcode(EndBuffer, KRX_LABEL_CORE_CONTROL_END);
    // The option list must be filled before the one-of is added, because adding the one-of takes
    // in the options as they are then.
    AddOneOfOptionOpcode(Options, 9, EFI_IFR_OPTION_DEFAULT, 0);
    AddOneOfOpcode(Start, 3002, 47, 31, 32, Options);
  }
  // The fixture owns the three buffers and gives them back while the platform member still exists.
  ~FormSplice() override {
    FreeOpcodeBuffer(Start);
    FreeOpcodeBuffer(EndBuffer);
    FreeOpcodeBuffer(Options);
  }

  EFI_STATUS Splice(const BYTES &Exported) {
    gExported = Exported;
    // Measured around the call alone, so the fixture's own buffers do not count. Each splice,
    // failed or not, must end with as many blocks as it began with.
    const size_t Pool = P.PoolBlocksOutstanding();
    const EFI_STATUS Status = UpdateFormBetweenLabels(nullptr, Start, EndBuffer);
    EXPECT_EQ(P.PoolBlocksOutstanding(), Pool) << "allocations released";
    return Status;
  }
  // The spliced opcodes as they must stand between the labels.
  BYTES Inserted() const {
    // Skips the 21-byte label at the front. What is left is the one-of, one option and the END: 17
    // + 7 + 2 = 26 bytes.
    return BYTES(Start->Data + sizeof(EFI_IFR_GUID_LABEL), Start->Data + Start->Used);
  }

  sim::PLATFORM P;
  EFI_HII_DATABASE_PROTOCOL Fake{};
  OpcodeBuffer *Start;
  OpcodeBuffer *EndBuffer;
  OpcodeBuffer *Options;
};

const EFI_GUID OTHER_FORM_SET = {0x12345678, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

// A delivering call that reports more than the probe asked for: only the allocated bytes are
// walked, so a list that claims the larger size is refused, and a true one is still spliced.
TEST_F(FormSplice, WalksOnlyWhatWasAllocated) {
  const BYTES Forms = FormsPackage(KRX_SETUP_FORMSET_GUID, 25, {Label(8199), Label(8200)});
  const BYTES True = List({Forms});
  BYTES Claiming = True;
  // 64 bytes more than exist. The same number goes into the list's own header and into the size
  // reported with the delivery, so the two agree and only the allocated size can expose it.
  const uint32_t Claimed = uint32_t(True.size() + 64);
  std::memcpy(&Claiming[16], &Claimed, 4);
  gSecondReport = Claimed;
  EXPECT_EQ(Splice(Claiming), EFI_NOT_FOUND);
  EXPECT_FALSE(gUpdated.has_value());
  // The larger report is still in force here; an honest list header makes it harmless.
  EXPECT_EQ(Splice(True), EFI_SUCCESS);
  ASSERT_TRUE(gUpdated.has_value());
  EXPECT_EQ(
      *gUpdated,
      List({FormsPackage(KRX_SETUP_FORMSET_GUID, 25, {Label(8199), Inserted(), Label(8200)})}));
}

TEST_F(FormSplice, ReplacesWhatStandsBetweenTheLabels) {
  // A package of another type ahead of the forms must come through untouched.
  const BYTES Strings = Package(EFI_HII_PACKAGE_STRINGS, {1, 2, 3, 4});
  const BYTES Before =
      List({Strings, FormsPackage(KRX_SETUP_FORMSET_GUID, 25,
                                  {Label(8199), Subtitle(), Subtitle(), Label(8200), Subtitle()})});
  ASSERT_EQ(Splice(Before), EFI_SUCCESS);
  const BYTES Expected =
      List({Strings, FormsPackage(KRX_SETUP_FORMSET_GUID, 25,
                                  {Label(8199), Inserted(), Label(8200), Subtitle()})});
  ASSERT_TRUE(gUpdated.has_value());
  // Comparing whole lists checks the lengths as well. Two subtitles of 7 bytes go out and 26 bytes
  // come in, so both the package and the list length must grow by 12.
  EXPECT_EQ(*gUpdated, Expected);
}

TEST_F(FormSplice, LeavesOtherFormSetsAlone) {
  // A forms package of another form set with the same form and labels is copied unchanged.
  const BYTES Other = FormsPackage(OTHER_FORM_SET, 25, {Label(8199), Label(8200)});
  const BYTES Ours = FormsPackage(KRX_SETUP_FORMSET_GUID, 25, {Label(8199), Label(8200)});
  ASSERT_EQ(Splice(List({Other, Ours})), EFI_SUCCESS);
  const BYTES Spliced =
      FormsPackage(KRX_SETUP_FORMSET_GUID, 25, {Label(8199), Inserted(), Label(8200)});
  // Only the matching form set gains the opcodes, although the other one stands first and has the
  // same labels.
  EXPECT_EQ(*gUpdated, List({Other, Spliced}));
}

// Each case breaks one thing in an otherwise usable list. All must end in the same status, with no
// update made.
TEST_F(FormSplice, MalformedOrUnmatchedListsLeaveTheFormUnchanged) {
  const BYTES Good = FormsPackage(KRX_SETUP_FORMSET_GUID, 25, {Label(8199), Label(8200)});

  BYTES ZeroOpcode = Good;
  // 4 bytes of package header and 23 of FORM_SET lead to the FORM, whose second byte is the
  // length. A walk that stepped by 0 would never move on.
  ZeroOpcode[4 + 23 + 1] = 0x80;  // the first FORM's length byte: 0 with the scope bit
  BYTES OneOpcode = Good;
  // Length 1 is less than the 2-byte opcode header itself.
  OneOpcode[4 + 23 + 1] = 0x81;
  BYTES PastPackage = Good;
  // The last byte of the package is the length byte of its final END, normally 2.
  PastPackage[PastPackage.size() - 1] = 40;  // the last END claims 40 bytes
  BYTES ZeroPackage = List({Good});
  // The first package starts right after the 20-byte list header, and its length is the three
  // bytes there.
  ZeroPackage[20] = ZeroPackage[21] = ZeroPackage[22] = 0;
  BYTES LongPackage = List({Good});
  LongPackage[21] = 0x10;  // 4 KiB more than the list holds
  BYTES LongList = List({Good});
  // The list now claims 8 bytes beyond what the export delivered.
  LongList[16] = UINT8(LongList[16] + 8);
  BYTES ShortList = List({Good});
  std::memset(&ShortList[16], 0, 4);
  // 12 is less than the 20 bytes of the header that holds this length.
  ShortList[16] = 12;
  // The list ends 2 bytes before its last package does, inside what was exported.
  BYTES LastPastList = List({Package(EFI_HII_PACKAGE_STRINGS, {1, 2, 3, 4}), Good});
  // Taking off 4 drops the end package, and 2 more cut into the forms package. The bytes are still
  // present in the buffer, so only the list's stated end can reveal the overrun.
  const uint32_t Shortened = uint32_t(LastPastList.size() - 4 - 2);
  std::memcpy(&LastPastList[16], &Shortened, 4);

  struct CASE {
    const char *Name;
    BYTES Exported;
  };
  const CASE Cases[] = {
      {"no end label", List({FormsPackage(KRX_SETUP_FORMSET_GUID, 25, {Label(8199), Subtitle()})})},
      {"end label before the start label",
       List({FormsPackage(KRX_SETUP_FORMSET_GUID, 25, {Label(8200), Label(8199)})})},
      {"labels in another form",
       List({FormsPackage(KRX_SETUP_FORMSET_GUID, 24, {Label(8199), Label(8200)})})},
      {"labels of another form set",
       List({FormsPackage(OTHER_FORM_SET, 25, {Label(8199), Label(8200)})})},
      {"no forms package", List({Package(EFI_HII_PACKAGE_STRINGS, {1, 2, 3, 4})})},
      {"opcode length 0", List({ZeroOpcode})},
      {"opcode length 1", List({OneOpcode})},
      {"opcode past its package", List({PastPackage})},
      {"package length 0", ZeroPackage},
      {"package past the list", LongPackage},
      {"list longer than the export", LongList},
      {"list shorter than its header", ShortList},
      {"last package past the list's end", LastPastList},
  };
  for (const CASE &C : Cases) {
    // Cleared for each case, so an update made by one cannot be blamed on the next.
    gUpdated.reset();
    EXPECT_EQ(Splice(C.Exported), EFI_NOT_FOUND) << C.Name;
    EXPECT_FALSE(gUpdated.has_value()) << C.Name;
  }
}

TEST_F(FormSplice, PassesOnPlatformFailures) {
  const BYTES Good = List({FormsPackage(KRX_SETUP_FORMSET_GUID, 25, {Label(8199), Label(8200)})});
  // A probe status other than "too small" is handed back as it is.
  gProbeStatus = EFI_NOT_FOUND;
  EXPECT_EQ(Splice(Good), EFI_NOT_FOUND);
  gProbeStatus = EFI_SUCCESS;
  EXPECT_EQ(Splice(Good), EFI_SUCCESS);
  EXPECT_FALSE(gUpdated.has_value()) << "a probe without a size exports nothing";

  gProbeStatus = EFI_BUFFER_TOO_SMALL;
  gUpdateStatus = EFI_OUT_OF_RESOURCES;
  // The failure of the update itself reaches the caller.
  EXPECT_EQ(Splice(Good), EFI_OUT_OF_RESOURCES);
  // Refuses the first, second and third allocation in turn. Splice also checks each time that
  // blocks obtained before the refusal are released.
  for (size_t Failing = 1; Failing <= 3; Failing++) {
    P.ClearJournal();
    P.ClearFaults();
    P.FailService("AllocatePool", Failing, EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(Splice(Good), EFI_OUT_OF_RESOURCES) << "allocation " << Failing;
  }
}

// ---- The opcode buffer ----

TEST(OpcodeBufferTest, GrowsOnlyPastItsCapacity) {
  sim::PLATFORM P(Board("f17m70"));
  sim::BindDriver(P);
  OpcodeBuffer *Buffer = NewOpcodeBuffer();
  ASSERT_NE(Buffer, nullptr);
  EXPECT_EQ(Buffer->Capacity, 512u);
  EXPECT_EQ(Buffer->Used, 0u);
  UINT8 *First = ReserveOpcodeSpace(Buffer, 500);
  ASSERT_NE(First, nullptr);
  std::memset(First, 0x5A, 500);
  UINT8 *Exact = ReserveOpcodeSpace(Buffer, 12);
  // 500 + 12 fills the 512 bytes exactly.
  EXPECT_EQ(Exact, First + 500) << "Used + n == Capacity needs no growth";
  EXPECT_EQ(Buffer->Capacity, 512u);
  UINT8 *Grown = ReserveOpcodeSpace(Buffer, 1);
  ASSERT_NE(Grown, nullptr);
  // Growth adds the request and another 512 bytes: 512 + 1 + 512 = 1025. The spare room saves a
  // new allocation for each small opcode.
  EXPECT_EQ(Buffer->Capacity, 512u + 1 + 512);
  EXPECT_EQ(Buffer->Used, 513u);
  // The earlier bytes must survive the growth. They are read through Data, because pointers handed
  // out before it may refer to the old storage.
  EXPECT_EQ(BYTES(Buffer->Data, Buffer->Data + 500), BYTES(500, 0x5A));

  UINT8 Body[120] = {};
  // 120 + 7 = 127 is the largest length that fits in 7 bits, so with the scope bit the length byte
  // reads 0xFF.
  UINT8 *Largest = AppendOpcode(Buffer, EFI_IFR_SUBTITLE_OP, Body, sizeof Body, 7, TRUE);
  ASSERT_NE(Largest, nullptr);
  EXPECT_EQ(Largest[1], 0x80 | 127);
  EXPECT_FALSE(Buffer->Failed);
  FreeOpcodeBuffer(Buffer);
  EXPECT_EQ(P.PoolBlocksOutstanding(), 0u);
}

// Once an opcode could not be added, the buffer stays failed: nothing is appended behind the
// gap and no pool is asked for, and a failed option list fails the one-of that takes it.
TEST(OpcodeBufferTest, AFailureIsSticky) {
  sim::PLATFORM P(Board("f17m70"));
  sim::BindDriver(P);
  UINT8 Body[120] = {};
  struct CASE {
    const char *Name;
    bool FailGrowth;
  };
  for (const CASE &C :
       {CASE{"opcode longer than 127 bytes", false}, CASE{"growth refused by pool", true}}) {
    OpcodeBuffer *Buffer = NewOpcodeBuffer();
    OpcodeBuffer *Start = NewOpcodeBuffer();
    ASSERT_NE(Buffer, nullptr);
    ASSERT_NE(Start, nullptr);
    // Leaves 2 bytes in use, the amount that must remain after every refused call below.
    AddEndOpcode(Buffer);
    P.ClearJournal();
    if (C.FailGrowth) {
      P.FailService("AllocatePool", 1, EFI_OUT_OF_RESOURCES);
      // With 2 bytes used, a request for the full capacity cannot fit, so the buffer has to ask
      // the pool and is refused.
      EXPECT_EQ(ReserveOpcodeSpace(Buffer, Buffer->Capacity), nullptr) << C.Name;
      EXPECT_EQ(Buffer->Capacity, 512u) << C.Name << ": a failed growth keeps the storage";
      // The pool works again from here on, so later refusals can come only from the buffer's own
      // failed state.
      P.ClearFaults();
    } else {
      // 120 + 8 = 128, one more than the length field can hold.
      EXPECT_EQ(AppendOpcode(Buffer, EFI_IFR_SUBTITLE_OP, Body, sizeof Body, 8, FALSE), nullptr)
          << C.Name;
    }
    EXPECT_TRUE(Buffer->Failed) << C.Name;
    P.ClearJournal();
    EXPECT_EQ(AddEndOpcode(Buffer), nullptr) << C.Name;
    // This request would need growth, so on a sound buffer it would show up as an allocation in
    // the journal.
    EXPECT_EQ(ReserveOpcodeSpace(Buffer, 2 * Buffer->Capacity), nullptr) << C.Name;
    EXPECT_EQ(Buffer->Used, 2u) << C.Name;
    // Start is itself in order; it fails only because the option list passed in has failed.
    EXPECT_EQ(AddOneOfOpcode(Start, 3002, 47, 31, 32, Buffer), nullptr) << C.Name;
    EXPECT_TRUE(Start->Failed) << C.Name;
    EXPECT_EQ(Start->Used, 0u) << C.Name << ": no one-of without its options";
    for (const sim::JOURNAL_ENTRY &E : P.Journal()) {
      EXPECT_NE(E.Service, "AllocatePool") << C.Name << ": a failed buffer asks for no pool";
    }
    FreeOpcodeBuffer(Buffer);
    FreeOpcodeBuffer(Start);
  }
  EXPECT_EQ(P.PoolBlocksOutstanding(), 0u);
}

TEST(OpcodeBufferTest, OpcodesAreLaidOutAsStored) {
  sim::PLATFORM P(Board("f17m70"));
  sim::BindDriver(P);
  OpcodeBuffer *Buffer = NewOpcodeBuffer();
  OpcodeBuffer *Options = NewOpcodeBuffer();
  AddLabelOpcode(Buffer, 0x2009);
  // 0xFF is stored as 0x30.
  AddOneOfOptionOpcode(Options, 0x1234, 0xFF, 0x56);  // flags masked to the default bits
  // The arguments run question id, offset, prompt, help, while the bytes hold prompt and help
  // first, then the question id, the store id 0xF000 and the offset.
  AddOneOfOpcode(Buffer, 0x0BB9, 0x002F, 0x001F, 0x0020, Options);
  // Four opcodes in a row: label, one-of, option, END. The test adds no END itself; it comes with
  // the one-of, whose second byte 0x91 is length 17 plus the scope bit.
  const BYTES Expected = Join({
      {0x5F, 21,   0x35, 0x17, 0x0B, 0x0F, 0xA0, 0x87, 0x93, 0x41, 0xB2,
       0x66, 0x53, 0x8C, 0x38, 0xAF, 0x48, 0xCE, 0x00, 0x09, 0x20},
      {0x05, 0x91, 0x1F, 0x00, 0x20, 0x00, 0xB9, 0x0B, 0x00, 0xF0, 0x2F, 0x00, 0x10, 0x00, 0x00,
       0x00, 0x00},
      {0x09, 0x07, 0x34, 0x12, 0x30, 0x00, 0x56},
      {0x29, 0x02},
  });
  EXPECT_EQ(BYTES(Buffer->Data, Buffer->Data + Buffer->Used), Expected);
  FreeOpcodeBuffer(Buffer);
  FreeOpcodeBuffer(Options);
}

}  // namespace
