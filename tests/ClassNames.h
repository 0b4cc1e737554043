// The processor class bits by the names the board files give them, and the boards that get
// the page with the class each is meant to produce, for the tests that take their cases from
// the board files.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cpu/ProcessorClass.h"
#include "harness/DriverHarness.h"

namespace classnames {

struct CLASS_NAME {
  const char *Name;
  UINT32 Class;
};

inline constexpr CLASS_NAME CLASS_NAMES[] = {
    {"ProcClassF15M60", ProcClassF15M60},
    {"ProcClassF17M01Pkg2", ProcClassF17M01Pkg2},
    {"ProcClassF17M01Pkg7", ProcClassF17M01Pkg7},
    {"ProcClassF17M08Pkg2", ProcClassF17M08Pkg2},
    {"ProcClassF17M08Pkg7", ProcClassF17M08Pkg7},
    {"ProcClassF17M11", ProcClassF17M11},
    {"ProcClassF17M11Id60", ProcClassF17M11Id60},
    {"ProcClassF17M18", ProcClassF17M18},
    {"ProcClassF17M18Id60Msr", ProcClassF17M18Id60Msr},
    {"ProcClassF17M18Id60", ProcClassF17M18Id60},
    {"ProcClassF17M30", ProcClassF17M30},
    {"ProcClassF17M70", ProcClassF17M70},
    {"ProcClassF17M60", ProcClassF17M60},
    {"ProcClassF19M50Pkg2", ProcClassF19M50Pkg2},
    {"ProcClassF19M20", ProcClassF19M20},
    {"ProcClassF19M50Pkg0", ProcClassF19M50Pkg0},
    {"ProcClassF19M40Pkg1", ProcClassF19M40Pkg1},
    {"ProcClassF19M40Pkg0", ProcClassF19M40Pkg0},
    {"ProcClassF19M00Pkg7", ProcClassF19M00Pkg7},
};

// The class bit named Name, or 0 for a name that is no class (the empty one among them).
inline UINT32 ClassNamed(const std::string &Name) {
  for (const CLASS_NAME &Known : CLASS_NAMES) {
    if (Name == Known.Name) {
      return Known.Class;
    }
  }
  return 0;
}

struct PAGE_CLASS_BOARD {
  std::string Board;
  std::string ClassName;
  UINT32 Class;
};

inline void PrintTo(const PAGE_CLASS_BOARD &Case, std::ostream *Out) {
  *Out << Case.Board;
}

// One case per board file with "page": true, in the order of sim::PageBoards().
inline std::vector<PAGE_CLASS_BOARD> PageClassBoards() {
  std::vector<PAGE_CLASS_BOARD> Cases;
  for (const sim::BOARD &B : sim::PageBoards()) {
    Cases.push_back({B.Name, B.ExpectedClass, ClassNamed(B.ExpectedClass)});
  }
  return Cases;
}

}  // namespace classnames
