// The start up to the processor gate: the page switch, a missing PCD protocol, the gate's
// class and capability rules, on the simulated boards.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cpu/ProcessorClass.h"
#include "driver/StartUp.h"
#include "harness/DriverStart.h"
#include "platform/Globals.h"
#include "sim/Sim.h"

namespace {

// One call of CheckProcessorGate: the two arguments and the status it must return.
struct GATE_CASE {
  UINT32 Class;
  UINT32 Capability;
  EFI_STATUS Status;
};

// CAPABILITY_NOT_READ is 0xFEFEFEFE, with bit 1 set and bit 0 clear. A class that needs bit 1
// therefore accepts it by the plain bit test, while a class that needs bit 0 accepts it only as a
// special value: 0xFFFFFFFE also has bit 0 clear and is refused.
constexpr GATE_CASE GATE_CASES[] = {
    {0, CAPABILITY_NOT_READ, EFI_UNSUPPORTED},
    {0, 0xFFFFFFFF, EFI_UNSUPPORTED},
    // Classes outside the page classes never pass.
    {ProcClassF15M60, CAPABILITY_NOT_READ, EFI_UNSUPPORTED},
    {ProcClassF17M01Pkg2, CAPABILITY_NOT_READ, EFI_UNSUPPORTED},
    {ProcClassF17M08Pkg7, CAPABILITY_NOT_READ, EFI_UNSUPPORTED},
    {ProcClassF17M11, 0xFFFFFFFF, EFI_UNSUPPORTED},
    {ProcClassF17M11Id60, 0xFFFFFFFF, EFI_UNSUPPORTED},
    {ProcClassF17M18Id60Msr, 0xFFFFFFFF, EFI_UNSUPPORTED},
    {ProcClassF19M40Pkg0, 0xFFFFFFFF, EFI_UNSUPPORTED},
    {ProcClassF19M40Pkg0, CAPABILITY_NOT_READ, EFI_UNSUPPORTED},
    // Vantorr-gated classes need bit 1 (which 0xFEFEFEFE has).
    {ProcClassF19M40Pkg1, 0x1, EFI_UNSUPPORTED},
    {ProcClassF19M40Pkg1, 0x2, EFI_SUCCESS},
    {ProcClassF19M40Pkg1, CAPABILITY_NOT_READ, EFI_SUCCESS},
    {ProcClassF19M50Pkg0, 0x0, EFI_UNSUPPORTED},
    {ProcClassF19M50Pkg0, 0xFFFFFFFD, EFI_UNSUPPORTED},
    {ProcClassF19M50Pkg0, 0x12, EFI_SUCCESS},
    // Every other page class needs 0xFEFEFEFE or bit 0.
    {ProcClassF17M70, CAPABILITY_NOT_READ, EFI_SUCCESS},
    {ProcClassF17M70, 0x2, EFI_UNSUPPORTED},
    {ProcClassF17M70, 0x0, EFI_UNSUPPORTED},
    {ProcClassF17M70, 0x1, EFI_SUCCESS},
    {ProcClassF17M70, 0xFEFEFEFF, EFI_SUCCESS},
    {ProcClassF17M18, 0xFFFFFFFE, EFI_UNSUPPORTED},
    {ProcClassF17M18, 0x13, EFI_SUCCESS},
    {ProcClassF17M18Id60, 0x1, EFI_SUCCESS},
    {ProcClassF17M30, 0x3, EFI_SUCCESS},
    {ProcClassF17M60, 0x10, EFI_UNSUPPORTED},
    {ProcClassF19M50Pkg2, 0x1, EFI_SUCCESS},
    {ProcClassF19M20, 0x1, EFI_SUCCESS},
    {ProcClassF19M00Pkg7, 0x0, EFI_UNSUPPORTED},
    {ProcClassF19M00Pkg7, CAPABILITY_NOT_READ, EFI_SUCCESS},
};

TEST(ProcessorGate, ClassAndCapabilityRules) {
  for (const GATE_CASE &Case : GATE_CASES) {
    // A failing row does not stop the loop, so the message has to name the class and capability it
    // belongs to.
    EXPECT_EQ(CheckProcessorGate(Case.Class, Case.Capability), Case.Status)
        << std::hex << "class 0x" << Case.Class << " capability 0x" << Case.Capability;
  }
}

// A start on a built-in board, optionally changed first.
class StartGate : public testing::Test {
 protected:
  // Change is a plain function pointer, so a lambda passed here cannot capture anything. Name must
  // be a built-in board, because the lookup result is dereferenced unchecked.
  EFI_STATUS Start(const std::string &Name, void (*Change)(sim::BOARD &) = nullptr) {
    // A copy, so that Change alters this start only and not the built-in board that other tests
    // use.
    sim::BOARD B = *sim::FindBuiltinBoard(Name);
    if (Change != nullptr) {
      Change(B);
    }
    // The board is moved into the platform here, so Change has to run before this line.
    P = std::make_unique<sim::PLATFORM>(std::move(B));
    return sim::StartDriver(*P);
  }

