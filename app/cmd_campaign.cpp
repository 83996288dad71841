// tavro campaign: a plan of test cases run as test cycles, the results kept
// in a database, read back and reported.

#include <cstdio>

#include <QCoreApplication>

#include "app/Args.h"
#include "app/CampaignJson.h"
#include "app/CardActionOptions.h"
#include "app/Commands.h"
#include "app/ServerOptions.h"
#include "campaign/CampaignPlan.h"
#include "campaign/CampaignRunner.h"
#include "campaign/Reports.h"
#include "campaign/ResultsText.h"
#include "campaign/SqlResultsStore.h"
#include "campaign/Verdict.h"
#include "core/PrivateFile.h"
#include "core/Settings.h"
#include "script/NorvaneCrypto.h"
#include "server/ConsoleStatusView.h"
#include "server/QtWindowModule.h"
#include "server/RtfText.h"

namespace TavroApp {

namespace C = TavroCampaign;

namespace {

const char* kUsage =
    "Usage: tavro campaign run PLAN [OPTIONS]\n"
    "       tavro campaign list [--db ADDRESS] [--json]\n"
    "       tavro campaign show RUN [--db ADDRESS] [--json]\n"
    "       tavro campaign report RUN [--html FILE] [--junit FILE] [--log-key-file FILE] [--db ADDRESS]\n"
    "                                 (FILE -: standard output)\n"
    "A campaign runs the test cases of a plan (a TOML file) one after another as test cycles,\n"
    "judges each and keeps every result in the results database. RUN is a run's id as list\n"
    "shows it, or last.\n\n"
    "run:\n"
    "  --jobs N              N cases at once on N readers, one card each (default 1)\n"
    "  --case ID             run this case only (may be given several times)\n"
    "  --resume RUN          go on with a run that was cut off: its cases without a verdict\n"
    "  --host-log FILE       pair each case with its messages in this acquirer host log\n"
    "  --gui                 the status window as a window (with --jobs 1)\n"
    "  --script-key-file FILE  the script key of cases without their own, else TAVRO_SCRIPT_KEY\n"
    "  --log-key-file FILE     keep the logs enciphered under this key, else TAVRO_LOG_KEY\n"
    "  --reader READER       through PC/SC, run on this reader (once per job): its name, a\n"
    "                        unique start of it, or its number from 0 (see tavro readers)\n"
    "Progress goes to standard error (\"case k of N: ID NAME ... verdict\"), the summary table to\n"
    "standard output. Exit status 0 only when every case of the run has the verdict pass.\n\n"
    "Every subcommand:\n"
    "  --db ADDRESS          postgresql://USER@HOST:PORT/NAME (password from ~/.pgpass), or an\n"
    "                        SQLite file; default: the setting ResultsDatabase, else\n"
    "                        results.sqlite in the data root\n"
    "  --json                list and show: JSON instead of a table\n\n";

std::unique_ptr<C::SqlResultsStore> OpenStore(const Args& args, const Tavro::Settings& settings) {
    return C::OpenKeptResults(C::ResultsDatabaseAddress(args.Value("db"), settings));
}

C::RunWithCases LoadRun(C::ResultsStore& store, const std::string& name) {
    C::RunRecord run = C::FindRun(store, name);
    return {run, store.Cases(run.id)};
}

// A report holds whole logs: written whole or not at all, readable by its
// owner only, as every file of logs is.
void WriteReport(const std::string& path, const std::string& text, const char* what) {
    if (path == "-") {
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
            throw std::runtime_error(std::string("the ") + what + ": writing to standard output failed");
        return;
    }
    try {
        Tavro::WriteOwnerOnlyFile(path, text);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string("the ") + what + ": " + e.what());
    }
}

int RunList(const Args& args, const Tavro::Settings& settings) {
    args.ExpectPositional(1, "arguments");
    auto store = OpenStore(args, settings);
    std::vector<C::RunWithCases> runs;
    for (const C::RunRecord& run : store->Runs()) runs.push_back({run, store->CaseSummaries(run.id)});
    std::fputs((args.Has("json") ? CampaignRunsJson(runs) + "\n" : C::RunsTable(runs)).c_str(), stdout);
    return 0;
}

int RunShow(const Args& args, const Tavro::Settings& settings) {
    if (args.Positional().size() < 2) throw UsageError("missing RUN (an id as tavro campaign list shows it, or last)");
    args.ExpectPositional(2, "arguments");
    auto store = OpenStore(args, settings);
    const C::RunWithCases run = LoadRun(*store, args.Positional()[1]);
    std::fputs((args.Has("json") ? CampaignRunJson(run) + "\n" : C::RunSummary(run)).c_str(), stdout);
    return 0;
}

C::ReportInput ReportInputOf(const C::RunWithCases& run, const std::string& logKey) {
    C::ReportInput input{run.run, run.cases, {}, {}};
    for (const C::CaseRecord& c : run.cases) {
        std::string log;
        if (!c.logEnciphered) log = c.log;
        else if (!logKey.empty()) {
            log = TavroServer::NorvaneCrypto::DecryptText(c.log, logKey);
            while (!log.empty() && log.back() == '\0') log.pop_back();
        }
        input.plainLogs.push_back(log);
        input.testPlans.push_back(TavroServer::LooksLikeRtf(c.testPlanRtf)
                                      ? TavroServer::RtfPlainText(TavroServer::ReadRtf(c.testPlanRtf))
                                      : c.testPlanRtf);
    }
    return input;
}

int RunReport(const Args& args, const Tavro::Settings& settings) {
    if (args.Positional().size() < 2) throw UsageError("missing RUN (an id as tavro campaign list shows it, or last)");
    args.ExpectPositional(2, "arguments");
    const auto html = args.Value("html"), junit = args.Value("junit");
    if (!html && !junit) throw UsageError("give --html FILE, --junit FILE or both");
    if ((html && html->empty()) || (junit && junit->empty())) throw UsageError("--html and --junit need a file name");
    if (html && junit && *html == "-" && *junit == "-")
        throw UsageError("--html and --junit cannot both write to standard output (-)");
    const std::string logKey = KeyFrom(args, "log-key-file", "TAVRO_LOG_KEY");
    auto store = OpenStore(args, settings);
    const C::ReportInput input = ReportInputOf(LoadRun(*store, args.Positional()[1]), logKey);
    if (html) WriteReport(*html, C::HtmlReport(input), "HTML report");
    if (junit) WriteReport(*junit, C::JunitReport(input), "JUnit report");
    return 0;
}

}  // namespace

