#pragma once
// What a finished test cycle came to (its outcome) and what that means for
// the case (its verdict, the outcome held against what the plan expects).
//
// Outcome: a cycle the operator stopped, or that ended with no log uploaded,
// is "stopped"; one that ended with another non-zero status, or whose log
// holds no TVR and TSI analysis, is "error"; otherwise it is "fail" when the
// TVR or the TSI analysis says FAIL, else "pass" (PASS or UNDEFINED both: an
// undefined template checks nothing).
// Verdict: error and stopped stay as they are; pass and fail become "pass"
// when they match the case's expect, else "fail".
#include <cstdint>
#include <string>
#include <vector>

#include "campaign/CampaignPlan.h"

namespace TavroCampaign {

enum class Outcome { Pass, Fail, Error, Stopped };
using Verdict = Outcome;

struct CaseOutcome {
    Outcome outcome = Outcome::Error;
    std::string reason;                 // one line, for error, stopped and fail
    std::vector<std::string> analysis;  // the log's "TVR Analysis : ..." and "TSI Analysis : ..." lines
};

// status: the test cycle's; errorText: the server's ErrorMessage; plainLog:
// the log as text (deciphered first when it came under the log key).
CaseOutcome JudgeCycle(int32_t status, const std::string& errorText, const std::string& plainLog);

Verdict VerdictFor(Outcome outcome, Expectation expect);

const char* OutcomeText(Outcome o);
// "pass", "fail", "error", "stopped"; anything else throws std::invalid_argument.
Outcome OutcomeFromText(const std::string& text);

}  // namespace TavroCampaign