  // The start was refused before it read or wrote any setting.
  void ExpectNothingTouched() const {
    // CPUID reads and capability requests are not counted here, since a start refused by the gate
    // itself has already made them. Tests that expect an earlier refusal check those counts
    // themselves.
    EXPECT_EQ(P->Count("GetVariable"), 0u);
    EXPECT_EQ(P->Count("SetVariable"), 0u);
    EXPECT_EQ(P->Count("ReadIoPort8"), 0u);
    EXPECT_EQ(P->Count("WriteIoPort8"), 0u);
    EXPECT_EQ(P->Count("InstallMultipleProtocolInterfaces"), 0u);
    EXPECT_EQ(P->Count("InstallProtocolInterface"), 0u);
    EXPECT_EQ(P->PoolBlocksOutstanding(), 0u);
    EXPECT_TRUE(P->Variables().Empty());
  }

  // The gate let the start through to the settings bring-up.
  bool PassedGate() const { return P->Count("GetVariable", "CMOSfailflag") != 0; }

  // Null until Start or the test sets it, and both helpers above dereference it. It outlives the
  // start so that the call counts can be read afterwards.
  std::unique_ptr<sim::PLATFORM> P;
};

TEST_F(StartGate, PageSwitchOnRefusesBeforeAnyRead) {
  EXPECT_EQ(Start("f17m70", [](sim::BOARD &B) { B.Pcd[982] = 1; }), EFI_UNSUPPORTED);
  ExpectNothingTouched();
  EXPECT_EQ(P->Count("ReadCpuid"), 0u);
  EXPECT_EQ(P->Count("ReadMsr"), 0u);
  EXPECT_EQ(P->Count("LocateProtocol", "SiliconServices"), 0u);
  // Shows that the switch was really read; a refusal for some other reason would return the same
  // status.
  EXPECT_EQ(P->Count("PcdGetBool", "982"), 1u);
  EXPECT_EQ(gProcessorClass, 0u);
}

TEST_F(StartGate, MissingPcdProtocolRefusesBeforeAnyRead) {
  EXPECT_EQ(Start("f17m70", [](sim::BOARD &B) { B.Protocols.erase("Pcd"); }), EFI_UNSUPPORTED);
  ExpectNothingTouched();
  EXPECT_EQ(P->Count("ReadCpuid"), 0u);
  // One lookup was tried and its failure ended the start, with the same status as a page switch
  // that is on.
  EXPECT_EQ(P->Count("LocateProtocol", "Pcd"), 1u);
}

// Here the board has the protocol and only the lookup call fails. A first start finds the position
// of that call in the journal, and a second start on the same board fails the call at that
// position.
TEST_F(StartGate, FailingPcdLookupRefusesTheStart) {
  sim::BOARD B = *sim::FindBuiltinBoard("f17m70");
  P = std::make_unique<sim::PLATFORM>(B);
  sim::StartDriver(*P);
  // 0 stands for "not found", which the assertion after the loop relies on.
  size_t PcdLookup = 0;
  for (const auto &E : P->Journal()) {
    if (E.Service == "LocateProtocol" && E.Key == "Pcd") {
      PcdLookup = E.Index;
      break;
    }
  }
  ASSERT_NE(PcdLookup, 0u);
  P = nullptr;
  // B is copied both times, not moved, so the second start makes the same calls up to the lookup
  // and the recorded index still fits.
  P = std::make_unique<sim::PLATFORM>(B);
  P->FailCall(PcdLookup, EFI_NOT_FOUND);
  EXPECT_EQ(sim::StartDriver(*P), EFI_UNSUPPORTED);
  ExpectNothingTouched();
}

TEST_F(StartGate, PcdProtocolIsLocatedOnce) {
  Start("f17m70");
  // Without this the count would also hold for a start refused at the gate, which says nothing
  // about later lookups.
  ASSERT_TRUE(PassedGate());
  EXPECT_EQ(P->Count("LocateProtocol", "Pcd"), 1u);
}

class StartGateOnBoard : public StartGate, public testing::WithParamInterface<std::string> {};

// Every built-in board, as its file says the start goes on it.
TEST_P(StartGateOnBoard, PassesOrRefusesUntouched) {
  // A board file that does not say whether the page is expected fails the test instead of counting
  // as a refusal.
  std::optional<bool> Passes = sim::FindBuiltinBoard(GetParam())->ExpectedPage;
  ASSERT_TRUE(Passes.has_value()) << GetParam() << ": the board file needs \"page\"";
  EFI_STATUS Status = Start(GetParam());
  // A passing board is judged by the settings read that follows the gate, not by the final status
  // of the start.
  if (*Passes) {
    EXPECT_TRUE(PassedGate());
  } else {
    EXPECT_EQ(Status, EFI_UNSUPPORTED);
    ExpectNothingTouched();
  }
}

INSTANTIATE_TEST_SUITE_P(BuiltinBoards, StartGateOnBoard,
                         testing::ValuesIn(sim::BuiltinBoardNames()),
                         [](const auto &Info) { return Info.param; });

// The answer the simulated board gives to one capability request, and whether the gate then lets
// the start through.
struct CAPABILITY_CASE {
  const char *Name;
  const char *Board;
  // The request code the driver must use on this board; it differs between boards, such as 44 on
  // f17m70 and 94 on f19m40pkg1.
  UINT32 Code;
  bool Served;  // false: the request leaves argument 0 alone
  UINT32 Capability;
  bool Passes;
};

constexpr CAPABILITY_CASE CAPABILITIES[] = {
    {"F19M40Pkg1Bit0Only", "f19m40pkg1", 94, true, 0x1, false},
    {"F19M40Pkg1Bit1", "f19m40pkg1", 94, true, 0x2, true},
    {"F19M40Pkg1NotRead", "f19m40pkg1", 94, false, 0, true},
    {"F19M50Pkg0Bit1Clear", "f19m50pkg0", 71, true, 0xFFFFFFFD, false},
    {"F17M70NotRead", "f17m70", 44, false, 0, true},
    {"F17M70Bit1Only", "f17m70", 44, true, 0x2, false},
    {"F17M70Bit0", "f17m70", 44, true, 0x1, true},
    {"F19M40Pkg0AllBits", "f19m40pkg0", 94, true, 0xFFFFFFFF, false},
    {"F19M40Pkg0NotRead", "f19m40pkg0", 94, false, 0, false},
    {"F17M60Bit0Clear", "f17m60", 71, true, 0x12, false},
};

class StartGateCapability : public StartGate,
                            public testing::WithParamInterface<CAPABILITY_CASE> {};

TEST_P(StartGateCapability, FollowsTheCapabilityWord) {
  // The lambda below may not capture, but it can use a static. The value is assigned separately
  // because a static initializer runs only once, which would leave every later case with the first
  // row.
  static CAPABILITY_CASE Case;
  Case = GetParam();
  EFI_STATUS Status = Start(Case.Board, [](sim::BOARD &B) {
    // Removes the board's own answers, so a row that is not served really leaves the request
    // unanswered.
    B.ServiceCapability.clear();
    if (Case.Served) {
      B.ServiceCapability[Case.Code] = Case.Capability;
    }
  });
  // Ties the result to the right request: a wrong code would go unanswered and could still pass
  // some rows.
  EXPECT_EQ(P->Count("ServiceRequest", std::to_string(Case.Code)), 1u);
  if (Case.Passes) {
    EXPECT_TRUE(PassedGate());
  } else {
    EXPECT_EQ(Status, EFI_UNSUPPORTED);
    ExpectNothingTouched();
  }
}

INSTANTIATE_TEST_SUITE_P(Words, StartGateCapability, testing::ValuesIn(CAPABILITIES),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(StartGate, Model18WithoutSiliconServicesIsRefused) {
  // The class is still found, but the capability cache keeps the 0 it had after load.
  EXPECT_EQ(Start("f17m18", [](sim::BOARD &B) { B.Protocols.erase("SiliconServices"); }),
            EFI_UNSUPPORTED);
  // The class was found, so the refusal comes from the capability: 0 has bit 0 clear. An
  // unanswered request would have left 0xFEFEFEFE, which this class accepts.
  EXPECT_EQ(gProcessorClass, ProcClassF17M18);
  ExpectNothingTouched();
}

TEST_F(StartGate, RefusedStartKeepsTheProcessorCache) {
  EXPECT_EQ(Start("f19m40pkg0"), EFI_UNSUPPORTED);
  EXPECT_EQ(gProcessorClass, ProcClassF19M40Pkg0);
  // 0x13 has bits 0 and 1 both set, so the class alone caused this refusal.
  EXPECT_EQ(gProcessorCapability, 0x13u);
}

TEST_F(StartGate, EachStartIsAFreshLoad) {
  Start("f17m70");
  // The cache must hold a class here, or the check for 0 after the second start would prove
  // nothing.
  ASSERT_EQ(gProcessorClass, ProcClassF17M70);
  // A new image on a board with the page switch on reads the switch, not the old cache.
  EXPECT_EQ(Start("f17m70", [](sim::BOARD &B) { B.Pcd[982] = 1; }), EFI_UNSUPPORTED);
  EXPECT_EQ(gProcessorClass, 0u);
  EXPECT_EQ(P->Count("ReadCpuid"), 0u);
}

}  // namespace
