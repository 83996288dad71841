#include "app/CardActionOptions.h"
#include "app/CardActionChecks.h"
#include "app/InputFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "core/BoundedRead.h"
#include "core/MessageBox.h"
#include "core/PrivateFile.h"
#include "core/Settings.h"
#include "script/DesKey.h"
#include "script/clsTermScript.h"
#include "server/ConsoleStatusView.h"
#include "server/KestrixTavroServer.h"
#include "server/QtWindowModule.h"

namespace TavroApp {

namespace fs = std::filesystem;

namespace {

// Text options for the host's fields, each with the option's name.
struct FieldOption {
    const char* name;
    std::string CardActionOptions::*field;
};

const FieldOption kFieldOptions[] = {
    {"test-case", &CardActionOptions::testCase},
    {"script-details", &CardActionOptions::scriptDetails},
    {"terminal-config", &CardActionOptions::terminalConfig},
    {"host-config", &CardActionOptions::hostConfig},
    {"transaction-details", &CardActionOptions::transactionDetails},
    {"required-card", &CardActionOptions::requiredCard},
    {"previous-script", &CardActionOptions::previousScript},
};

std::string ReadWholeFile(const std::string& path, const Tavro::FileKind& kind) {
    if (!IsReadableInput(path)) throw std::runtime_error(std::string(kind.name) + " '" + path + "' not found");
    return ReadInput(path, kind);
}

// On the console the command's last line says how a card action ended (with
// its exit status and the server's text), so the server's own box for it would
// say the same again: those boxes are left out, every other box is shown.
class OutcomeBoxesLeftOut : public Tavro::MessageBoxPort {
public:
    explicit OutcomeBoxesLeftOut(std::shared_ptr<Tavro::MessageBoxPort> inner) : inner_(std::move(inner)) {}
    using MessageBoxPort::Show;
    void Show(const Tavro::MessageBoxShown& box) override {
        for (const char* outcome :
             {"Error on Download   Status:", "Error on Upload   Status:", "Download Complete   Status:"})
            if (box.text.rfind(outcome, 0) == 0) return;
        if (box.text == "User cancelled") return;
        inner_->Show(box);
    }

private:
    std::shared_ptr<Tavro::MessageBoxPort> inner_;
};

// The console window, noting the failure its Result box shows (bold): the
// command's last line then need not say it again.
class FailureNotingConsoleView : public TavroServer::ConsoleStatusView {
public:
    FailureNotingConsoleView(Options options, std::shared_ptr<std::string> shownFailure)
        : ConsoleStatusView(std::move(options)), shownFailure_(std::move(shownFailure)) {}
    void SetBoxText(TavroServer::StatusBoxId box, const std::string& text, bool bold) override {
        ConsoleStatusView::SetBoxText(box, text, bold);
        if (box == TavroServer::StatusBoxId::Result) *shownFailure_ = bold ? text : std::string();
    }

private:
    std::shared_ptr<std::string> shownFailure_;
};

void UseFailureNotingConsole(TavroServer::ServerServices& services, const std::shared_ptr<std::string>& shownFailure) {
    TavroServer::ConsoleStatusView::Options options;
    options.output = std::make_shared<TavroServer::ConsoleOutput>(options.out);
    services.messageBox = std::make_shared<TavroServer::ConsoleOutputMessageBox>(options.output);
    services.statusWindowView = [options, shownFailure] {
        return std::unique_ptr<TavroServer::StatusWindowView>(
            std::make_unique<FailureNotingConsoleView>(options, shownFailure));
    };
}

// The server's texts may run over lines; a reason stays on one.
std::string OnOneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

bool WriteAll(std::FILE* to, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), to) == text.size() && std::fflush(to) == 0;
}

}  // namespace

std::string KeyFrom(const Args& args, const char* fileOption, const char* envName) {
    if (auto file = args.Value(fileOption)) {
        if (file->empty()) throw UsageError(std::string("--") + fileOption + " needs a file name");
        return TavroServer::LoadDesKey(KeyFilePath(*file), envName);
    }
    const char* value = std::getenv(envName);
    if (!value || !*value) return {};
    return TavroServer::LoadDesKey(std::nullopt, envName);
}

std::set<std::string> CardActionValuedOptions() {
    std::set<std::string> names = ServerValuedOptions(true);
    for (const auto& f : kFieldOptions) names.insert(f.name);
    names.insert({"test-plan", "out", "script-key-file", "log-key-file"});
    return names;
}

std::set<std::string> ScriptActionValuedOptions() {
    std::set<std::string> names = CardActionValuedOptions();
    names.insert("name");
    return names;
}

const char* ScriptNameOptionUsage() {
    return "SCRIPT may be - (or /dev/stdin, a pipe): it is then read once into a private copy, which the\n"
           "card takes as the script's name and which is removed when the command ends.\n"
           "  --name NAME   the file name of that copy (default: stdin.txt), as the card and the log show it\n\n";
}

