#pragma once
// The run's reports: one self-contained HTML page (no outside assets; made to
// be read on screen and printed) and JUnit XML for CI servers.
#include <string>
#include <vector>

#include "campaign/ResultsStore.h"

namespace TavroCampaign {

struct ReportInput {
    RunRecord run;
    std::vector<CaseRecord> cases;
    // A case's log as text: the stored log, deciphered when it was kept under
    // the log key and the key is given; empty when it cannot be shown.
    std::vector<std::string> plainLogs;
    // A case's test plan as plain text (from its RTF).
    std::vector<std::string> testPlans;
};

std::string HtmlReport(const ReportInput& input);
std::string JunitReport(const ReportInput& input);

// Counts of a run's verdicts, and the cases of the plan that have none.
struct VerdictCounts {
    int pass = 0, fail = 0, error = 0, stopped = 0, notRun = 0;
};
VerdictCounts CountVerdicts(const RunRecord& run, const std::vector<CaseRecord>& cases);

}  // namespace TavroCampaign
