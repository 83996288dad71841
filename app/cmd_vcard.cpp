// tavro vcard: serves the simulator card kept in the data root to the vpcd
// reader driver of a real pcscd, in two readers: the tool's reader and the
// terminal's slot. The operator takes the card from one to the other after a
// download; tavro card move and tavro card return move it by hand. Runs until
// interrupted.
#include <signal.h>

#include <cstdio>
#include <stdexcept>

#include "app/Args.h"
#include "app/Commands.h"
#include "app/InputFile.h"
#include "app/VcardControl.h"
#include "core/DataRoot.h"
#include "core/Settings.h"
#include "devices/VirtualCardFactory.h"
#include "devices/VpcdBridge.h"

namespace TavroApp {

namespace {

// vpcd's own default port: its reader configuration as the vsmartcard-vpcd
// package installs it (0x8C7B), whose second reader listens on the next one.
constexpr uint16_t kVpcdDefaultPort = 35963;

const char* kUsage =
    "Usage: tavro vcard [--port N] [--terminal-port M] [--host ADDRESS] [--terminal builtin|external]\n"
    "                   [--pick-up MS] [--away MS] [--script FILE] [--no-operator] [faults]\n"
    "Serves the simulator card kept in the data root to the vpcd reader driver of pcscd, in\n"
    "two readers: the tool's reader (vpcd's port N, its reader Virtual PCD 00 00) and the\n"
    "terminal's slot (port M, Virtual PCD 00 01). The card is in one of them at a time; the\n"
    "other sees it removed. It connects to vpcd at ADDRESS. Defaults: the settings VcardPort,\n"
    "VcardTerminalPort and VcardHost, else 35963 (vpcd's default), N + 1 and 127.0.0.1.\n"
    "The card's state is saved as it changes.\n\n"
    "After a download the operator takes the card out of the tool's reader (--pick-up, default\n"
    "500 ms or the setting VirtualCardPickUp) to the terminal:\n"
    "  --terminal builtin   (default) the simulated terminal performs a transaction following\n"
    "                       --script (or the setting VirtualCardScript, or the file the card's\n"
    "                       test file name names);\n"
    "  --terminal external  the card waits in the terminal's slot for terminal software of\n"
    "                       your own, until that lets it go (disconnects, powers it down or\n"
    "                       resets it) after its last GENERATE AC (the second, or a first\n"
    "                       answered with a TC or an AAC), or until tavro card return.\n"
    "Then the card comes back to the tool's reader (--away, default 1000 ms or the setting\n"
    "VirtualCardAway). --no-operator leaves the card where it is. tavro card move tool|terminal\n"
    "moves it by hand while vcard runs. Ends on Ctrl-C or SIGTERM.\n\n"
    "Faults, counted over the card's exchanges from 1:\n"
    "  --refuse-at K [--refuse-sw XXXX]  answer the K-th with that status word alone (6F00)\n"
    "  --lose-at K                       the card leaves in the middle of the K-th (no answer)\n"
    "  --delay MS                        wait before every answer\n"
    "  --mute                            the card is in the reader but gives no answer to reset\n";

// source names the option or setting for the message.
uint16_t PortFrom(const std::string& source, const std::string& text) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(text) == 0 || std::stoul(text) > 65535)
        throw UsageError(source + " must be a TCP port number from 1 to 65535, not '" + text + "'");
    return static_cast<uint16_t>(std::stoul(text));
}

std::chrono::milliseconds MillisecondsFrom(const std::string& option, const std::string& text) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        throw UsageError("--" + option + " must be a number of milliseconds, not '" + text + "'");
    return std::chrono::milliseconds(std::stol(text));
}

std::size_t CountFrom(const std::string& option, const std::string& text) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(text) == 0)
        throw UsageError("--" + option + " must be an exchange number from 1, not '" + text + "'");
    return std::stoul(text);
}

// Where the two readers' vpcd listens.
struct VpcdAddress {
    std::string host;
    uint16_t toolPort = 0;
    uint16_t terminalPort = 0;
};

VpcdAddress AddressFrom(const Args& parsed, const Tavro::Settings& settings) {
    auto choose = [&](const std::string& option,
                      const std::string& setting) -> std::optional<std::pair<std::string, std::string>> {
        if (auto v = parsed.Value(option)) return std::make_pair("--" + option, *v);
        if (auto v = settings.Get(setting); v && !v->empty()) return std::make_pair("the setting " + setting, *v);
        return std::nullopt;
    };
    VpcdAddress address;
    const auto port = choose("port", "VcardPort");
    address.toolPort = port ? PortFrom(port->first, port->second) : kVpcdDefaultPort;
    const auto terminalPort = choose("terminal-port", "VcardTerminalPort");
    if (terminalPort) {
        address.terminalPort = PortFrom(terminalPort->first, terminalPort->second);
    } else if (address.toolPort == 65535) {
        throw UsageError("--terminal-port is needed: the tool's reader has the last port");
    } else {
        address.terminalPort = static_cast<uint16_t>(address.toolPort + 1);
    }
    if (address.terminalPort == address.toolPort)
        throw UsageError("the terminal's slot needs a port of its own, not the tool reader's " +
                         std::to_string(address.toolPort));
    const auto host = choose("host", "VcardHost");
    address.host = host ? host->second : "127.0.0.1";
    return address;
}