void ExpectCardActionArguments(const Args& args, std::size_t n) {
    const std::size_t given = args.Positional().size();
    if (given < n) throw UsageError("missing SCRIPT");
    if (given > n)
        throw UsageError(std::string(n == 0 ? "no argument is taken" : "one SCRIPT only") +
                         " (keys come from TAVRO_SCRIPT_KEY, TAVRO_LOG_KEY or a key file, never the command line)");
}

std::set<std::string> CardActionFlags() {
    std::set<std::string> names = ServerFlags();
    names.insert({"no-script", "observation-required", "vetra", "gui"});
    return names;
}

std::string CardActionOptionsUsage() {
    return "Keys (16 hex digits; never on the command line, never shown):\n"
           "  --script-key-file FILE  the script key, else TAVRO_SCRIPT_KEY; neither: a plain script\n"
           "  --log-key-file FILE     the log key, else TAVRO_LOG_KEY; neither: the log comes plain\n\n"
           "What the status window shows (the host's fields):\n"
           "  --test-case TEXT  --script-details TEXT  --terminal-config TEXT  --host-config TEXT\n"
           "  --transaction-details TEXT  --required-card TEXT  --previous-script TEXT\n"
           "  --test-plan FILE          the test plan, as RTF\n"
           "  --observation-required    blink \"Terminal Observation Required\" until the download\n"
           "  --vetra                   the Vetra edition: its own simulator card is required\n\n"
           "The status window is shown on the terminal (standard error): type s and Enter, or\n"
           "Ctrl-C, for STOP; f and Enter forces the log upload (a Ctrl-click on Force).\n"
           "  --gui                     show it as a window instead (needs a display)\n\n"
           "Reader and definition files:\n" +
           ServerOptionsUsage(true) +
           "\nExit status: 0; 255 = stopped by the operator (also a cycle or upload stopped before a log\n"
           "came, unless --no-script), 5 = script file missing or unreadable, 7 = script failed its check,\n"
           "250 = a card command failed (status 65530), 1 = refused before any card work, 2 = a wrong\n"
           "option; otherwise the server's status code cut to a byte. The reason, with the exit status\n"
           "and the server's status, goes to standard error. The script and --out FILE are checked\n"
           "before the card is touched.\n";
}

CardActionOptions ReadCardActionOptions(const Args& args) {
    CardActionOptions options;
    options.server = ReadServerOptions(args);
    for (const auto& f : kFieldOptions) options.*(f.field) = args.ValueOr(f.name, "");
    if (auto plan = args.Value("test-plan")) options.testPlanRtf = ReadWholeFile(*plan, Tavro::kTestPlanFile);
    if (auto out = args.Value("out")) {
        if (out->empty()) throw UsageError("--out needs a file name");
        // "-" is standard output, as for every program that writes a file.
        if (*out != "-") options.outFile = *out;
    }
    options.noScript = args.Has("no-script");
    options.observationRequired = args.Has("observation-required");
    options.vetra = args.Has("vetra");
    options.gui = args.Has("gui");
    options.scriptKey = KeyFrom(args, "script-key-file", "TAVRO_SCRIPT_KEY");
    options.logKey = KeyFrom(args, "log-key-file", "TAVRO_LOG_KEY");
    return options;
}

std::unique_ptr<TavroServer::KestrixTavroServer> MakeCardActionServer(
    const CardActionOptions& options, const std::shared_ptr<std::string>& shownFailure) {
    TavroServer::ServerServices services;
    if (options.gui) {
        TavroServer::UseQtStatusWindow(services);
    } else {
        if (shownFailure) UseFailureNotingConsole(services, shownFailure);
        else TavroServer::UseConsoleStatusWindow(services);
        services.messageBox = std::make_shared<OutcomeBoxesLeftOut>(std::move(services.messageBox));
    }
    auto server = MakeServer(options.server, std::move(services), options.vetra);
    // The default reader: the one named, else the first found.
    const std::string reader = FindReaders(*server, options.server);
    // With auto the reader stack was chosen for the user: the wait names what it watches.
    if (options.server.backend.empty() || options.server.backend == "auto") {
        std::string watched;
        for (const auto& name : server->ActiveCardCouplers()) watched += (watched.empty() ? "'" : ", '") + name + "'";
        std::fprintf(stderr, "tavro: the card is looked for in %s (%s)\n", watched.c_str(),
                     server->m_SmartCard->Backend().Kind().c_str());
    }
    if (server->ServerSettings(options.scriptKey, options.logKey, reader) != TavroServer::ServerStatus::Success)
        throw std::runtime_error("the reader '" + reader + "' could not be chosen");

    server->currentTestCase = options.testCase;
    server->TestScriptDetails = options.scriptDetails;
    server->TerminalConfig = options.terminalConfig;
    server->HostConfig = options.hostConfig;
    server->TransactionDetails = options.transactionDetails;
    server->TestPlan = options.testPlanRtf;
    server->CardRequired = options.requiredCard;
    server->previousScript = options.previousScript;
    server->NoScript = options.noScript;
    server->ObsRequired = options.observationRequired;
    return server;
}

