#include "server/ReaderWiring.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include <cstdio>

#include "core/DataRoot.h"
#include "core/Sleeper.h"
#include "devices/FixedAnswerCard.h"
#include "devices/VirtualCardFactory.h"

namespace TavroServer {

namespace SC = Norvane::SmartCard;

namespace {

// Hands every call to the reader stack underneath but shows one of its readers alone.
class SingleReaderBackend : public SC::ReaderBackend {
public:
    SingleReaderBackend(std::unique_ptr<SC::ReaderBackend> inner, std::string reader)
        : inner_(std::move(inner)), reader_(std::move(reader)) {}

    int32_t ListReaders(std::vector<std::string>& readers) override {
        std::vector<std::string> all;
        int32_t code = inner_->ListReaders(all);
        readers = MatchReaders(reader_, all);
        // A reader that is not there, or a prefix of several: the whole list,
        // so that choosing it is refused with the names of the readers that are.
        if (readers.size() != 1) readers = std::move(all);
        return code;
    }

    int32_t EstablishContext() override { return inner_->EstablishContext(); }
    bool Open() override { return inner_->Open(); }
    int32_t ReleaseContext() override { return inner_->ReleaseContext(); }
    int32_t Connect(const std::string& reader, SC::ShareMode mode, uint32_t protocols,
                    uint32_t& activeProtocol) override {
        return inner_->Connect(reader, mode, protocols, activeProtocol);
    }
    int32_t Reconnect(uint32_t& activeProtocol) override { return inner_->Reconnect(activeProtocol); }
    int32_t Status(std::vector<uint8_t>& atr, uint32_t& activeProtocol) override {
        return inner_->Status(atr, activeProtocol);
    }
    int32_t Transmit(const std::vector<uint8_t>& command, std::vector<uint8_t>& response) override {
        return inner_->Transmit(command, response);
    }
    int32_t BeginTransaction() override { return inner_->BeginTransaction(); }
    int32_t EndTransaction() override { return inner_->EndTransaction(); }
    int32_t Disconnect() override { return inner_->Disconnect(); }
    void CancelExchange() override { inner_->CancelExchange(); }
    void WaitForReaderChange(const std::vector<std::string>& readers, std::chrono::milliseconds timeout) override {
        inner_->WaitForReaderChange(readers, timeout);
    }
    std::string ErrorText(int32_t code) const override { return inner_->ErrorText(code); }
    std::string Kind() const override { return inner_->Kind(); }

private:
    std::unique_ptr<SC::ReaderBackend> inner_;
    std::string reader_;
};

class UnavailableBackend : public SC::ReaderBackend {
public:
    explicit UnavailableBackend(std::string reason) : reason_(std::move(reason)) {}
    int32_t EstablishContext() override { return SC::SCARD_E_NO_SERVICE_CODE; }
    int32_t ReleaseContext() override { return SC::SCARD_E_NO_SERVICE_CODE; }
    int32_t ListReaders(std::vector<std::string>& readers) override {
        readers.clear();
        return SC::SCARD_E_NO_SERVICE_CODE;
    }
    int32_t Connect(const std::string&, SC::ShareMode, uint32_t, uint32_t&) override {
        return SC::SCARD_E_NO_SERVICE_CODE;
    }
    int32_t Reconnect(uint32_t&) override { return SC::SCARD_E_NO_SERVICE_CODE; }
    int32_t Status(std::vector<uint8_t>& atr, uint32_t&) override {
        atr.clear();
        return SC::SCARD_E_NO_SERVICE_CODE;
    }
    int32_t Transmit(const std::vector<uint8_t>&, std::vector<uint8_t>& response) override {
        response.clear();
        return SC::SCARD_E_NO_SERVICE_CODE;
    }
    int32_t BeginTransaction() override { return SC::SCARD_E_NO_SERVICE_CODE; }
    int32_t EndTransaction() override { return SC::SCARD_E_NO_SERVICE_CODE; }
    int32_t Disconnect() override { return SC::SCARD_E_NO_SERVICE_CODE; }
    std::string ErrorText(int32_t) const override { return "No reader stack: " + reason_; }
    std::string Kind() const override { return "none"; }

private:
    std::string reason_;
};

// The simulator card kept in the data root, with the operator policy of the
// settings. The card keeps the sleeper its operator pauses with alive.
std::shared_ptr<SC::CardDevice> StoredCard(const Tavro::Settings& settings, std::shared_ptr<Tavro::Sleeper> sleeper) {
    if (!sleeper)
        throw std::invalid_argument("the virtual reader would hold the stored card but no sleeper was given for it");
    struct Kept {
        std::shared_ptr<Tavro::Sleeper> sleeper;
        std::shared_ptr<SC::CardDevice> card;
    };
    auto kept = std::make_shared<Kept>();
    kept->sleeper = std::move(sleeper);
    kept->card = TavroDevices::MakeStoredVirtualCard(
        Tavro::DataRoot(settings), TavroDevices::OperatorPolicyFromSettings(settings), *kept->sleeper,
        [](const std::string& note) { std::fprintf(stderr, "virtual card operator: %s\n", note.c_str()); },
        TavroDevices::FaultsFromSettings(settings));
    SC::CardDevice* card = kept->card.get();
    return {std::move(kept), card};
}

}  // namespace

std::vector<std::string> MatchReaders(const std::string& given, const std::vector<std::string>& readers) {
    for (const auto& name : readers)
        if (name == given) return {name};
    if (!given.empty() && given.size() <= 4 && given.find_first_not_of("0123456789") == std::string::npos) {
        const auto index = static_cast<std::size_t>(std::stoul(given));
        return index < readers.size() ? std::vector<std::string>{readers[index]} : std::vector<std::string>{};
    }
    std::vector<std::string> matches;
    for (const auto& name : readers)
        if (!given.empty() && name.starts_with(given)) matches.push_back(name);
    return matches;
}

CardDeviceFactory DefaultVirtualCard() {
    // Answers to reset, version and test file name only: for callers that want a
    // card without the simulator card's stored state.
    return [] { return std::make_shared<TavroDevices::FixedAnswerCard>(); };
}

std::unique_ptr<SC::ReaderBackend> MakeReaderBackend(const ReaderWiring& wiring, const Tavro::Settings& settings) {
    std::optional<std::string> option;
    if (!wiring.backend.empty()) option = wiring.backend;
    SC::BackendChoice choice = SC::ResolveBackendChoice(option, settings);
    // Without a card of the caller's, the virtual reader holds the stored one.
    SC::VirtualCardSource storedCard = [&settings, &wiring] { return StoredCard(settings, wiring.sleeper); };
    std::unique_ptr<SC::ReaderBackend> backend =
        SC::MakeReaderBackend(choice, wiring.virtualCard ? wiring.virtualCard : storedCard);
    if (!wiring.onlyReader.empty())
        backend = std::make_unique<SingleReaderBackend>(std::move(backend), wiring.onlyReader);
    return backend;
}

ReaderBackendFactory MakeReaderBackendFactory(ReaderWiring wiring) {
    return
        [wiring = std::move(wiring)](const Tavro::Settings& settings) { return MakeReaderBackend(wiring, settings); };
}

std::unique_ptr<SC::ReaderBackend> MakeUnavailableBackend(std::string reason) {
    return std::make_unique<UnavailableBackend>(std::move(reason));
}

}  // namespace TavroServer
