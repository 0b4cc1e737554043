// The simulated variable service answers every row of the rules that OVMF is held to in
// e2e/test_variable_rules.py, so the driver's store meets the firmware's refusals here too.
#include <gtest/gtest.h>

#include <memory>

#include "e2e/testapp/VariableRules.h"
#include "sim/Sim.h"

namespace {

TEST(VariableRules, TheSimulatorAnswersAsTheFirmware) {
  sim::PLATFORM P(*sim::FindBuiltinBoard("f17m70"));
  UINTN Index = 0;
  for (const VARIABLE_RULE &Rule : VARIABLE_RULES) {
    VARIABLE_RULE_ANSWER Answer = RunVariableRule(P.RuntimeServices(), Rule, Index++);
    EXPECT_TRUE(AnswerMatches(Rule, Answer))
        << Rule.Tag << ": " << sim::StatusName(Answer.Status) << " size " << Answer.SizeOut
        << " attributes " << Answer.AttributesOut << " left " << Answer.AttributesLeft << " "
        << Answer.SizeLeft << " stored " << sim::StatusName(Answer.StoreStatus);
  }
  EXPECT_TRUE(P.Variables().Empty());
  EXPECT_EQ(LargestStoredValue(P.RuntimeServices()), LARGEST_RULE_VALUE);
}

}  // namespace