int RunCampaignRun(const Args& args, const std::shared_ptr<Tavro::Settings>& settings);

int RunCampaign(const std::vector<std::string>& words) {
    std::set<std::string> valued = ServerValuedOptions(true);
    valued.insert({"db", "jobs", "case", "resume", "host-log", "script-key-file", "log-key-file", "html", "junit"});
    std::set<std::string> flags = ServerFlags();
    flags.insert({"json", "gui"});
    Args args(words, valued, flags);
    if (args.Has("help") || args.Positional().empty()) {
        std::fputs(kUsage, stdout);
        std::fputs("Reader and definition files (run):\n", stdout);
        std::fputs(ServerOptionsUsage(false).c_str(), stdout);
        return args.Has("help") ? 0 : 2;
    }
    // Qt SQL's drivers are plugins, which need an application object to be found.
    std::unique_ptr<QCoreApplication> app;
    const std::string& sub = args.Positional()[0];
    if (!args.Has("gui") && !QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "tavro";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    std::shared_ptr<Tavro::Settings> settings = Tavro::MakeUserSettings();
    try {
        if (sub == "run") return RunCampaignRun(args, settings);
        if (sub == "list") return RunList(args, *settings);
        if (sub == "show") return RunShow(args, *settings);
        if (sub == "report") return RunReport(args, *settings);
    } catch (const C::StoreError& e) {
        std::fprintf(stderr, "tavro campaign %s: %s\n", sub.c_str(), e.what());
        return 1;
    }
    throw UsageError("unknown campaign command '" + sub + "' (run, list, show or report)");
}

}  // namespace TavroApp