TavroDevices::OperatorPolicy PolicyFrom(const Args& parsed, const Tavro::Settings& settings) {
    TavroDevices::OperatorPolicy policy = TavroDevices::OperatorPolicyFromSettings(settings);
    if (auto v = parsed.Value("pick-up")) policy.pickUp = MillisecondsFrom("pick-up", *v);
    if (auto v = parsed.Value("away")) policy.away = MillisecondsFrom("away", *v);
    if (auto v = parsed.Value("script"))
        policy.scriptText = IsStandardInput(*v) ? ReadInput(*v, Tavro::kScriptFile) : TavroDevices::ReadScriptFile(*v);
    if (auto v = parsed.Value("terminal")) {
        if (*v == "builtin") policy.terminal = TavroDevices::TerminalChoice::BuiltIn;
        else if (*v == "external") policy.terminal = TavroDevices::TerminalChoice::External;
        else throw UsageError("--terminal must be builtin or external, not '" + *v + "'");
    }
    policy.enabled = !parsed.Has("no-operator");
    return policy;
}

TavroDevices::FaultPlan FaultsFrom(const Args& parsed) {
    TavroDevices::FaultPlan faults;
    if (auto v = parsed.Value("refuse-at")) faults.refuseAt = CountFrom("refuse-at", *v);
    if (auto v = parsed.Value("refuse-sw")) {
        if (v->size() != 4 || v->find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
            throw UsageError("--refuse-sw must be a status word of four hex digits, not '" + *v + "'");
        faults.refuseStatus = static_cast<uint16_t>(std::stoul(*v, nullptr, 16));
    }
    if (auto v = parsed.Value("lose-at")) faults.loseAt = CountFrom("lose-at", *v);
    if (auto v = parsed.Value("delay")) faults.answerDelay = MillisecondsFrom("delay", *v);
    faults.mute = parsed.Has("mute");
    return faults;
}

// What tavro card move and tavro card return ask for.
std::string Move(TavroDevices::VirtualCardHost& host, const std::string& request) {
    if (request == "move tool" || request == "return") return host.MoveByHand(TavroDevices::CardPlace::Reader);
    if (request == "move terminal") return host.MoveByHand(TavroDevices::CardPlace::Terminal);
    throw std::runtime_error("unknown request '" + request + "'");
}

}  // namespace

int RunVcard(const std::vector<std::string>& args) {
    Args parsed(args,
                {"port", "terminal-port", "host", "terminal", "pick-up", "away", "script", "refuse-at", "refuse-sw",
                 "lose-at", "delay"},
                {"help", "no-operator", "mute"});
    if (parsed.Has("help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    parsed.ExpectPositional(0, "arguments");
    auto settings = Tavro::MakeUserSettings();
    const VpcdAddress address = AddressFrom(parsed, *settings);
    const TavroDevices::OperatorPolicy policy = PolicyFrom(parsed, *settings);
    const TavroDevices::FaultPlan faults = FaultsFrom(parsed);

    // The signals are taken by this thread alone; every thread made after this
    // inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    const std::filesystem::path dataRoot = Tavro::DataRoot(*settings);
    auto host = TavroDevices::MakeStoredVirtualCardHost(
        dataRoot, policy, Tavro::DefaultSleeper(),
        [](const std::string& note) { std::fprintf(stderr, "tavro vcard: %s\n", note.c_str()); });
    TavroDevices::VpcdBridge toolReader(host->ReaderDevice(), address.toolPort, address.host);
    TavroDevices::VpcdBridge terminalSlot(host->SlotDevice(), address.terminalPort, address.host);
    host->Card().SetFaults(faults);
    host->SetMoveListener([&] {
        toolReader.NotifyPresenceChanged();
        terminalSlot.NotifyPresenceChanged();
    });
    auto control = std::make_unique<VcardControlServer>(
        VcardControlPath(dataRoot), [&host](const std::string& request) { return Move(*host, request); });
    toolReader.Start();
    terminalSlot.Start();
    std::fprintf(stderr,
                 "tavro vcard: serving the simulator card to vpcd at %s: the tool's reader on port %u, the "
                 "terminal's slot on port %u; Ctrl-C ends\n",
                 address.host.c_str(), address.toolPort, address.terminalPort);
    int received = 0;
    sigwait(&signals, &received);
    host->SetMoveListener({});
    // A delayed answer (--delay) must not hold the ending process: the
    // command in its pause gets no answer, as from a card pulled out.
    host->Card().StopWaiting();
    control.reset();
    toolReader.Stop();
    terminalSlot.Stop();
    return 0;
}

}  // namespace TavroApp
