// tavro readers: the readers the server finds, each with its number, whether
// a card is in it and the card's answer to reset, as `opensc-tool -l` and
// pcsc_scan show them.
#include <cstdio>

#include "app/Args.h"
#include "app/Commands.h"
#include "app/JsonText.h"
#include "app/ServerOptions.h"
#include "cardlib/CWinScard.h"
#include "server/KestrixTavroServer.h"

namespace TavroApp {

namespace {

struct ReaderState {
    std::string name;
    bool card = false;
    std::string atr;  // upper-case hex; empty without a card
};

// Connects to the reader shared, as any other program may at the same time,
// reads the answer to reset the reader kept (no reset), and lets go.
ReaderState Probe(Norvane::SmartCard::CWinScard& reader, const std::string& name) {
    static const char digits[] = "0123456789ABCDEF";
    ReaderState state{name, false, {}};
    if (reader.Connect(name, static_cast<int>(Norvane::SmartCard::ShareMode::Shared)) != 0) return state;
    state.card = true;
    if (reader.GetConnectedCardStatus(true) == 0)
        for (std::size_t i = 0; i < reader.m_ActiveAtrLength && i < sizeof reader.m_ActiveAtr; ++i) {
            state.atr += digits[reader.m_ActiveAtr[i] >> 4];
            state.atr += digits[reader.m_ActiveAtr[i] & 0xF];
        }
    reader.DisConnect();
    return state;
}

void PrintTable(const std::vector<ReaderState>& readers) {
    std::printf("Nr.  Card  Name\n");
    for (std::size_t i = 0; i < readers.size(); ++i) {
        std::printf("%-4zu %-5s %s\n", i, readers[i].card ? "Yes" : "No", readers[i].name.c_str());
        if (!readers[i].atr.empty()) std::printf("           ATR %s\n", readers[i].atr.c_str());
    }
}

void PrintJson(const std::vector<ReaderState>& readers) {
    std::vector<std::string> items;
    for (std::size_t i = 0; i < readers.size(); ++i)
        items.push_back(JsonObject({{"index", std::to_string(i)},
                                    {"name", JsonString(readers[i].name)},
                                    {"card", readers[i].card ? "true" : "false"},
                                    {"atr", readers[i].card ? JsonString(readers[i].atr) : "null"}}));
    std::printf("%s\n", JsonArray(items).c_str());
}

}  // namespace

int RunReaders(const std::vector<std::string>& args) {
    std::set<std::string> flags = ServerFlags();
    flags.insert({"json", "names"});
    Args parsed(args, ServerValuedOptions(false), flags);
    if (parsed.Has("help")) {
        std::printf(
            "Usage: tavro readers [OPTIONS]\n"
            "Lists the card readers the server finds: each reader's number (for --reader), whether a\n"
            "card is in it, its name, and the card's answer to reset.\n\n"
            "Options:\n"
            "  --names             the names alone, one a line\n"
            "  --json              [{\"index\": N, \"name\": TEXT, \"card\": BOOL, \"atr\": HEX or null}, ...]\n%s",
            ServerOptionsUsage(false).c_str());
        return 0;
    }
    parsed.ExpectPositional(0, "arguments");
    if (parsed.Has("json") && parsed.Has("names")) throw UsageError("--json and --names do not go together");
    ServerCommandOptions options = ReadServerOptions(parsed);
    auto server = MakeServer(options);
    // "none" is the server's own answer when no reader is attached (with its
    // warning box on standard error): a failure.
    const auto names = server->DiscoverDevices();
    if (names.front() == "none") {
        if (parsed.Has("json")) std::printf("[]\n");
        std::fprintf(stderr, "tavro readers: no card reader found\n");
        return 1;
    }
    if (parsed.Has("names")) {
        for (const auto& name : names) std::printf("%s\n", name.c_str());
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::vector<ReaderState> readers;
    for (const auto& name : names) readers.push_back(Probe(*server->m_SmartCard, name));
    if (parsed.Has("json")) PrintJson(readers);
    else PrintTable(readers);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace TavroApp
