#pragma once
// What every tavro command that makes a server shares: the reader stack
// (--backend, --reader), the definition files (--defs, --defs-dir), making the
// server with them, finding the readers and the card, and the exit status.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "app/Args.h"

namespace TavroServer {
class KestrixTavroServer;
struct ServerServices;
}

namespace TavroApp {

struct ServerCommandOptions {
    std::string backend;   // --backend pcsc|virtual|auto; empty: environment, setting, auto
    std::string reader;    // --reader NAME; empty: every reader found
    std::string defsList;  // --defs LISTFILE: a SetDefFiles list ("Tags.def=/path/Tags.def" lines)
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
// default device). Throws std::runtime_error when there is none, or none of
// the given name.
void FindReaders(TavroServer::KestrixTavroServer& server, const ServerCommandOptions& options);

// Throws std::runtime_error when no reader holds a card.
void RequireCard(TavroServer::KestrixTavroServer& server, const ServerCommandOptions& options);

// The reader library's last error as "0x80100069 (text)".
std::string LastCardError(TavroServer::KestrixTavroServer& server);

// A server status code as a process exit status: 0 stays 0, any other code
// gives its low byte, or 1 where that byte is 0.
int ExitStatusFor(int32_t status);

}  // namespace TavroApp
