// The verdict rule: a cycle's status and log give the outcome, and the
// outcome held against the plan's expect gives the verdict.
#include <gtest/gtest.h>

#include "campaign/Verdict.h"

using namespace TavroCampaign;

namespace {

const std::string kPassingLog = "* Log\n\nTVR Analysis : PASS\nTSI Analysis : UNDEFINED\n\n* SELECT\n";
const std::string kFailingLog = "* Log\r\n\r\nTVR Analysis : FAIL\r\nTSI Analysis : PASS\r\n";

struct CycleCase {
    const char* name;
    int32_t status;
    std::string error;
    std::string log;
    Outcome outcome;
    const char* reason;
};

class Cycles : public testing::TestWithParam<CycleCase> {};

TEST_P(Cycles, GiveTheirOutcome) {
    const CycleCase& c = GetParam();
    const CaseOutcome o = JudgeCycle(c.status, c.error, c.log);
    EXPECT_EQ(OutcomeText(o.outcome), std::string(OutcomeText(c.outcome)));
    EXPECT_EQ(o.reason, c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Verdict, Cycles,
    testing::Values(CycleCase{"Passing", 0, "", kPassingLog, Outcome::Pass, ""},
                    CycleCase{"FailingTvr", 0, "", kFailingLog, Outcome::Fail, "TVR Analysis : FAIL"},
                    CycleCase{"StoppedByTheOperator", -1, "", "", Outcome::Stopped, "stopped by the operator"},
                    CycleCase{"StoppedBeforeTheLog", 0, "", "", Outcome::Stopped,
                              "stopped before the card's log was uploaded"},
                    CycleCase{"CardCommandFailed", 65530, "D070000000 Sending\ncsTestFile", "", Outcome::Error,
                              "status 65530: D070000000 Sending csTestFile"},
                    CycleCase{"LogWithoutAnalysis", 0, "", "* a log cut short\n", Outcome::Error,
                              "the log holds no TVR and TSI analysis"}),
    [](const testing::TestParamInfo<CycleCase>& p) { return p.param.name; });

TEST(Verdict, HoldsTheOutcomeAgainstWhatThePlanExpects) {
    EXPECT_EQ(VerdictFor(Outcome::Pass, Expectation::Pass), Outcome::Pass);
    EXPECT_EQ(VerdictFor(Outcome::Fail, Expectation::Pass), Outcome::Fail);
    EXPECT_EQ(VerdictFor(Outcome::Fail, Expectation::Fail), Outcome::Pass);
    EXPECT_EQ(VerdictFor(Outcome::Pass, Expectation::Fail), Outcome::Fail);
    // A case that could not be judged is never turned into a pass by expect = "fail".
    EXPECT_EQ(VerdictFor(Outcome::Error, Expectation::Fail), Outcome::Error);
    EXPECT_EQ(VerdictFor(Outcome::Stopped, Expectation::Fail), Outcome::Stopped);
}

TEST(Verdict, KeepsTheAnalysisLines) {
    const CaseOutcome o = JudgeCycle(0, "", kFailingLog);
    ASSERT_EQ(o.analysis.size(), 2u);
    EXPECT_EQ(o.analysis[0], "TVR Analysis : FAIL");
    EXPECT_EQ(o.analysis[1], "TSI Analysis : PASS");
}

}  // namespace
