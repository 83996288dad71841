#include "devices/VirtualCardFactory.h"

#include <stdexcept>

#include "core/BoundedRead.h"
#include "devices/CardStateFile.h"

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
    return std::make_shared<VirtualCardHost>(CardStateFilePath(dataRoot), std::move(policy), sleeper, std::move(note));
}

std::shared_ptr<Norvane::SmartCard::CardDevice> MakeStoredVirtualCard(const std::filesystem::path& dataRoot,
                                                                      OperatorPolicy policy, Tavro::Sleeper& sleeper,
                                                                      OperatorNote note) {
    auto host = MakeStoredVirtualCardHost(dataRoot, std::move(policy), sleeper, std::move(note));
    Norvane::SmartCard::CardDevice& device = host->ReaderDevice();
    return std::shared_ptr<Norvane::SmartCard::CardDevice>(host, &device);
}

}  // namespace TavroDevices
