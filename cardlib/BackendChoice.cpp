#include "cardlib/BackendChoice.h"

#include <cstdlib>
#include <stdexcept>

namespace Norvane::SmartCard {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

BackendChoice ParseBackendChoice(std::string_view text, std::string_view source) {
    const std::string value = Lower(text);
    if (value == "pcsc") return BackendChoice::Pcsc;
    if (value == "virtual") return BackendChoice::Virtual;
    if (value == "auto") return BackendChoice::Auto;
    throw std::invalid_argument(std::string(source) + ": \"" + std::string(text) +
                                "\" is not a reader backend; use pcsc, virtual or auto");
}

std::string BackendChoiceText(BackendChoice choice) {
    switch (choice) {
        case BackendChoice::Pcsc: return "pcsc";
        case BackendChoice::Virtual: return "virtual";
        case BackendChoice::Auto: break;
    }
    return "auto";
}

BackendChoice ResolveBackendChoice(const std::optional<std::string>& option,
                                   const std::optional<std::string>& environment, const Tavro::Settings& settings) {
    if (option) return ParseBackendChoice(*option, "the reader backend option");
    if (environment && !environment->empty()) {
        return ParseBackendChoice(*environment, std::string("the environment value ") + kReaderBackendEnvironment);
    }
    if (const std::optional<std::string> setting = settings.Get(kReaderBackendSetting); setting && !setting->empty()) {
        return ParseBackendChoice(*setting, std::string("the setting ") + kReaderBackendSetting);
    }
    return BackendChoice::Auto;
}

BackendChoice ResolveBackendChoice(const std::optional<std::string>& option, const Tavro::Settings& settings) {
    std::optional<std::string> environment;
    if (const char* value = std::getenv(kReaderBackendEnvironment)) environment = value;
    return ResolveBackendChoice(option, environment, settings);
}

bool PcscServiceHasReaders() {
    const std::unique_ptr<ReaderBackend> probe = MakePcscBackend();
    if (probe->EstablishContext() != SCARD_S_SUCCESS_CODE) return false;
    std::vector<std::string> readers;
    const bool any = probe->ListReaders(readers) == SCARD_S_SUCCESS_CODE && !readers.empty();
    probe->ReleaseContext();
    return any;
}

BackendChoice ConcreteBackendChoice(BackendChoice choice) {
    if (choice != BackendChoice::Auto) return choice;
    return PcscServiceHasReaders() ? BackendChoice::Pcsc : BackendChoice::Virtual;
}

std::unique_ptr<ReaderBackend> MakeReaderBackend(BackendChoice choice, const VirtualCardSource& virtualCard,
                                                 std::string readerName) {
    if (ConcreteBackendChoice(choice) == BackendChoice::Pcsc) return MakePcscBackend();
    std::shared_ptr<CardDevice> card = virtualCard ? virtualCard() : nullptr;
    if (!card) throw std::invalid_argument("the virtual reader was chosen but no card device was given for it");
    return MakeVirtualBackend(std::move(card), std::move(readerName));
}

}  // namespace Norvane::SmartCard
