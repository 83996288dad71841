// tavro vcard: serves the simulator card kept in the data root to the vpcd
// reader driver of a real pcscd, with the operator who takes the card to a
// simulated terminal after a download. Runs until interrupted.
#include <signal.h>

#include <cstdio>
#include <stdexcept>

#include "app/Args.h"
#include "app/Commands.h"
#include "app/InputFile.h"
#include "core/DataRoot.h"
#include "core/Settings.h"
#include "devices/VirtualCardFactory.h"
#include "devices/VpcdBridge.h"

namespace TavroApp {

namespace {

uint16_t PortFrom(const std::string& text) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(text) == 0 || std::stoul(text) > 65535)
        throw UsageError("--port must be a TCP port number from 1 to 65535, not '" + text + "'");
    return static_cast<uint16_t>(std::stoul(text));
}

std::chrono::milliseconds MillisecondsFrom(const std::string& option, const std::string& text) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        throw UsageError("--" + option + " must be a number of milliseconds, not '" + text + "'");
    return std::chrono::milliseconds(std::stol(text));
}

std::size_t CountFrom(const std::string& option, const std::string& text) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos || std::stoul(text) == 0)
        throw UsageError("--" + option + " must be an exchange number from 1, not '" + text + "'");
    return std::stoul(text);
}

}  // namespace

int RunVcard(const std::vector<std::string>& args) {
    Args parsed(args, {"port", "host", "pick-up", "away", "script", "refuse-at", "refuse-sw", "lose-at", "delay"},
                {"help", "no-operator", "mute"});
    if (parsed.Has("help")) {
        std::printf(
            "Usage: tavro vcard --port N [--host ADDRESS] [--pick-up MS] [--away MS] [--script FILE] [--no-operator]\n"
            "Serves the simulator card kept in the data root as the card of a pcscd vpcd reader:\n"
            "the card connects to vpcd at ADDRESS:N (default 127.0.0.1; vpcd's first reader listens\n"
            "on the port of its reader configuration). The card's state is saved as it changes.\n\n"
            "After a download the operator takes the card out of the reader (--pick-up, default\n"
            "500 ms or the setting VirtualCardPickUp), the simulated terminal performs a\n"
            "transaction following --script (or the setting VirtualCardScript, or the file the\n"
            "card's test file name names), and the card comes back (--away, default 1000 ms or\n"
            "the setting VirtualCardAway). --no-operator leaves the card in the reader.\n"
            "Ends on Ctrl-C or SIGTERM.\n\n"
            "Faults, counted over the card's exchanges from 1:\n"
            "  --refuse-at K [--refuse-sw XXXX]  answer the K-th with that status word alone (6F00)\n"
            "  --lose-at K                       the card leaves in the middle of the K-th (no answer)\n"
            "  --delay MS                        wait before every answer\n"
            "  --mute                            the card is in the reader but gives no answer to reset\n");
        return 0;
    }
    parsed.ExpectPositional(0, "arguments");
    auto port = parsed.Value("port");
    if (!port) throw UsageError("--port is needed");
    uint16_t portNumber = PortFrom(*port);

    auto settings = Tavro::MakeUserSettings();
    TavroDevices::OperatorPolicy policy = TavroDevices::OperatorPolicyFromSettings(*settings);
    if (auto v = parsed.Value("pick-up")) policy.pickUp = MillisecondsFrom("pick-up", *v);
    if (auto v = parsed.Value("away")) policy.away = MillisecondsFrom("away", *v);
    if (auto v = parsed.Value("script"))
        policy.scriptText = IsStandardInput(*v) ? ReadInput(*v, Tavro::kScriptFile) : TavroDevices::ReadScriptFile(*v);
    policy.enabled = !parsed.Has("no-operator");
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

    // The signals are taken by this thread alone; every thread made after this
    // inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    auto host = TavroDevices::MakeStoredVirtualCardHost(Tavro::DataRoot(*settings), policy, Tavro::DefaultSleeper(),
                                                        [](const std::string& note) {
                                                            std::fprintf(stderr, "tavro vcard: %s\n", note.c_str());
                                                        });
    TavroDevices::VpcdBridge bridge(host->ReaderDevice(), portNumber, parsed.ValueOr("host", "127.0.0.1"));
    host->Card().SetFaults(faults);
    host->SetMoveListener([&bridge] { bridge.NotifyPresenceChanged(); });
    bridge.Start();
    std::fprintf(stderr, "tavro vcard: serving the simulator card to vpcd at %s:%u; Ctrl-C ends\n",
                 parsed.ValueOr("host", "127.0.0.1").c_str(), portNumber);
    int received = 0;
    sigwait(&signals, &received);
    host->SetMoveListener({});
    // A delayed answer (--delay) must not hold the ending process: the
    // command in its pause gets no answer, as from a card pulled out.
    host->Card().StopWaiting();
    bridge.Stop();
    return 0;
}

}  // namespace TavroApp
