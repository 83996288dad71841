#pragma once
// The JSON of tavro campaign list and show (shapes in docs/json.md), through
// the one writer of JSON strings that every --json uses.
#include <string>
#include <vector>

#include "campaign/ResultsText.h"

namespace TavroApp {

// An array of the runs, each with its verdict counts.
std::string CampaignRunsJson(const std::vector<TavroCampaign::RunWithCases>& runs);
// The run, its counts, and its cases with every field.
std::string CampaignRunJson(const TavroCampaign::RunWithCases& run);

}  // namespace TavroApp
