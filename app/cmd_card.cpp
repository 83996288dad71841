// tavro card: the simulator card that the virtual reader holds, kept in the
// data root: show what it holds, reset it, run a transaction on it now, or
// move it between the two readers of a running tavro vcard.
#include <cstdio>
#include <stdexcept>

#include "app/Args.h"
#include "app/Commands.h"
#include "app/DefOptions.h"
#include "app/InputFile.h"
#include "app/JsonText.h"
#include "app/TerminalOptions.h"
#include "app/VcardControl.h"
#include "core/DataRoot.h"
#include "core/Settings.h"
#include "devices/CardStateFile.h"
#include "devices/CardSummary.h"
#include "devices/VirtualCardFactory.h"

namespace TavroApp {

namespace {

const char* kUsage =
    "Usage: tavro card show [--json]\n"
    "       tavro card reset [--edition standard|vetra] [--version MM.mm] [--protocol T0|T1]\n"
    "       tavro card transact [--script FILE] [TERMINAL VALUES]\n"
    "       tavro card move tool|terminal\n"
    "       tavro card return\n"
    "The simulator card of the virtual reader, kept in the data root (SimulatorCard.state).\n\n"
    "  show      what the card holds: name, test mode, area sizes, record length; of its\n"
    "            keys only whether they are there\n"
    "  reset     empties the card; the options choose its make (default: the make it has)\n"
    "  transact  the card leaves the reader, the simulated terminal performs a transaction\n"
    "            with it now, and it comes back. The terminal follows --script, else the\n"
    "            setting VirtualCardScript, else the script file the card's test file name names.\n"
    "  move      while tavro vcard serves the card: takes it to the tool's reader or the\n"
    "            terminal's slot now (after the command in progress), and it stays there\n"
    "  return    while tavro vcard serves the card: back to the tool's reader now, also in the\n"
    "            middle of a transaction that terminal software of your own performs\n\n";

std::filesystem::path StateFile() {
    auto settings = Tavro::MakeUserSettings();
    return TavroDevices::CardStateFilePath(Tavro::DataRoot(*settings));
}

int Show(const Args& args) {
    args.ExpectPositional(0, "arguments");
    auto file = StateFile();
    TavroDevices::CardState state = TavroDevices::LoadCardState(file);
    const bool made = std::filesystem::exists(file);
    const auto lines = TavroDevices::Summarise(state).lines;
    if (args.Has("json")) {
        std::vector<std::string> fields;
        for (const auto& [label, value] : lines)
            fields.push_back(JsonObject({{"label", JsonString(label)}, {"value", JsonString(value)}}));
        std::printf("%s\n", JsonObject({{"file", JsonString(file.string())},
                                        {"made", made ? "true" : "false"},
                                        {"fields", JsonArray(fields)}})
                                .c_str());
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::printf("Simulator card (%s%s)\n", file.string().c_str(), made ? "" : ", not yet made");
    for (const auto& [label, value] : lines) std::printf("  %-30s %s\n", (label + ":").c_str(), value.c_str());
    return 0;
}

int Reset(const Args& args) {
    args.ExpectPositional(0, "arguments");
    auto file = StateFile();
    TavroDevices::CardState state;
    state.variant = TavroDevices::LoadCardState(file).variant;
    if (auto e = args.Value("edition")) {
        if (*e == "standard") state.variant.edition = TavroDevices::Edition::Standard;
        else if (*e == "vetra") state.variant.edition = TavroDevices::Edition::Vetra;
        else throw UsageError("--edition must be standard or vetra, not '" + *e + "'");
    }
    if (auto v = args.Value("version")) {
        try {
            state.variant.SetVersionText(*v);
        } catch (const std::invalid_argument& e) {
            throw UsageError(std::string("--version: ") + e.what());
        }
    }
    if (auto p = args.Value("protocol")) {
        if (*p == "T0" || *p == "t0") state.variant.protocol = TavroDevices::Protocol::T0;
        else if (*p == "T1" || *p == "t1") state.variant.protocol = TavroDevices::Protocol::T1;
        else throw UsageError("--protocol must be T0 or T1, not '" + *p + "'");
    }
    state.Reset();
    TavroDevices::SaveCardState(file, state);
    std::printf("Simulator card emptied: %s edition, version %s, %s\n",
                state.variant.edition == TavroDevices::Edition::Vetra ? "Vetra" : "standard",
                state.variant.VersionText().c_str(),
                state.variant.protocol == TavroDevices::Protocol::T0 ? "T=0" : "T=1");
    return 0;
}

int Transact(const Args& args) {
    args.ExpectPositional(0, "arguments");
    auto settings = Tavro::MakeUserSettings();
    // The settings' script (VirtualCardScript) as the operator would follow it; no operator of its own.
    TavroDevices::OperatorPolicy policy = TavroDevices::OperatorPolicyFromSettings(*settings);
    policy.enabled = false;
    ApplyTerminalValues(args, policy.profile);
    std::string script;
    if (auto s = args.Value("script"))
        script = IsStandardInput(*s) ? ReadInput(*s, Tavro::kScriptFile) : TavroDevices::ReadScriptFile(*s);
    auto host = TavroDevices::MakeStoredVirtualCardHost(Tavro::DataRoot(*settings), policy);
    TavroDevices::TransactionResult r = host->TransactNow(script);
    PrintExchanges(r);
    if (!host->SaveError().empty()) throw std::runtime_error("the card's state was not saved: " + host->SaveError());
    if (!r.completed) {
        std::fprintf(stderr, "tavro card transact: %s\n", r.error.c_str());
        return 1;
    }
    std::printf("Transaction done: %zu exchanges; the card is back in the reader.\n", r.exchanges.size());
    return 0;
}

// Asks the tavro vcard that serves this data root's card.
int AskToMove(const std::string& request) {
    auto settings = Tavro::MakeUserSettings();
    std::printf("%s\n", AskVcard(VcardControlPath(Tavro::DataRoot(*settings)), request).c_str());
    return 0;
}

}  // namespace

int RunCard(const std::vector<std::string>& args) {
    std::set<std::string> valued = {"edition", "version", "protocol", "script"};
    valued.insert(TerminalValueOptions().begin(), TerminalValueOptions().end());
    Args parsed(args, valued, {"help", "json"});
    if (parsed.Has("help") || parsed.Positional().empty()) {
        std::fputs(kUsage, parsed.Has("help") ? stdout : stderr);
        std::fputs(kTerminalValuesHelp, parsed.Has("help") ? stdout : stderr);
        return parsed.Has("help") ? 0 : 2;
    }
    std::string sub = parsed.Positional()[0];
    std::vector<std::string> rest(args.begin(), args.end());
    rest.erase(std::find(rest.begin(), rest.end(), sub));
    Args subArgs(rest, valued, {"help", "json"});
    auto only = [&](std::initializer_list<const char*> allowed) {
        for (const auto& name : valued) {
            if (!subArgs.Has(name)) continue;
            bool ok = false;
            for (const char* a : allowed) ok = ok || name == a;
            if (!ok) throw UsageError("option --" + name + " does not go with 'card " + sub + "'");
        }
    };
    if (subArgs.Has("json") && sub != "show") throw UsageError("--json goes with 'card show' only");
    if (sub == "show") {
        only({});
        return Show(subArgs);
    }
    if (sub == "reset") {
        only({"edition", "version", "protocol"});
        return Reset(subArgs);
    }
    if (sub == "transact") {
        only({"script", "amount", "other", "currency", "country", "tvr", "tsi", "date", "type", "un"});
        return Transact(subArgs);
    }
    if (sub == "move") {
        only({});
        subArgs.ExpectPositional(1, "place (tool or terminal)");
        const std::string place = subArgs.Positional()[0];
        if (place != "tool" && place != "terminal")
            throw UsageError("card move takes the card to 'tool' or 'terminal', not '" + place + "'");
        return AskToMove("move " + place);
    }
    if (sub == "return") {
        only({});
        subArgs.ExpectPositional(0, "arguments");
        return AskToMove("return");
    }
    throw UsageError("unknown card command '" + sub + "' (show, reset, transact, move or return)");
}

}  // namespace TavroApp
