#pragma once
// What tavro download, upload and cycle share: the server options, the keys
// (from the environment or key files, never from the command line), the host's
// fields shown in the status window, the window itself (console, or the Qt
// dialog with --gui), where the log goes, and the outcome as an exit status.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "app/Args.h"
#include "app/GuiApplication.h"
#include "app/ServerOptions.h"
#include "app/StreamedScript.h"

namespace TavroApp {

struct CardActionOptions {
    ServerCommandOptions server;
    std::string scriptKey;  // empty: the script is plain
    std::string logKey;     // empty: the log is handed over plain
    bool gui = false;       // --gui: the Qt status window
    std::string outFile;    // --out FILE; empty: standard output
    bool vetra = false;     // --vetra: the Vetra edition card is required

    // The host's fields.
    std::string testCase, scriptDetails, terminalConfig, hostConfig, transactionDetails;
    std::string testPlanRtf;  // the text of --test-plan FILE
    std::string requiredCard, previousScript;
    bool noScript = false, observationRequired = false;
};

std::set<std::string> CardActionValuedOptions();
// Those of download and cycle, which take a SCRIPT: --name besides.
std::set<std::string> ScriptActionValuedOptions();
// The usage line of --name, for their --help.
const char* ScriptNameOptionUsage();
// A key from its key file when fileOption names one, else from the environment
// value envName when that is set; neither: no key (the text is plain).
std::string KeyFrom(const Args& args, const char* fileOption, const char* envName);
// Exactly n words besides the options (a script path or none); the refusal
// never repeats an extra word, which may be a key typed by mistake.
void ExpectCardActionArguments(const Args& args, std::size_t n);
std::set<std::string> CardActionFlags();
// Usage lines of the shared options, for a command's --help.
std::string CardActionOptionsUsage();

// Throws UsageError for a bad option, std::runtime_error (naming the file or
// the environment value, never the key) when a key or the test plan cannot be had.
CardActionOptions ReadCardActionOptions(const Args& args);

// A server with the status window the options choose, its readers found, its
// keys and default reader set and its fields filled.
// shownFailure, when given, gets the failure the console window showed last
// in its Result box (empty when the last Result was none).
std::unique_ptr<TavroServer::KestrixTavroServer> MakeCardActionServer(
    const CardActionOptions& options, const std::shared_ptr<std::string>& shownFailure = nullptr);

// The log of the last upload (LogText) to --out FILE or standard output.
// Throws std::runtime_error when it cannot be written whole.
void WriteLog(const TavroServer::KestrixTavroServer& server, const CardActionOptions& options);

// WriteLog, and a note on standard error when there was no log to hand over;
// false then.
bool HandOverLog(const char* command, const TavroServer::KestrixTavroServer& server, const CardActionOptions& options);

// The exit status of an upload or cycle that ended with status 0 but no log
// (stopped while waiting for it): 255 with a line that says so, or 0 under
// No Script, where STOP ends the test on purpose.
int NoLogOutcome(const char* command, const CardActionOptions& options);

// What download, upload and cycle make from their arguments, in this order:
// the check of the script arguments (scripts: 1 or 0) and the copy of a script
// read from a stream, the options, the Qt application of --gui and the server,
// which goes before that application.
struct CardActionSession {
    CardActionSession(const Args& args, std::size_t scripts);

    // The script to download (Path()); nothing for upload.
    StreamedScript script;
    CardActionOptions options;
    GuiApplication gui;
    std::shared_ptr<std::string> shownFailure = std::make_shared<std::string>();
    std::unique_ptr<TavroServer::KestrixTavroServer> server;
};

// A card action's status as the command's outcome: 0 stays 0; otherwise a
// one-line reason on standard error and the status as an exit status.
// A failure the console window has just shown as its Result is not said
// again: the line gives the exit status and the status.
int CardActionOutcome(const char* command, int32_t status, const CardActionSession& session);

}  // namespace TavroApp
