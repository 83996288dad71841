#pragma once
// The results read back for a person: the tables of tavro campaign list and
// show (their JSON is app/CampaignJson.h).
#include <string>
#include <vector>

#include "campaign/ResultsStore.h"

namespace TavroCampaign {

struct RunWithCases {
    RunRecord run;
    std::vector<CaseRecord> cases;
};

// One line a run: id, start, end, counts, title.
std::string RunsTable(const std::vector<RunWithCases>& runs);
// A run's header and one line a case: id, name, expect, verdict, time, reason.
std::string RunSummary(const RunWithCases& run);

}  // namespace TavroCampaign
