#include "support/ScriptedCard.h"

#include <cctype>
#include <stdexcept>

#include "cardlib/CMiscFx.h"

namespace TavroTest {

using Norvane::MiscFxClasses::CMiscFx;

std::string ScriptedCard::Normalise(const std::string& hex) {
    std::string out;
    out.reserve(hex.size());
    for (char c : hex) {
        if (c == ' ') continue;
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

ScriptedCard& ScriptedCard::Expect(const std::string& command, const std::string& response) {
    expected_.push_back({Normalise(command), Normalise(response), 0});
    return *this;
}

ScriptedCard& ScriptedCard::ExpectReaderError(const std::string& command, int32_t code) {
    expected_.push_back({Normalise(command), {}, code});
    return *this;
}

std::vector<std::string> ScriptedCard::Outstanding() const {
    std::vector<std::string> left;
    for (const auto& e : expected_) left.push_back(e.command);
    return left;
}

std::vector<std::string> ScriptedCard::SentExcept(const std::vector<std::string>& ins) const {
    std::vector<std::string> kept;
    for (const auto& c : sent_) {
        bool skip = false;
        for (const auto& i : ins) skip = skip || c.compare(2, 2, i) == 0;
        if (!skip) kept.push_back(c);
    }
    return kept;
}

int32_t ScriptedCard::ListReaders(std::vector<std::string>& readers) {
    readers = {kReaderName};
    return 0;
}

int32_t ScriptedCard::Connect(const std::string&, Norvane::SmartCard::ShareMode, uint32_t, uint32_t& activeProtocol) {
    activeProtocol = protocol_;
    return 0;
}

int32_t ScriptedCard::Reconnect(uint32_t& activeProtocol) {
    ++reconnects_;
    activeProtocol = protocol_;
    return 0;
}

int32_t ScriptedCard::Status(std::vector<uint8_t>& atr, uint32_t& activeProtocol) {
    atr = {0x3B, 0x02, 0x14, 0x50};
    activeProtocol = protocol_;
    return 0;
}

int32_t ScriptedCard::Transmit(const std::vector<uint8_t>& command, std::vector<uint8_t>& response) {
    const std::string hex = CMiscFx::BinToHexStr(command);
    sent_.push_back(hex);
    if (onCommand) onCommand(hex);
    std::string answer;
    if (!expected_.empty()) {
        Exchange next = expected_.front();
        if (next.command != hex) {
            unexpected_.push_back(hex + " (expected " + next.command + ")");
            return Norvane::SmartCard::SCARD_F_INTERNAL_ERROR_CODE;
        }
        expected_.pop_front();
        if (next.readerCode != 0) return next.readerCode;
        answer = next.response;
    } else if (respond) {
        answer = Normalise(respond(hex));
    } else if (default_) {
        answer = *default_;
    } else {
        unexpected_.push_back(hex + " (none expected)");
        return Norvane::SmartCard::SCARD_F_INTERNAL_ERROR_CODE;
    }
    response = CMiscFx::HexStrToBinArray(answer, static_cast<int32_t>(answer.size() / 2));
    return 0;
}

int32_t ScriptedCard::BeginTransaction() {
    ++beginTransactions_;
    return Norvane::SmartCard::SCARD_S_SUCCESS_CODE;
}

int32_t ScriptedCard::EndTransaction() {
    ++endTransactions_;
    return 0;
}

std::string ScriptedCard::ErrorText(int32_t code) const { return "scripted reader code " + std::to_string(code); }

ScriptedReader MakeScriptedReader(uint32_t protocol) {
    auto card = std::make_unique<ScriptedCard>(protocol);
    ScriptedReader made;
    made.card = card.get();
    made.reader = std::make_unique<Norvane::SmartCard::CWinScard>(std::move(card));
    made.reader->EstablishContext(0);
    if (made.reader->Connect(ScriptedCard::kReaderName, 2) != 0)
        throw std::runtime_error("scripted reader did not connect");
    return made;
}

}  // namespace TavroTest
