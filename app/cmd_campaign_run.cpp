// tavro campaign run: the plan's cases on the stations, each result written
// to the results database the moment its case ends.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>

#include "app/Args.h"
#include "app/CardActionOptions.h"
#include "app/Commands.h"
#include "app/GuiApplication.h"
#include "app/ServerOptions.h"
#include "campaign/CampaignPlan.h"
#include "campaign/CampaignRunner.h"
#include "campaign/ResultsText.h"
#include "campaign/SqlResultsStore.h"
#include "campaign/Stations.h"
#include "core/Settings.h"
#include "server/ConsoleStatusView.h"
#include "server/KestrixTavroServer.h"
#include "server/QtWindowModule.h"
#include "server/ServerVersion.h"

#ifndef TAVRO_VERSION_TEXT
#define TAVRO_VERSION_TEXT "unknown"
#endif

namespace TavroApp {

namespace C = TavroCampaign;
namespace fs = std::filesystem;

namespace {

class ProgressLines : public C::ProgressSink {
public:
    void CaseStarted(int k, int n, const C::PlanCase& c, const std::string& reader) override {
        std::fprintf(stderr, "case %d of %d: %s %s ... (%s)\n", k, n, c.id.c_str(), c.name.c_str(), reader.c_str());
    }
    void CaseEnded(int k, int n, const C::PlanCase& c, const C::CaseRecord& r) override {
        std::fprintf(stderr, "case %d of %d: %s %s ... %s%s%s\n", k, n, c.id.c_str(), c.name.c_str(), r.verdict.c_str(),
                     r.reason.empty() ? "" : ": ", r.reason.c_str());
    }
};

int Jobs(const Args& args) {
    const std::string text = args.ValueOr("jobs", "1");
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(text) < 1)
        throw UsageError("--jobs needs a number of readers from 1, not '" + text + "'");
    return std::stoi(text);
}

// The places in the plan of the cases this run takes: those --case names (all
// when none), less those the resumed run has a result for already.
std::vector<int> ChosenCases(const C::Plan& plan, const std::vector<std::string>& only,
                             const std::set<std::string>& done) {
    std::set<std::string> wanted(only.begin(), only.end());
    for (const std::string& id : wanted) {
        bool known = false;
        for (const C::PlanCase& c : plan.cases) known = known || c.id == id;
        if (!known) throw std::runtime_error("--case " + id + ": the plan has no case of this id");
    }
    std::vector<int> positions;
    for (std::size_t i = 0; i < plan.cases.size(); ++i) {
        const std::string& id = plan.cases[i].id;
        if ((wanted.empty() || wanted.count(id)) && !done.count(id)) positions.push_back(static_cast<int>(i) + 1);
    }
    return positions;
}

// The exit status's rule: every case asked for (by --case, else the whole
// plan) has a result in the run, and each has the verdict pass.
bool EveryChosenCasePasses(const C::Plan& plan, const std::vector<std::string>& only,
                           const std::vector<C::CaseRecord>& results) {
    for (int position : ChosenCases(plan, only, {})) {
        const std::string& id = plan.cases[static_cast<std::size_t>(position - 1)].id;
        bool passed = false;
        for (const C::CaseRecord& r : results) passed = passed || (r.caseId == id && r.verdict == "pass");
        if (!passed) return false;
    }
    return true;
}

// Ctrl-C while cases run side by side presses STOP in each of their windows.
// SIGINT is blocked in every thread and taken here, so no handler is needed.
class InterruptWatch {
public:
    explicit InterruptWatch(const std::shared_ptr<std::atomic<bool>>& stop) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        pthread_sigmask(SIG_BLOCK, &set, &m_Previous);
        m_Thread = std::jthread([stop, set](std::stop_token token) {
            const timespec wait{0, 200 * 1000 * 1000};
            while (!token.stop_requested())
                if (sigtimedwait(&set, nullptr, &wait) == SIGINT) {
                    std::fputs("tavro campaign: stopping: no further case starts\n", stderr);
                    stop->store(true);
                }
        });
    }
    ~InterruptWatch() {
        m_Thread.request_stop();
        m_Thread.join();
        pthread_sigmask(SIG_SETMASK, &m_Previous, nullptr);
    }
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

private:
    sigset_t m_Previous;
    std::jthread m_Thread;
};

std::vector<std::unique_ptr<C::Station>> StationsFor(const Args& args, int jobs,
                                                     const std::shared_ptr<Tavro::Settings>& settings,
                                                     const std::shared_ptr<std::atomic<bool>>& stop) {
    const ServerCommandOptions serverOptions = ReadServerOptions(args);
    const bool gui = args.Has("gui");
    C::StationSetup setup;
    setup.jobs = jobs;
    setup.backend = serverOptions.backend;
    setup.readers = args.Values("reader");
    setup.settings = settings;
    setup.view = [jobs, gui, stop](int) {
        if (jobs > 1) return C::StoppableSilentView(stop);
        TavroServer::ServerServices services;
        if (gui) TavroServer::UseQtStatusWindow(services);
        else TavroServer::UseConsoleStatusWindow(services);
        return services.statusWindowView;
    };
    setup.makeServer = [serverOptions](TavroServer::ServerServices services) {
        return MakeServer(serverOptions, std::move(services), false);
    };
    return C::MakeStations(setup);
}

