#pragma once
// The results read back for a person (tables) or a program (JSON).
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

// A JSON array of the runs, each with its verdict counts.
std::string RunsJson(const std::vector<RunWithCases>& runs);
// A JSON object: the run, its counts, and its cases with every field.
std::string RunJson(const RunWithCases& run);

}  // namespace TavroCampaign
