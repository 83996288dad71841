#include "app/ServerOptions.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "app/DefOptions.h"
#include "app/JsonText.h"
#include "core/BoundedRead.h"
#include "core/DataRoot.h"
#include "core/MessageBox.h"
#include "core/Quoted.h"
#include "core/Settings.h"
#include "core/Sleeper.h"
#include "interp/clsInterpretationDefs.h"
#include "server/KestrixTavroServer.h"
#include "server/ReaderWiring.h"

namespace TavroApp {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefinitionFileNames[] = {"Command.def",  "CommData.def", "Prim.def",    "SW1SW2.def",
                                                "TagInter.def", "Tags.def",     "TagsDesc.def"};

// The list that puts all seven files in dir; lines of a --defs list that
// follow it win, since a later line for the same file replaces an earlier one.
std::string DirectoryList(const std::string& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw std::runtime_error("definition folder '" + dir + "' not found");
    std::string dirText = Tavro::DirText(dir);
    std::string list;
    for (const char* name : kDefinitionFileNames) list += std::string(name) + "=" + dirText + name + "\n";
    return list;
}

// Which file made ReadDefFiles give up: the first of the four whose absence
// stops it that is not a file (missing, or a folder), in the order they are read.
std::string FirstMissingDefinitionFile(const TavroServer::DefinitionPaths& paths) {
    for (const std::string* path : {&paths.SW1SW2Def, &paths.TagsDef, &paths.TagsDescDef, &paths.TagInterDef}) {
        std::error_code ec;
        if (!fs::is_regular_file(*path, ec)) return *path;
    }
    return "(unknown)";
}

// A definition file that is not there leaves its entries undefined in every
// log: said by every command, not only by lookup.
void ReportMissingDefinitionFiles(const TavroServer::DefinitionPaths& paths) {
    for (const std::string* path : {&paths.CommandDef, &paths.SW1SW2Def, &paths.TagsDef, &paths.TagsDescDef,
                                    &paths.TagInterDef, &paths.PrimDef}) {
        std::error_code ec;
        if (!fs::is_regular_file(*path, ec))
            std::fprintf(stderr, "tavro: definition file %s not found: its entries read as undefined\n", path->c_str());
    }
}

constexpr const char* kNoReaderBox = "Warning: no PC/SC Smart Card devices attached.";

// FindReaders says why no reader was found, and how to mend it: the server's
// box, which tells to install drivers also when the service is not running,
// is left out.
class NoReaderBoxLeftOut : public Tavro::MessageBoxPort {
public:
    explicit NoReaderBoxLeftOut(std::shared_ptr<Tavro::MessageBoxPort> inner) : inner_(std::move(inner)) {}
    using MessageBoxPort::Show;
    void Show(const Tavro::MessageBoxShown& box) override {
        if (box.text.rfind(kNoReaderBox, 0) != 0) inner_->Show(box);
    }

private:
    std::shared_ptr<Tavro::MessageBoxPort> inner_;
};

std::string NoReaderReason(TavroServer::KestrixTavroServer& server) {
    if (server.m_SmartCard->GetLastWinScardError() == Norvane::SmartCard::SCARD_E_NO_SERVICE_CODE)
        return "no card reader found: the PC/SC service (pcscd) is not running; start it with "
               "'sudo systemctl start pcscd.socket' (or run 'sudo pcscd'), or use --backend virtual";
    return "no card reader found: the PC/SC service lists none; connect a reader (with its driver, such as "
           "libccid, installed), or use --backend virtual";
}

// Reader names come from the user (--reader) or the reader service: quoted
// with their control bytes escaped, long enough for any reader's real name.
constexpr std::size_t kReaderNameShown = 96;
std::string ReaderName(const std::string& name) { return Tavro::Quoted(name, kReaderNameShown); }

std::string JoinReaders(const std::vector<std::string>& readers) {
    std::string text;
    for (const auto& r : readers) text += (text.empty() ? "" : ", ") + ReaderName(r);
    return text;
}

}  // namespace

