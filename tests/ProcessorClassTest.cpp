// Processor classification on the simulated boards: every class, the unsupported families,
// models and package types, the silicon reads each takes, and the class cache.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cpu/ProcessorClass.h"
#include "harness/DriverStart.h"
#include "platform/Globals.h"
#include "sim/Sim.h"
#include "tests/ClassNames.h"

namespace {

// The capability word expected when a service request is not served or fails, and for boards whose
// file says that the word is not read.
constexpr UINT32 NOT_READ = CAPABILITY_NOT_READ;

// Builds the signature from the family and model as they are usually named. A family from 0Fh up
// is split into base 0Fh and an extended part in bits 27:20, and the model's high digit goes to
// bits 19:16. Family 17h, model 18h, stepping 1 gives 0x800000 + 0x10000 + 0xF00 + 0x80 + 1 =
// 0x00810F81.
constexpr UINT32 CpuidEax(UINT32 Family, UINT32 Model, UINT32 Stepping) {
  UINT32 BaseFamily = Family < 0xF ? Family : 0xF;
  return ((Family - BaseFamily) << 20) | ((Model >> 4) << 16) | (BaseFamily << 8) |
         ((Model & 0xF) << 4) | Stepping;
}

// The package type fills bits 31:28, so type 2 is 0x20000000.
constexpr UINT32 PackageEbx(UINT32 PackageType) {
  return PackageType << 28;
}

// A platform on a built-in board, bound to the driver as after the entry's first step.
struct BOARD_PLATFORM {
  // Change edits the board before the platform is built from it, as the tests that take a protocol
  // away need. CPUID and register values can also be changed afterwards through MutableBoard().
  explicit BOARD_PLATFORM(const std::string &Name, void (*Change)(sim::BOARD &) = nullptr) {
    sim::BOARD B = *sim::FindBuiltinBoard(Name);
    if (Change != nullptr) {
      Change(B);
    }
    P = std::make_unique<sim::PLATFORM>(std::move(B));
    // Binding comes last because it needs the finished platform. The tests count on the driver's
    // class cache being empty afterwards, so each case builds its own BOARD_PLATFORM.
    sim::BindDriver(*P);
  }
  UINT32 Classify(UINT32 *Capability) { return ClassifyProcessor(Capability); }
  std::unique_ptr<sim::PLATFORM> P;
};

struct BOARD_CASE {
  std::string Board;
  bool Known;  // the board names a class of CLASS_NAMES, or none, and states its capability
  UINT32 Class;
  UINT32 Capability;
};

// GoogleTest finds this overload by the argument's namespace and names the board in a failure
// message.
void PrintTo(const BOARD_CASE &Case, std::ostream *Out) {
  *Out << Case.Board;
}

// Every built-in board, with the class and capability word its file says it must yield.
std::vector<BOARD_CASE> BoardCases() {
  std::vector<BOARD_CASE> Cases;
  for (const std::string &Name : sim::BuiltinBoardNames()) {
    sim::BOARD B = *sim::FindBuiltinBoard(Name);
    BOARD_CASE Case{Name, B.ExpectedClass.empty() && B.ExpectedCapability.Given, 0, 0};
    for (const classnames::CLASS_NAME &Known : classnames::CLASS_NAMES) {
      if (B.ExpectedClass == Known.Name) {
        Case.Known = B.ExpectedCapability.Given;
        Case.Class = Known.Class;
      }
    }
    Case.Capability = B.ExpectedCapability.Read ? B.ExpectedCapability.Word : NOT_READ;
    Cases.push_back(Case);
  }
  return Cases;
}

class ClassifyBoard : public testing::TestWithParam<BOARD_CASE> {};

TEST_P(ClassifyBoard, YieldsItsClassAndCapability) {
  const BOARD_CASE &Case = GetParam();
  ASSERT_TRUE(Case.Known)
      << Case.Board << ": the board file needs a known \"class\" (or \"\") and a \"capability\"";
  BOARD_PLATFORM Board(Case.Board);
  // The odd starting value shows that the call writes the word: left alone, it would match no
  // expected capability.
  UINT32 Capability = 0x12345678;
  EXPECT_EQ(Board.Classify(&Capability), Case.Class);
  EXPECT_EQ(Capability, Case.Capability);
  // The direct classification also fills the two globals from which GetProcessorClass() answers
  // later requests.
  EXPECT_EQ(gProcessorClass, Case.Class);
  EXPECT_EQ(gProcessorCapability, Case.Capability);
}

TEST_P(ClassifyBoard, IgnoresTheStepping) {
  const BOARD_CASE &Case = GetParam();
  for (UINT32 Stepping = 0; Stepping < 16; Stepping++) {
    BOARD_PLATFORM Board(Case.Board);
    // The stepping is the low four bits of the signature. The platform is rebuilt for each value,
    // so no result can come from the one before.
    Board.P->MutableBoard().CpuidEax = (Board.P->GetBoard().CpuidEax & ~0xFu) | Stepping;
    UINT32 Capability = 0;
    EXPECT_EQ(Board.Classify(&Capability), Case.Class) << "stepping " << Stepping;
  }
}

// The board name becomes part of the test name, so it has to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(BuiltinBoards, ClassifyBoard, testing::ValuesIn(BoardCases()),
                         [](const auto &Info) { return Info.param.Board; });