void WriteLog(const TavroServer::KestrixTavroServer& server, const CardActionOptions& options) {
    const std::string& log = server.LogText;
    if (options.outFile.empty()) {
        // The line break is written after the log, not added to a copy of it.
        const bool ends = log.empty() || log.back() == '\n';
        if (!WriteAll(stdout, log) || (!ends && !WriteAll(stdout, "\n")))
            throw std::runtime_error("writing the log to standard output failed");
        return;
    }
    // Written beside the file and then renamed over it, so that a failure
    // leaves an earlier log whole rather than half overwritten. Readable by its
    // owner only: a log may show a deciphered PIN block of a VERIFY.
    try {
        Tavro::WriteOwnerOnlyFile(options.outFile, log);
    } catch (const std::exception& e) {
        throw std::runtime_error("the log file '" + options.outFile + "' cannot be written: " + e.what());
    }
}

namespace {

// The built-in key is in every copy of the tool: a card log file under it is
// no secret. Said at every upload until the user sets a key of their own.
void WarnOfTheBuiltInCardLogFileKey(const char* command) {
    const auto key = Tavro::MakeUserSettings()->Get(TavroServer::kCardLogFileKeySetting);
    if (key && !key->empty() && *key != TavroServer::kDefaultCardLogFileKey) return;
    std::fprintf(stderr,
                 "tavro %s: warning: CardLogFile.txt is enciphered under the built-in CardLogFileKey, which every "
                 "copy of the tool holds; set the setting %s to a key of your own\n",
                 command, TavroServer::kCardLogFileKeySetting);
}

}  // namespace

bool HandOverLog(const char* command, const TavroServer::KestrixTavroServer& server, const CardActionOptions& options) {
    if (!server.LogText.empty()) {
        WarnOfTheBuiltInCardLogFileKey(command);
        WriteLog(server, options);
        return true;
    }
    // Stopped while waiting for the log: an earlier log in FILE is kept, not
    // replaced by nothing.
    if (options.outFile.empty()) std::fprintf(stderr, "tavro %s: no log was uploaded\n", command);
    else
        std::fprintf(stderr, "tavro %s: no log was uploaded; %s is left as it was\n", command, options.outFile.c_str());
    return false;
}

int NoLogOutcome(const char* command, const CardActionOptions& options) {
    // With No Script, STOP is how the operator ends the test: no log is the outcome.
    if (options.noScript) return 0;
    const int exitStatus = ExitStatusFor(TavroServer::ServerStatus::UserCancelled);
    std::fprintf(stderr, "tavro %s: exit %d: stopped by the operator before a log came\n", command, exitStatus);
    return exitStatus;
}

namespace {

// The SCRIPT word, after the check of the words; empty without one.
std::string ScriptArgument(const Args& args, std::size_t scripts) {
    ExpectCardActionArguments(args, scripts);
    std::string script = scripts == 1 ? args.Positional()[0] : std::string();
    AtMostOneStandardInput(args);
    return script;
}

CardActionOptions CheckedCardActionOptions(const Args& args, std::size_t scripts, const StreamedScript& script) {
    CardActionOptions options = ReadCardActionOptions(args);
    if (scripts == 1) CheckScriptBeforeDownload(script.Path(), options.scriptKey, script.Given());
    if (!options.outFile.empty()) CheckLogFileBeforeCardWork(options.outFile);
    return options;
}

}  // namespace

CardActionSession::CardActionSession(const Args& args, std::size_t scripts)
    : script(ScriptArgument(args, scripts), args.Value("name")),
      options(CheckedCardActionOptions(args, scripts, script)),
      gui(options.gui, TavroServer::MakeQtApplication),
      server(MakeCardActionServer(options, shownFailure)) {}

int CardActionOutcome(const char* command, int32_t status, const CardActionSession& session) {
    if (status == TavroServer::ServerStatus::Success) return 0;
    const std::string error = OnOneLine(session.server->ErrorMessage);
    std::string reason;
    if (status == TavroServer::ServerStatus::UserCancelled) reason = "stopped by the operator";
    else if (status == TavroServer::ServerStatus::UserReplay) reason = "the operator chose Replay";
    else if (error.empty()) reason = "status " + std::to_string(status);
    // The console window's Result line just above says the failure: said once.
    else if (error == OnOneLine(*session.shownFailure))
        reason = "status " + std::to_string(status) + ", as the Result line above says";
    else reason = "status " + std::to_string(status) + ": " + error;
    // The exit status is the status cut to a byte: both are said, so that a
    // script's exit code can be matched to the server's status.
    const int exitStatus = ExitStatusFor(status);
    std::fprintf(stderr, "tavro %s: exit %d: %s\n", command, exitStatus, reason.c_str());
    return exitStatus;
}

}  // namespace TavroApp