std::string StationName() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) return "unknown";
    return host;
}

C::RunRecord NewRun(const C::Plan& plan, std::vector<std::unique_ptr<C::Station>>& stations) {
    C::RunRecord run;
    run.title = plan.title;
    std::error_code ec;
    run.planFile = fs::absolute(plan.file, ec).lexically_normal().string();
    run.planSha256 = plan.sha256;
    // The program and the server library it loaded, which an installation may have apart.
    run.toolVersion =
        std::string("tavro ") + TAVRO_VERSION_TEXT + ", KestrixTavroServer " + TavroServer::ServerLibraryVersion();
    TavroServer::KestrixTavroServer& first = stations.front()->Server();
    if (first.ServerSettings("", "", stations.front()->Reader()) == 0 && first.CheckForCardPresence())
        run.cardVersion = first.GetCardVersion().Version;
    for (const auto& s : stations) run.readers += (run.readers.empty() ? "" : "; ") + s->Reader();
    run.station = StationName();
    run.started = C::UtcNow();
    run.planCases = static_cast<int>(plan.cases.size());
    return run;
}

// The run to go on with: the plan must be the one it was started from.
C::RunRecord ResumedRun(C::ResultsStore& store, const std::string& name, const C::Plan& plan) {
    C::RunRecord run = C::FindRun(store, name);
    if (run.planSha256 != plan.sha256)
        throw std::runtime_error("run " + std::to_string(run.id) + " was made from another plan (" + run.planFile +
                                 ", SHA-256 " + run.planSha256.substr(0, 12) + "...); give that plan as it was");
    return run;
}

}  // namespace

int RunCampaignRun(const Args& args, const std::shared_ptr<Tavro::Settings>& settings) {
    if (args.Positional().size() < 2) throw UsageError("missing PLAN");
    args.ExpectPositional(2, "arguments");
    const int jobs = Jobs(args);
    if (jobs > 1 && args.Has("gui")) throw UsageError("--gui shows one window: use it with --jobs 1");
    // Everything that can be refused is refused before any card work.
    const C::Plan plan = C::ReadPlan(args.Positional()[1]);
    C::RunSetup setup;
    setup.plan = &plan;
    setup.scriptKey = KeyFrom(args, "script-key-file", "TAVRO_SCRIPT_KEY");
    setup.logKey = KeyFrom(args, "log-key-file", "TAVRO_LOG_KEY");
    if (auto hostLog = args.Value("host-log")) {
        std::error_code ec;
        if (!fs::is_regular_file(*hostLog, ec)) throw std::runtime_error("the host log '" + *hostLog + "' not found");
        setup.hostLog = fs::absolute(*hostLog);
    }
    setup.stop = std::make_shared<std::atomic<bool>>(false);
    // With --gui, the Qt application that the window needs is also the one
    // the database drivers are found through.
    GuiApplication gui(args.Has("gui"), TavroServer::MakeQtApplication);
    auto store = std::make_unique<C::SqlResultsStore>(C::ResultsDatabaseAddress(args.Value("db"), *settings));

    std::optional<C::RunRecord> resumed;
    std::set<std::string> done;
    if (auto name = args.Value("resume")) {
        resumed = ResumedRun(*store, *name, plan);
        for (const C::CaseRecord& c : store->Cases(resumed->id)) done.insert(c.caseId);
    }
    setup.positions = ChosenCases(plan, args.Values("case"), done);
    // No more readers than cases to run: a reader left idle would still be
    // taken (through PC/SC it must hold a card) and named in the run.
    const int stationCount = std::clamp(static_cast<int>(setup.positions.size()), 1, jobs);

    auto stations = StationsFor(args, stationCount, settings, setup.stop);
    // The cases run in the plan's folder, so that the card keeps each script's
    // name as the plan writes it: a name relative to another folder can pass
    // the card's 63 characters.
    std::error_code ec;
    fs::current_path(fs::absolute(plan.file).parent_path(), ec);
    if (ec) throw std::runtime_error("cannot change to the plan's folder: " + ec.message());
    setup.runId = resumed ? resumed->id : store->BeginRun(NewRun(plan, stations));
    std::fprintf(stderr, "campaign run %lld: %s, %zu of %zu cases\n", static_cast<long long>(setup.runId),
                 plan.title.c_str(), setup.positions.size(), plan.cases.size());
    {
        std::unique_ptr<InterruptWatch> watch;
        if (stationCount > 1) watch = std::make_unique<InterruptWatch>(setup.stop);
        ProgressLines progress;
        C::RunCases(stations, setup, *store, progress);
    }
    C::RunWithCases result{*store->Run(setup.runId), store->Cases(setup.runId)};
    const bool complete = result.cases.size() == plan.cases.size();
    if (complete && result.run.ended.empty()) {
        store->EndRun(setup.runId, C::UtcNow());
        result.run = *store->Run(setup.runId);
    }
    std::fputs(C::RunSummary(result).c_str(), stdout);
    return EveryChosenCasePasses(plan, args.Values("case"), result.cases) ? 0 : 1;
}

}  // namespace TavroApp
