#pragma once
// A card for the protocol layers' tests: it expects exact command APDUs in
// order and answers each with a programmed response, so that a test states the
// whole exchange and sees every byte the tool sends.
//
// It is a reader stack (ReaderBackend) rather than a card device, so that a
// test chooses the protocol (T=0 or T=1) and makes an exchange fail at the
// reader. Commands past the expected ones get the default answer when one is
// set (a lenient card that records), else they count as unexpected and fail at
// the reader.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cardlib/CWinScard.h"
#include "cardlib/NullReaderBackend.h"

namespace TavroTest {

class ScriptedCard : public Norvane::SmartCard::NullReaderBackend {
public:
    static constexpr uint32_t kT0 = 1;
    static constexpr uint32_t kT1 = 2;
    static constexpr const char* kReaderName = "Scripted Reader 0";

    explicit ScriptedCard(uint32_t protocol = kT1) : protocol_(protocol) {}

    // Hex texts may hold blanks between bytes ("00 C0 00 00 1C"); case does not matter.
    // The card answers command with response (data, then SW1 SW2).
    ScriptedCard& Expect(const std::string& command, const std::string& response);
    // The exchange of command fails at the reader with this PC/SC code.
    ScriptedCard& ExpectReaderError(const std::string& command,
                                    int32_t code = Norvane::SmartCard::SCARD_W_REMOVED_CARD_CODE);
    // Every command beyond the expected ones is answered with response ("9000").
    void AnswerOthersWith(const std::string& response) { default_ = Normalise(response); }
    // ... or with what this gives for it (takes precedence over AnswerOthersWith).
    std::function<std::string(const std::string& command)> respond;
    // Called with each command (upper-case hex) before it is answered.
    std::function<void(const std::string& command)> onCommand;

    // Every command received, upper-case hex without blanks.
    const std::vector<std::string>& Sent() const { return sent_; }
    // Commands that differed from the expected one or came when none was expected.
    const std::vector<std::string>& Unexpected() const { return unexpected_; }
    // Expected commands not received.
    std::vector<std::string> Outstanding() const;
    // Sent() with the commands of these instruction bytes (INS, two digits) left out.
    std::vector<std::string> SentExcept(const std::vector<std::string>& ins) const;
    std::size_t EndTransactions() const { return endTransactions_; }
    std::size_t BeginTransactions() const { return beginTransactions_; }
    std::size_t Reconnects() const { return reconnects_; }

    static std::string Normalise(const std::string& hex);

    // ReaderBackend (the context calls and Disconnect as NullReaderBackend's)
    int32_t ListReaders(std::vector<std::string>& readers) override;
    int32_t Connect(const std::string& reader, Norvane::SmartCard::ShareMode mode, uint32_t protocols,
                    uint32_t& activeProtocol) override;
    int32_t Reconnect(uint32_t& activeProtocol) override;
    int32_t Status(std::vector<uint8_t>& atr, uint32_t& activeProtocol) override;
    int32_t Transmit(const std::vector<uint8_t>& command, std::vector<uint8_t>& response) override;
    int32_t BeginTransaction() override;
    int32_t EndTransaction() override;
    std::string ErrorText(int32_t code) const override;
    std::string Kind() const override { return "scripted"; }

private:
    struct Exchange {
        std::string command;
        std::string response;
        int32_t readerCode = 0;
    };
    uint32_t protocol_;
    std::deque<Exchange> expected_;
    std::optional<std::string> default_;
    std::vector<std::string> sent_;
    std::vector<std::string> unexpected_;
    std::size_t endTransactions_ = 0;
    std::size_t beginTransactions_ = 0;
    std::size_t reconnects_ = 0;
};

// A reader object over a scripted card, connected to it (so that the protocol
// is set). The card stays owned by the reader object.
struct ScriptedReader {
    ScriptedCard* card = nullptr;
    std::unique_ptr<Norvane::SmartCard::CWinScard> reader;
};
ScriptedReader MakeScriptedReader(uint32_t protocol = ScriptedCard::kT1);

}  // namespace TavroTest
