#pragma once
// A card for the reader tests: programmed answers per command, presence and
// power-on outcome set by the test, every command and power-on counted.
#include <map>
#include <optional>
#include <vector>

#include "cardlib/CardDevice.h"

namespace CardlibTest {

using Bytes = std::vector<uint8_t>;

class TestCard : public Norvane::SmartCard::CardDevice {
public:
    bool present = true;
    std::optional<Norvane::SmartCard::PowerOnResult> powerOn =
        Norvane::SmartCard::PowerOnResult{{0x3B, 0xE0, 0x00, 0x00, 0x81, 0x31, 0xFE, 0x45, 0xEB}, 2};
    // Answer per command; a command without one gets 6D 00. nullopt = the card
    // leaves in the middle of the command.
    std::map<Bytes, std::optional<Bytes>> answers;
    std::vector<Bytes> received;
    int powerOns = 0;
    // The next so many power-ons get no answer while the card stays (a mute card).
    int unansweredPowerOns = 0;
    // Another program holds the card: a transaction cannot be had.
    bool heldElsewhere = false;
    bool inTransaction = false;
    std::vector<bool> inTransactionAtExchange;  // one per command received

    bool IsPresent() override { return present; }
    std::optional<Norvane::SmartCard::PowerOnResult> PowerOn() override {
        ++powerOns;
        if (present && unansweredPowerOns > 0) {
            --unansweredPowerOns;
            return std::nullopt;
        }
        return present ? powerOn : std::nullopt;
    }
    void PowerOff() override {}
    bool BeginTransaction() override {
        inTransaction = !heldElsewhere;
        return inTransaction;
    }
    void EndTransaction() override { inTransaction = false; }
    std::optional<Bytes> Exchange(const Bytes& command) override {
        received.push_back(command);
        inTransactionAtExchange.push_back(inTransaction);
        const auto found = answers.find(command);
        if (found == answers.end()) return Bytes{0x6D, 0x00};
        if (!found->second) present = false;
        return found->second;
    }
};

}  // namespace CardlibTest