// CPUID signatures and silicon values outside the built-in boards.
struct SIGNATURE_CASE {
  const char *Name;
  const char *Board;  // the board the signature is laid over
  UINT32 Eax;
  UINT32 Ebx;
  UINT32 Identification;  // register 0x5D5C0
  UINT64 Msr;             // MSR 0xC0010292
  UINT32 Class;
  UINT32 Capability;
};

// The identification field is the register shifted right by 25: 0xC1FFFFFF gives 60h despite its
// low bits, and 0xC2000000 gives 61h. In the first row the family is 11h + 6 = 17h and the model
// is 71h. The MSR rows set one bit just inside or just outside the field, at both of its ends.
constexpr SIGNATURE_CASE SIGNATURES[] = {
    // The family is extended plus base family, also when the base family is not 0Fh.
    {"Family17hFromBase6", "f17m70", (0x11u << 20) | (7u << 16) | (6u << 8) | (1u << 4), 0x20000000,
     0, 0, ProcClassF17M70, 0x03},
    {"Family15hModel60Package2", "f15m60", CpuidEax(0x15, 0x60, 0), PackageEbx(2), 0, 0,
     ProcClassF15M60, NOT_READ},
    {"Family15hModel60Package7", "f15m60", CpuidEax(0x15, 0x65, 0), PackageEbx(7), 0, 0,
     ProcClassF15M60, NOT_READ},
    {"Family15hModel30", "f15m60", CpuidEax(0x15, 0x30, 0), 0, 0, 0, 0, 0},
    {"Family17hModel20", "f17m70", CpuidEax(0x17, 0x20, 0), PackageEbx(2), 0, 0, 0, 0},
    {"Family17hModel08Package4", "f17m08pkg2", CpuidEax(0x17, 0x08, 2), PackageEbx(4), 0, 0, 0,
     NOT_READ},
    {"Family17hModel11Package7", "f17m11", CpuidEax(0x17, 0x11, 0), PackageEbx(7), 0, 0,
     ProcClassF17M11, 0x13},
    // Only bits 31:25 of the register form the identification field.
    {"Identification60WithLowBits", "f17m18", CpuidEax(0x17, 0x18, 1), PackageEbx(2), 0xC1FFFFFF, 0,
     ProcClassF17M18Id60, 0x13},
    {"Identification61", "f17m18", CpuidEax(0x17, 0x18, 1), PackageEbx(2), 0xC2000000, 0,
     ProcClassF17M18, 0x13},
    // Only bits 20:15 of the MSR's low half form the MSR field.
    {"MsrBit15", "f17m18id60", CpuidEax(0x17, 0x18, 1), PackageEbx(2), 0xC0000000, 1u << 15,
     ProcClassF17M18Id60Msr, 0x13},
    {"MsrBit20", "f17m18id60", CpuidEax(0x17, 0x18, 1), PackageEbx(2), 0xC0000000, 1u << 20,
     ProcClassF17M18Id60Msr, 0x13},
    {"MsrBit14", "f17m18id60", CpuidEax(0x17, 0x18, 1), PackageEbx(2), 0xC0000000, 1u << 14,
     ProcClassF17M18Id60, 0x13},
    {"MsrBit21", "f17m18id60", CpuidEax(0x17, 0x18, 1), PackageEbx(2), 0xC0000000, 1u << 21,
     ProcClassF17M18Id60, 0x13},
    {"MsrHighHalf", "f17m18id60", CpuidEax(0x17, 0x18, 1), PackageEbx(2), 0xC0000000,
     0xFFFFFFFF00000000ULL, ProcClassF17M18Id60, 0x13},
    {"Family19hModel50Package1", "f19m50pkg2", CpuidEax(0x19, 0x50, 0), PackageEbx(1), 0, 0, 0,
     0x13},
    {"Family19hModel30", "f19m20", CpuidEax(0x19, 0x30, 0), PackageEbx(2), 0, 0, 0, 0},
    {"Family1AhModel20", "f19m20", CpuidEax(0x1A, 0x20, 0), PackageEbx(2), 0, 0, 0, 0},
};

