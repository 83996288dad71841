#pragma once
// Runs a plan's cases as test cycles on the stations, one case at a time on
// each, and writes each case's result to the store the moment it ends (on
// the calling thread: a database connection stays with the thread that made
// it). A stopped case, or a stop request, lets no further case start; the
// cases not run keep no result, so that a resumed run takes them up.
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "campaign/CampaignPlan.h"
#include "campaign/ResultsStore.h"
#include "campaign/Stations.h"

namespace TavroCampaign {

struct RunSetup {
    const Plan* plan = nullptr;
    int64_t runId = 0;
    std::vector<int> positions;  // 1-based places in the plan of the cases to run, in order
    std::string scriptKey;       // for cases without a script_key_file of their own; empty: plain
    std::string logKey;          // empty: logs are kept plain
    // --host-log, over the plan's own; neither: the host log that a virtual
    // station's simulated terminal writes.
    std::optional<std::filesystem::path> hostLog;
    std::shared_ptr<std::atomic<bool>> stop;  // set: no further case starts
};

// Told on the thread that called RunCases; k counts from 1 to n over the
// cases of this run.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void CaseStarted(int k, int n, const PlanCase& c, const std::string& reader) = 0;
    virtual void CaseEnded(int k, int n, const PlanCase& c, const CaseRecord& result) = 0;
};

// The results of the cases that ran, in the order they ended. Throws
// StoreError when a result cannot be written (the cases still running are let
// finish first, and their results are not written).
std::vector<CaseRecord> RunCases(std::vector<std::unique_ptr<Station>>& stations, const RunSetup& setup,
                                 ResultsStore& store, ProgressSink& progress);

// Now, as ISO 8601 UTC with milliseconds.
std::string UtcNow();

}  // namespace TavroCampaign
