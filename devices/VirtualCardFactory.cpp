#include "devices/VirtualCardFactory.h"

#include <stdexcept>

#include "core/BoundedRead.h"
#include "devices/CardStateFile.h"
#include "devices/SimulatedHostLog.h"

namespace TavroDevices {

namespace {

std::chrono::milliseconds Milliseconds(const Tavro::Settings& settings, const std::string& name,
                                       std::chrono::milliseconds fallback) {
    auto value = settings.Get(name);
    if (!value || value->empty()) return fallback;
    if (value->size() > 9 || value->find_first_not_of("0123456789") != std::string::npos)
        throw std::runtime_error("the setting " + name + " must be a number of milliseconds, not '" + *value + "'");
    return std::chrono::milliseconds(std::stol(*value));
}

}  // namespace

std::string ReadScriptFile(const std::filesystem::path& file) {
    return Tavro::ReadBoundedFile(file, Tavro::kScriptFile);
}

OperatorPolicy OperatorPolicyFromSettings(const Tavro::Settings& settings) {
    OperatorPolicy policy;
    policy.pickUp = Milliseconds(settings, "VirtualCardPickUp", policy.pickUp);
    policy.away = Milliseconds(settings, "VirtualCardAway", policy.away);
    if (auto script = settings.Get("VirtualCardScript"); script && !script->empty())
        policy.scriptText = ReadScriptFile(*script);
    return policy;
}

std::shared_ptr<VirtualCardHost> MakeStoredVirtualCardHost(const std::filesystem::path& dataRoot, OperatorPolicy policy,
                                                           Tavro::Sleeper& sleeper, OperatorNote note) {
    if (policy.hostLog.empty()) policy.hostLog = HostLogPath(dataRoot);
    return std::make_shared<VirtualCardHost>(CardStateFilePath(dataRoot), std::move(policy), sleeper, std::move(note));
}

FaultPlan FaultsFromSettings(const Tavro::Settings& settings) {
    FaultPlan faults;
    const std::string mute = settings.GetOr("VirtualCardMute", "0");
    if (mute != "0" && mute != "1" && !mute.empty())
        throw std::runtime_error("the setting VirtualCardMute must be 0 or 1, not '" + mute + "'");
    faults.mute = mute == "1";
    // A card slow to answer, or one that stops answering: what STOP and Ctrl-C are tried against.
    faults.answerDelay = Milliseconds(settings, "VirtualCardAnswerDelay", faults.answerDelay);
    return faults;
}

std::shared_ptr<Norvane::SmartCard::CardDevice> MakeStoredVirtualCard(const std::filesystem::path& dataRoot,
                                                                      OperatorPolicy policy, Tavro::Sleeper& sleeper,
                                                                      OperatorNote note, FaultPlan faults) {
    auto host = MakeStoredVirtualCardHost(dataRoot, std::move(policy), sleeper, std::move(note));
    host->Card().SetFaults(faults);
    Norvane::SmartCard::CardDevice& device = host->ReaderDevice();
    return std::shared_ptr<Norvane::SmartCard::CardDevice>(host, &device);
}

}  // namespace TavroDevices