class ClassifySignature : public testing::TestWithParam<SIGNATURE_CASE> {};

TEST_P(ClassifySignature, YieldsClassAndCapability) {
  const SIGNATURE_CASE &Case = GetParam();
  BOARD_PLATFORM Board(Case.Board);
  sim::BOARD &B = Board.P->MutableBoard();
  B.CpuidEax = Case.Eax;
  B.CpuidEbx = Case.Ebx;
  // A zero in the row means that the board keeps its own register value, so a row cannot ask for a
  // register that reads 0.
  if (Case.Identification != 0) {
    B.Registers[0x5D5C0] = Case.Identification;
  }
  // Unlike the register, the MSR is overwritten even with 0, so a board whose own MSR value would
  // select another class cannot disturb the row.
  B.Msrs[0xC0010292] = Case.Msr;
  UINT32 Capability = 0;
  EXPECT_EQ(Board.Classify(&Capability), Case.Class);
  EXPECT_EQ(Capability, Case.Capability);
}

INSTANTIATE_TEST_SUITE_P(Signatures, ClassifySignature, testing::ValuesIn(SIGNATURES),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// Which silicon each kind of processor reads: by the class a board file names, or for a board
// that names none, by the board.
struct SILICON_READ_ROW {
  const char *ClassOrBoard;
  size_t SiliconLookups;
  size_t RegisterReads;
  const char *Request;  // code of the one service request, or nullptr for none
  size_t MsrReads;
};

constexpr SILICON_READ_ROW SILICON_READ_ROWS[] = {
    {"ProcClassF15M60", 0, 0, nullptr, 0},
    {"ProcClassF17M01Pkg2", 0, 0, nullptr, 0},
    {"ProcClassF17M01Pkg7", 0, 0, nullptr, 0},
    {"ProcClassF17M08Pkg2", 0, 0, nullptr, 0},
    {"ProcClassF17M08Pkg7", 0, 0, nullptr, 0},
    {"ProcClassF17M11", 1, 1, "92", 1},
    {"ProcClassF17M11Id60", 1, 1, "92", 1},
    {"ProcClassF17M18", 1, 1, "92", 1},
    {"ProcClassF17M18Id60Msr", 1, 1, "92", 1},
    {"ProcClassF17M18Id60", 1, 1, "92", 1},
    {"ProcClassF17M30", 1, 0, "44", 0},
    {"ProcClassF17M70", 1, 0, "44", 0},
    {"ProcClassF17M60", 1, 0, "71", 0},
    {"ProcClassF19M50Pkg2", 1, 0, "71", 0},
    {"ProcClassF19M20", 1, 0, "44", 0},
    {"ProcClassF19M50Pkg0", 1, 0, "71", 0},
    {"ProcClassF19M40Pkg1", 1, 0, "94", 0},
    {"ProcClassF19M40Pkg0", 1, 0, "94", 0},
    {"ProcClassF19M00Pkg7", 1, 0, "44", 0},
    {"f16m00", 0, 0, nullptr, 0},
    {"f17m01pkg4", 0, 0, nullptr, 0},
    {"f17m05", 0, 0, nullptr, 0},
    {"f17m14", 1, 1, "92", 1},
    {"f19m00pkg2", 1, 0, "44", 0},
    {"f19m40pkg2", 1, 0, "94", 0},
};

struct SILICON_READ_CASE {
  std::string Board;
  const SILICON_READ_ROW *Row;  // nullptr: neither the board's class nor the board has a row
};

void PrintTo(const SILICON_READ_CASE &Case, std::ostream *Out) {
  *Out << Case.Board;
}

// Every built-in board with the row of its class, or of its name when it names no class.
std::vector<SILICON_READ_CASE> SiliconReadCases() {
  std::vector<SILICON_READ_CASE> Cases;
  for (const std::string &Name : sim::BuiltinBoardNames()) {
    const std::string Class = sim::FindBuiltinBoard(Name)->ExpectedClass;
    SILICON_READ_CASE Case{Name, nullptr};
    for (const SILICON_READ_ROW &Row : SILICON_READ_ROWS) {
      if (Row.ClassOrBoard == (Class.empty() ? Name : Class)) {
        Case.Row = &Row;
      }
    }
    Cases.push_back(Case);
  }
  return Cases;
}

class ClassifySiliconReads : public testing::TestWithParam<SILICON_READ_CASE> {};

TEST_P(ClassifySiliconReads, ReadsWhatTheFamilyNeeds) {
  const SILICON_READ_CASE &Case = GetParam();
  ASSERT_NE(Case.Row, nullptr) << Case.Board
                               << ": a board that names no class needs its row in "
                                  "SILICON_READ_ROWS (tests/ProcessorClassTest.cpp)";
  const SILICON_READ_ROW &Row = *Case.Row;
  BOARD_PLATFORM Board(Case.Board);
  UINT32 Capability = 0;
  Board.Classify(&Capability);
  const sim::PLATFORM &P = *Board.P;
  EXPECT_EQ(P.Count("ReadCpuid", "0x80000001"), 1u);
  EXPECT_EQ(P.Count("LocateProtocol", "SiliconServices"), Row.SiliconLookups);
  EXPECT_EQ(P.Count("ReadRegister"), Row.RegisterReads);
  EXPECT_EQ(P.Count("ReadRegister", "0x5D5C0"), Row.RegisterReads);
  EXPECT_EQ(P.Count("ServiceRequest"), Row.Request == nullptr ? 0u : 1u);
  if (Row.Request != nullptr) {
    EXPECT_EQ(P.Count("ServiceRequest", Row.Request), 1u);
  }
  EXPECT_EQ(P.Count("ReadMsr"), Row.MsrReads);
  EXPECT_EQ(P.Count("ReadMsr", "0xC0010292"), Row.MsrReads);
}

INSTANTIATE_TEST_SUITE_P(Boards, ClassifySiliconReads, testing::ValuesIn(SiliconReadCases()),
                         [](const auto &Info) { return Info.param.Board; });

// Without the protocol the register cannot be read, so the identification is not 60h and all three
// boards end in the plain model 18h class. The MSR needs no protocol and is still read once. The
// capability becomes 0, not the starting value.
TEST(ClassifyWithoutSiliconServices, Model18CountsAsIdentificationNot60) {
  for (const char *Name : {"f17m18", "f17m18id60", "f17m18id60msr"}) {
    BOARD_PLATFORM Board(Name, [](sim::BOARD &B) { B.Protocols.erase("SiliconServices"); });
    UINT32 Capability = 0x12345678;
    EXPECT_EQ(Board.Classify(&Capability), ProcClassF17M18) << Name;
    EXPECT_EQ(Capability, 0u) << Name;
    EXPECT_EQ(Board.P->Count("ReadRegister"), 0u);
    EXPECT_EQ(Board.P->Count("ServiceRequest"), 0u);
    EXPECT_EQ(Board.P->Count("ReadMsr"), 1u);
  }
}

TEST(ClassifyWithoutSiliconServices, RequestClassesKeepTheClassAndTheCapabilityCache) {
  BOARD_PLATFORM Board("f19m20", [](sim::BOARD &B) { B.Protocols.erase("SiliconServices"); });
  // The cache is filled after the platform has been bound, with a word that no request could have
  // supplied here. Getting 0x11 back shows that the capability comes from the cache, while the
  // class still comes from CPUID. The model 18h boards above yield 0 instead.
  gProcessorCapability = 0x11;
  UINT32 Capability = 0;
  EXPECT_EQ(Board.Classify(&Capability), ProcClassF19M20);
  EXPECT_EQ(Capability, 0x11u);
}

TEST(ClassifyCapability, UnservedRequestReadsNotRead) {
  // The silicon services are still there but answer no request code. The class does not depend on
  // the answer and stays right.
  BOARD_PLATFORM Board("f17m70", [](sim::BOARD &B) { B.ServiceCapability.clear(); });
  UINT32 Capability = 0;
  EXPECT_EQ(Board.Classify(&Capability), ProcClassF17M70);
  EXPECT_EQ(Capability, NOT_READ);
}

TEST(ClassifyCapability, FailingSiliconCallsAreNotExamined) {
  // With a working register read this board would be ProcClassF17M18Id60. An identification of 0
  // is not 60h, so the failure moves it to the plain class and is not reported.
  BOARD_PLATFORM Board("f17m18id60");
  Board.P->FailService("ReadRegister", 1, EFI_DEVICE_ERROR);
  Board.P->FailService("ServiceRequest", 1, EFI_DEVICE_ERROR);
  UINT32 Capability = 0;
  // The register keeps the zero it started with, and argument 0 keeps 0xFEFEFEFE.
  EXPECT_EQ(Board.Classify(&Capability), ProcClassF17M18);
  EXPECT_EQ(Capability, NOT_READ);
}

TEST(ClassifyCapability, CacheSurvivesALaterClassificationThatReadsNothing) {
  BOARD_PLATFORM Board("f17m70");
  UINT32 Capability = 0;
  ASSERT_EQ(Board.Classify(&Capability), ProcClassF17M70);
  // ClassifyProcessor() classifies anew on each call, so the unsupported model replaces the cached
  // class with 0. It reads no capability, and the word 03h from the first call remains. On a fresh
  // platform the same signature yields 0, as the Family17hModel20 row shows.
  Board.P->MutableBoard().CpuidEax = CpuidEax(0x17, 0x20, 0);
  EXPECT_EQ(Board.Classify(&Capability), 0u);
  EXPECT_EQ(Capability, 0x03u);
  EXPECT_EQ(gProcessorClass, 0u);
}

TEST(ProcessorClassCache, SecondRequestTouchesNoSilicon) {
  BOARD_PLATFORM Board("f17m18id60");
  UINT32 First = 0;
  ASSERT_EQ(GetProcessorClass(&First), ProcClassF17M18Id60);
  // The count is taken after the first request; an unchanged count at the end means that not even
  // CPUID was read again.
  size_t Calls = Board.P->CallCount();
  // Even a changed processor is not looked at again.
  Board.P->MutableBoard().CpuidEax = CpuidEax(0x19, 0x21, 0);
  UINT32 Second = 0;
  // The capability is handed out from the cache as well, so both outputs belong to the same
  // classification.
  EXPECT_EQ(GetProcessorClass(&Second), ProcClassF17M18Id60);
  EXPECT_EQ(Second, First);
  EXPECT_EQ(Board.P->CallCount(), Calls);
}

// Class 0 also stands for an empty cache, so a processor without a class is never remembered. Two
// requests cost two CPUID reads and two service requests, though the capability is delivered.
TEST(ProcessorClassCache, ProcessorWithoutClassIsClassifiedOnEveryRequest) {
  BOARD_PLATFORM Board("f19m40pkg2");
  UINT32 Capability = 0;
  EXPECT_EQ(GetProcessorClass(&Capability), 0u);
  EXPECT_EQ(GetProcessorClass(&Capability), 0u);
  EXPECT_EQ(Board.P->Count("ReadCpuid"), 2u);
  EXPECT_EQ(Board.P->Count("ServiceRequest", "94"), 2u);
  EXPECT_EQ(Capability, 0x13u);
}

struct PACKAGE2_CASE {
  const char *Name;
  UINT32 Eax;
  UINT32 Package;
  // The Pkg2Class values are a set of their own, 16 bits wide, and are not to be compared with the
  // ProcClass values.
  UINT16 Class;
};

// Only package type 2 yields a class: models 60h, 71h and 50h give 0 with type 0, and model 18h
// gives 0 with type 7. Several models can share one class, such as 01h and 05h, or 11h and 14h. A
// supported family with an unlisted model, such as 17h with 31h, gives 0 too.
constexpr PACKAGE2_CASE PACKAGE2[] = {
    {"F15M60", CpuidEax(0x15, 0x60, 0), 2, Pkg2ClassF15M60},
    {"F15M60Package0", CpuidEax(0x15, 0x60, 0), 0, 0},
    {"F17M01", CpuidEax(0x17, 0x01, 1), 2, Pkg2ClassF17M00},
    {"F17M05", CpuidEax(0x17, 0x05, 0), 2, Pkg2ClassF17M00},
    {"F17M08", CpuidEax(0x17, 0x08, 2), 2, Pkg2ClassF17M08},
    {"F17M11", CpuidEax(0x17, 0x11, 0), 2, Pkg2ClassF17M10},
    {"F17M14", CpuidEax(0x17, 0x14, 0), 2, Pkg2ClassF17M10},
    {"F17M18", CpuidEax(0x17, 0x18, 1), 2, Pkg2ClassF17M18},
    {"F17M18Package7", CpuidEax(0x17, 0x18, 1), 7, 0},
    {"F17M20", CpuidEax(0x17, 0x20, 1), 2, Pkg2ClassF17M20},
    {"F17M31", CpuidEax(0x17, 0x31, 0), 2, 0},
    {"F17M47", CpuidEax(0x17, 0x47, 0), 2, 0},
    {"F17M50", CpuidEax(0x17, 0x50, 0), 2, 0},
    {"F17M60", CpuidEax(0x17, 0x60, 1), 2, Pkg2ClassF17M60},
    {"F17M71", CpuidEax(0x17, 0x71, 0), 2, Pkg2ClassF17M70},
    {"F17M71Package0", CpuidEax(0x17, 0x71, 0), 0, 0},
    {"F17M90", CpuidEax(0x17, 0x90, 0), 2, 0},
    {"F19M08", CpuidEax(0x19, 0x08, 2), 2, 0},
    {"F19M21", CpuidEax(0x19, 0x21, 0), 2, Pkg2ClassF19M20},
    {"F19M44", CpuidEax(0x19, 0x44, 1), 2, 0},
    {"F19M50", CpuidEax(0x19, 0x50, 0), 2, Pkg2ClassF19M50},
    {"F19M50Package0", CpuidEax(0x19, 0x50, 0), 0, 0},
    {"F16M00", CpuidEax(0x16, 0x00, 1), 2, 0},
};

class Package2Classify : public testing::TestWithParam<PACKAGE2_CASE> {};

TEST_P(Package2Classify, FromCpuidAlone) {
  const PACKAGE2_CASE &Case = GetParam();
  // The board is only a carrier, since both CPUID words are replaced before the call.
  BOARD_PLATFORM Board("f17m70");
  Board.P->MutableBoard().CpuidEax = Case.Eax;
  Board.P->MutableBoard().CpuidEbx = PackageEbx(Case.Package);
  EXPECT_EQ(GetPackage2Class(), Case.Class);
  // One call in total, and that one the CPUID read, shows that neither the silicon services nor
  // the MSR is used.
  EXPECT_EQ(Board.P->CallCount(), 1u);
  EXPECT_EQ(Board.P->Count("ReadCpuid", "0x80000001"), 1u);
  // The package 2 class is kept apart from the processor class, so asking for it must not fill the
  // cache that GetProcessorClass() reads.
  EXPECT_EQ(gProcessorClass, 0u);
}

INSTANTIATE_TEST_SUITE_P(Signatures, Package2Classify, testing::ValuesIn(PACKAGE2),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// Model 05h has a package 2 class but no processor class, so a 0 from one function says nothing
// about the other.
TEST(Package2Classify, DiffersFromProcessorClassForModel05) {
  BOARD_PLATFORM Board("f17m05");
  UINT32 Capability = 0;
  EXPECT_EQ(GetPackage2Class(), Pkg2ClassF17M00);
  EXPECT_EQ(ClassifyProcessor(&Capability), 0u);
}

}  // namespace