std::set<std::string> ServerValuedOptions(bool withReader) {
    std::set<std::string> names = DefValuedOptions();
    names.insert("backend");
    if (withReader) names.insert("reader");
    return names;
}

std::set<std::string> ServerFlags() {
    std::set<std::string> names = DefFlags();
    names.insert("help");
    return names;
}

ServerCommandOptions ReadServerOptions(const Args& args) {
    ServerCommandOptions options;
    options.backend = args.ValueOr("backend", "");
    options.reader = args.ValueOr("reader", "");
    if (const auto list = args.Value("defs")) options.defsList = ReadDefinitionList(args, *list);
    options.defsDir = args.ValueOr("defs-dir", "");
    options.verbose = args.Has("verbose");
    if (!options.backend.empty() && options.backend != "pcsc" && options.backend != "virtual" &&
        options.backend != "auto")
        throw UsageError("unknown --backend '" + options.backend + "' (pcsc, virtual or auto)");
    if (args.Has("reader") && options.reader.empty())
        throw UsageError("--reader needs a reader: its name, a unique start of it, or its number");
    return options;
}

std::string ServerOptionsUsage(bool withReader) {
    std::string text =
        "  --backend NAME      reader stack: pcsc, virtual or auto (default: TAVRO_READER_BACKEND,\n"
        "                      then the setting ReaderBackend, then auto: PC/SC when it has a reader)\n";
    if (withReader)
        text +=
            "  --reader READER     use this reader alone: its name, a unique start of it, or its\n"
            "                      number from 0 (see tavro readers)\n";
    text += "  --help              show this help\n";
    text += DefOptionsHelp();
    return text;
}

std::unique_ptr<TavroServer::KestrixTavroServer> MakeServer(const ServerCommandOptions& options) {
    return MakeServer(options, TavroServer::ServerServices{}, false);
}

std::unique_ptr<TavroServer::KestrixTavroServer> MakeServer(const ServerCommandOptions& options,
                                                            TavroServer::ServerServices services, bool IsVetraCard) {
    if (!services.settings) services.settings = Tavro::MakeUserSettings();
    if (!services.sleeper) services.sleeper = std::make_shared<Tavro::RealSleeper>();
    services.messageBox = std::make_shared<NoReaderBoxLeftOut>(
        services.messageBox ? std::move(services.messageBox) : std::make_shared<Tavro::ConsoleMessageBox>());
    // Made here rather than inside the server, so that a reader stack that
    // cannot be chosen is this command's one-line failure, not a message box.
    if (!services.readerBackend) {
        TavroServer::ReaderWiring wiring;
        wiring.backend = options.backend;
        wiring.onlyReader = options.reader;
        wiring.sleeper = services.sleeper;
        auto backend = std::make_shared<std::unique_ptr<Norvane::SmartCard::ReaderBackend>>(
            TavroServer::MakeReaderBackend(wiring, *services.settings));
        services.readerBackend = [backend](const Tavro::Settings&) { return std::move(*backend); };
    }

    std::string list;
    if (!options.defsDir.empty()) list += DirectoryList(options.defsDir);
    list += options.defsList;
    // The data root's definition files are seeded here first, so that one that
    // cannot be written is this command's failure rather than a log of
    // undefined entries; the server's own seeding then finds nothing to do.
    if (list.empty()) Tavro::SeedTermDef(Tavro::TermDefDir(*services.settings), Tavro::DefaultDefsDir());

    auto server = std::make_unique<TavroServer::KestrixTavroServer>(IsVetraCard, std::move(services));
    if (!list.empty()) {
        // Interpretation files named by TagInter.def lie beside it.
        if (!options.defsDir.empty()) server->Interpretations().SetInterpretationFileDir(options.defsDir);
        server->SetDefFiles(list);
        if (server->ReadDefFiles() != 0)
            throw std::runtime_error("definition file '" + FirstMissingDefinitionFile(server->DefFilePaths()) +
                                     "' not found");
    }
    ReportMissingDefinitionFiles(server->DefFilePaths());
    if (options.verbose) {
        for (const auto& issue : server->Interpretations().DefinitionIssues()) {
            if (issue.Line > 0)
                std::fprintf(stderr, "%s:%d: %s\n", issue.File.c_str(), issue.Line, issue.Reason.c_str());
            else std::fprintf(stderr, "%s: %s\n", issue.File.c_str(), issue.Reason.c_str());
        }
    }
    return server;
}

