// The sample plan's four cases run with --jobs 1 and with --jobs 4 on the
// virtual readers, at the card operator's own pace (500 ms to pick the card
// up, 1000 ms away), in one run: the goal is jobs4_to_jobs1 of at most 1/3,
// since four readers with a card each carry four cycles at once and only the
// writing of results is shared.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "campaign/CampaignRunner.h"
#include "campaign/SqlResultsStore.h"
#include "campaign/Stations.h"
#include "core/Settings.h"

namespace fs = std::filesystem;
using namespace TavroCampaign;

namespace {

class Quiet : public ProgressSink {
public:
    void CaseStarted(int, int, const PlanCase&, const std::string&) override {}
    void CaseEnded(int, int, const PlanCase& c, const CaseRecord& r) override {
        verdicts += r.verdict == "pass";
        if (r.verdict != "pass") std::fprintf(stderr, "%s: %s %s\n", c.id.c_str(), r.verdict.c_str(), r.reason.c_str());
    }
    int verdicts = 0;
};

// Seconds of wall time for the whole plan on `jobs` virtual readers.
double RunPlan(const Plan& plan, int jobs, const fs::path& dataRoot, benchmark::State& state) {
    auto settings = std::make_shared<Tavro::MemorySettings>();
    settings->Set("DataRoot", dataRoot.string());
    auto stop = std::make_shared<std::atomic<bool>>(false);
    StationSetup setup;
    setup.jobs = jobs;
    setup.backend = "virtual";
    setup.settings = settings;
    setup.view = [stop](int) { return StoppableSilentView(stop); };
    setup.makeServer = [](TavroServer::ServerServices services) {
        return std::make_unique<TavroServer::KestrixTavroServer>(false, std::move(services));
    };
    auto stations = MakeStations(setup);
    DatabaseAddress address;
    address.sqliteFile = (dataRoot / "results.sqlite").string();
    SqlResultsStore store(address);
    RunRecord run;
    run.title = plan.title;
    run.planCases = static_cast<int>(plan.cases.size());
    RunSetup work;
    work.plan = &plan;
    work.runId = store.BeginRun(run);
    for (std::size_t i = 0; i < plan.cases.size(); ++i) work.positions.push_back(static_cast<int>(i) + 1);
    work.stop = stop;
    Quiet progress;
    const auto begin = std::chrono::steady_clock::now();
    RunCases(stations, work, store, progress);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (progress.verdicts != static_cast<int>(plan.cases.size())) state.SkipWithError("a case did not pass");
    return seconds;
}

void BM_CampaignJobs(benchmark::State& state) {
    int argc = 1;
    char name[] = "bench_campaign";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const Plan plan = ReadPlan(fs::path(TAVRO_SOURCE_DIR) / "samples" / "plans" / "contact-acceptance.toml");
    // As tavro campaign does: the cases run in the plan's folder.
    fs::current_path(plan.file.parent_path());
    const fs::path root = fs::temp_directory_path() / ("tavro-bench-campaign-" + std::to_string(::getpid()));
    double one = 0, four = 0;
    for (auto _ : state) {
        fs::remove_all(root);
        one = RunPlan(plan, 1, root / "jobs1", state);
        four = RunPlan(plan, 4, root / "jobs4", state);
        state.SetIterationTime(one + four);
    }
    fs::remove_all(root);
    state.counters["cases"] = static_cast<double>(plan.cases.size());
    state.counters["jobs1_seconds"] = one;
    state.counters["jobs4_seconds"] = four;
    state.counters["jobs4_to_jobs1"] = four / one;
    if (four / one > 1.0 / 3.0) state.SkipWithError("--jobs 4 took more than a third of the time of --jobs 1");
}

BENCHMARK(BM_CampaignJobs)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
