#include "app/CardActionOptions.h"
#include "app/InputFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "core/BoundedRead.h"
#include "core/PrivateFile.h"
#include "script/DesKey.h"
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

bool WriteAll(std::FILE* to, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), to) == text.size() && std::fflush(to) == 0;
}

}  // namespace

std::string KeyFrom(const Args& args, const char* fileOption, const char* envName) {
    if (auto file = args.Value(fileOption)) {
        if (file->empty()) throw UsageError(std::string("--") + fileOption + " needs a file name");
        return TavroServer::LoadDesKey(fs::path(*file), envName);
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
           "\nExit status: 0, or the server's status code (255 = stopped, 5 = script file missing,\n"
           "7 = script failed its check, 250 = a card command failed), with the reason on standard error.\n";
}

CardActionOptions ReadCardActionOptions(const Args& args) {
    CardActionOptions options;
    options.server = ReadServerOptions(args);
    for (const auto& f : kFieldOptions) options.*(f.field) = args.ValueOr(f.name, "");
    if (auto plan = args.Value("test-plan")) options.testPlanRtf = ReadWholeFile(*plan, Tavro::kTestPlanFile);
    if (auto out = args.Value("out")) {
        if (out->empty()) throw UsageError("--out needs a file name");
        options.outFile = *out;
    }
    options.noScript = args.Has("no-script");
    options.observationRequired = args.Has("observation-required");
    options.vetra = args.Has("vetra");
    options.gui = args.Has("gui");
    options.scriptKey = KeyFrom(args, "script-key-file", "TAVRO_SCRIPT_KEY");
    options.logKey = KeyFrom(args, "log-key-file", "TAVRO_LOG_KEY");
    return options;
}

std::unique_ptr<TavroServer::KestrixTavroServer> MakeCardActionServer(const CardActionOptions& options) {
    TavroServer::ServerServices services;
    if (options.gui) TavroServer::UseQtStatusWindow(services);
    else TavroServer::UseConsoleStatusWindow(services);
    auto server = MakeServer(options.server, std::move(services), options.vetra);
    // The default reader: the one named, else the first found.
    const std::string reader = FindReaders(*server, options.server);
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
        std::string text = log;
        if (!text.empty() && text.back() != '\n') text += '\n';
        if (!WriteAll(stdout, text)) throw std::runtime_error("writing the log to standard output failed");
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

void HandOverLog(const char* command, const TavroServer::KestrixTavroServer& server, const CardActionOptions& options) {
    if (!server.LogText.empty()) return WriteLog(server, options);
    // Stopped while waiting for the log: an earlier log in FILE is kept, not
    // replaced by nothing.
    if (options.outFile.empty()) std::fprintf(stderr, "tavro %s: no log was uploaded\n", command);
    else std::fprintf(stderr, "tavro %s: no log was uploaded; %s is left as it was\n", command, options.outFile.c_str());
}

namespace {

CardActionOptions CheckedCardActionOptions(const Args& args, std::size_t scripts) {
    ExpectCardActionArguments(args, scripts);
    return ReadCardActionOptions(args);
}

}  // namespace

CardActionSession::CardActionSession(const Args& args, std::size_t scripts)
    : options(CheckedCardActionOptions(args, scripts)),
      gui(options.gui, TavroServer::MakeQtApplication),
      server(MakeCardActionServer(options)) {}

int CardActionOutcome(const char* command, int32_t status, const TavroServer::KestrixTavroServer& server) {
    if (status == TavroServer::ServerStatus::Success) return 0;
    std::string reason;
    if (status == TavroServer::ServerStatus::UserCancelled) reason = "stopped by the operator";
    else if (status == TavroServer::ServerStatus::UserReplay) reason = "the operator chose Replay";
    else reason = "status " + std::to_string(status) + (server.ErrorMessage.empty() ? "" : ": ") + server.ErrorMessage;
    // The server's texts may run over lines; the reason stays on one.
    for (char& c : reason)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "tavro %s: %s\n", command, reason.c_str());
    return ExitStatusFor(status);
}

}  // namespace TavroApp