std::string FindReaders(TavroServer::KestrixTavroServer& server, const ServerCommandOptions& options) {
    const std::vector<std::string> readers = server.DiscoverDevices();
    if (readers.empty() || readers.front() == "none") throw std::runtime_error(NoReaderReason(server));
    if (options.reader.empty()) return readers.front();
    // The backend lists the reader alone when --reader names one (index,
    // unique prefix or full name), else all of them.
    const std::vector<std::string> named = TavroServer::MatchReaders(options.reader, readers);
    if (named.size() > 1)
        throw std::runtime_error(ReaderName(options.reader) + " names more than one reader (" + JoinReaders(named) +
                                 ")");
    if (named.empty() || server.ServerSettings("", "", named.front()) != TavroServer::ServerStatus::Success)
        throw std::runtime_error("no reader named " + ReaderName(options.reader) +
                                 " (readers: " + JoinReaders(readers) + ")");
    return named.front();
}

void RequireCard(TavroServer::KestrixTavroServer& server, const ServerCommandOptions& options) {
    if (server.CheckForCardPresence()) return;
    throw std::runtime_error(options.reader.empty() ? "no card in any reader"
                                                    : "no card in " + ReaderName(options.reader));
}

std::string LastCardError(TavroServer::KestrixTavroServer& server) {
    static const char digits[] = "0123456789ABCDEF";
    auto code = static_cast<uint32_t>(server.m_SmartCard->GetLastWinScardError());
    std::string hex;
    for (int shift = 28; shift >= 0; shift -= 4) hex += digits[(code >> shift) & 0xF];
    return "0x" + hex + " (" + server.m_SmartCard->GetActiveCardErrorString(static_cast<int>(code)) + ")";
}

int ExitStatusFor(int32_t status) {
    if (status == 0) return 0;
    int low = static_cast<int>(static_cast<uint32_t>(status) & 0xFF);
    return low != 0 ? low : 1;
}

int RunCardQuery(const std::vector<std::string>& args, const CardQuery& query) {
    std::set<std::string> flags = ServerFlags();
    flags.insert("json");
    Args parsed(args, ServerValuedOptions(true), flags);
    if (parsed.Has("help")) {
        std::printf(
            "Usage: tavro %s [OPTIONS]\n%s\nOptions:\n  --json              print {\"reader\": NAME, \"%s\": TEXT}\n%s",
            query.name, query.purpose, query.jsonName, ServerOptionsUsage(true).c_str());
        return 0;
    }
    parsed.ExpectPositional(0, "arguments");
    ServerCommandOptions options = ReadServerOptions(parsed);
    auto server = MakeServer(options);
    FindReaders(*server, options);
    RequireCard(*server, options);
    const std::optional<std::string> answer = query.ask(*server);
    if (!answer) {
        std::fprintf(stderr, "tavro %s: %s: %s\n", query.name, query.failure, LastCardError(*server).c_str());
        return 1;
    }
    if (parsed.Has("json"))
        std::printf("%s\n",
                    JsonObject({{"reader", JsonString(server->m_ActiveDevice)}, {query.jsonName, JsonString(*answer)}})
                        .c_str());
    else std::printf("%s\n", answer->c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace TavroApp
