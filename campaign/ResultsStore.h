#pragma once
// Where a campaign's results are kept: runs, and each run's finished cases.
// A case is written whole when it ends, in one transaction of its own, so
// that a run cut off by a crash loses at most the case that was running; a
// case that already has a result in its run is refused, so that a resumed
// run never records a case twice.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace TavroCampaign {

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RunRecord {
    int64_t id = 0;
    std::string title;
    std::string planFile;
    std::string planSha256;
    std::string toolVersion;
    std::string cardVersion;
    std::string readers;  // the readers the run used, "; " between them
    std::string station;  // the machine that ran it
    std::string started;  // ISO 8601 UTC
    std::string ended;    // empty while the run is going on or was cut off
    int planCases = 0;    // how many cases the plan holds
};

struct CaseRecord {
    int64_t runId = 0;
    int position = 0;  // 1-based place in the plan
    std::string caseId;
    std::string name;
    std::string expect;
    std::string script;
    std::string scriptSha256;
    std::string reader;
    std::string atr;
    int32_t status = 0;
    std::string errorText;
    std::string outcome;
    std::string verdict;
    std::string reason;
    std::string analysis;  // the TVR/TSI analysis lines, one per line
    std::string log;       // as handed over: plain, or hex ciphertext under the log key
    bool logEnciphered = false;
    std::string testPlanRtf;
    std::string hostRequest;
    std::string hostResponse;
    std::string hostNote;  // how the pair was found, or why none was
    std::string started;
    std::string ended;
    double seconds = 0;
};

class ResultsStore {
public:
    virtual ~ResultsStore() = default;
    // Returns the new run's id.
    virtual int64_t BeginRun(const RunRecord& run) = 0;
    // Throws StoreError when the case has a result in this run already.
    virtual void RecordCase(const CaseRecord& result) = 0;
    virtual void EndRun(int64_t runId, const std::string& ended) = 0;
    // Every run, oldest first.
    virtual std::vector<RunRecord> Runs() = 0;
    virtual std::optional<RunRecord> Run(int64_t runId) = 0;
    // The run's cases in plan order.
    virtual std::vector<CaseRecord> Cases(int64_t runId) = 0;
    // The same without the bulky fields (log, test plan, host messages), for
    // listing many runs.
    virtual std::vector<CaseRecord> CaseSummaries(int64_t runId) = 0;
};

// A run as the user names it: its id, or "last" (the newest). Throws
// StoreError when there is no such run.
RunRecord FindRun(ResultsStore& store, const std::string& name);

}  // namespace TavroCampaign
