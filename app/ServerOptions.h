#pragma once
// What every tavro command that makes a server shares: the reader stack
// (--backend, --reader), the definition files (--defs, --defs-dir), making the
// server with them, finding the readers and the card, and the exit status.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/Args.h"

namespace TavroServer {
class KestrixTavroServer;
struct ServerServices;
}  // namespace TavroServer

namespace TavroApp {

struct ServerCommandOptions {
    std::string backend;   // --backend pcsc|virtual|auto; empty: environment, setting, auto
    std::string reader;    // --reader NAME, INDEX or PREFIX; empty: every reader found
    std::string defsList;  // the text of --defs LISTFILE: a SetDefFiles list ("Tags.def=/path/Tags.def" lines)
    std::string defsDir;   // --defs-dir DIR: all seven definition files in one folder
    bool verbose = false;  // --verbose: the definition lines that could not be read
};

// The valued options and flags a server command takes (--help among them);
// withReader adds --reader. The definition options are those of DefOptions.h.
std::set<std::string> ServerValuedOptions(bool withReader);
std::set<std::string> ServerFlags();
ServerCommandOptions ReadServerOptions(const Args& args);
// Usage lines of the same options, for a command's --help.
std::string ServerOptionsUsage(bool withReader);

// A server on the chosen reader stack with the chosen definition files.
// Throws UsageError for an unknown backend name, std::runtime_error naming the
// file when a definition list cannot be read or a definition file is missing.
std::unique_ptr<TavroServer::KestrixTavroServer> MakeServer(const ServerCommandOptions& options);
// The same with the caller's services (a status window view, message boxes);
// the reader stack and the settings store are still chosen here when left empty.
std::unique_ptr<TavroServer::KestrixTavroServer> MakeServer(const ServerCommandOptions& options,
                                                            TavroServer::ServerServices services, bool IsVetraCard);

// Discovers the readers (ServerSettings with --reader, as the host sets its
// default device) and gives the full name of the reader --reader names, else
// of the first. Throws std::runtime_error when there is none, or none or more
// than one that --reader names.
std::string FindReaders(TavroServer::KestrixTavroServer& server, const ServerCommandOptions& options);

// Throws std::runtime_error when no reader holds a card.
void RequireCard(TavroServer::KestrixTavroServer& server, const ServerCommandOptions& options);

// The reader library's last error as "0x80100069 (text)".
std::string LastCardError(TavroServer::KestrixTavroServer& server);

// The commands that ask the card in the first reader holding one for one text
// (atr, version, script-name): options and --help, the server, the readers and
// the card, then the answer on standard output (with --json as an object that
// names the reader too), or "tavro NAME: FAILURE: <the
// reader library's last error>" on standard error with exit status 1.
struct CardQuery {
    const char* name;      // the command's name
    const char* purpose;   // --help's description, ending in a line feed
    const char* failure;   // what could not be done
    const char* jsonName;  // the answer's member in --json's {"reader": ..., jsonName: ...}
    // The answer, or nothing when it could not be had.
    std::function<std::optional<std::string>(TavroServer::KestrixTavroServer&)> ask;
};
int RunCardQuery(const std::vector<std::string>& args, const CardQuery& query);

// A server status code as a process exit status: 0 stays 0, any other code
// gives its low byte, or 1 where that byte is 0.
int ExitStatusFor(int32_t status);

}  // namespace TavroApp
