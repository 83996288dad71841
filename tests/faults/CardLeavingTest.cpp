// A card that leaves the virtual reader in the very moment the server powers
// it on: as happens when the operator takes the card to the terminal while the
// wait for the log polls. It is a card gone, not a card that fails to power on.
#include <gtest/gtest.h>

#include <atomic>

#include "cardlib/ReaderBackend.h"
#include "server/WindowFixture.h"

namespace {

class LeavesDuringPowerOn : public Norvane::SmartCard::CardDevice {
public:
    bool IsPresent() override { return present; }
    std::optional<Norvane::SmartCard::PowerOnResult> PowerOn() override {
        if (leaveOnPowerOn) present = false;
        if (!present) return std::nullopt;
        return Norvane::SmartCard::PowerOnResult{{0x3B, 0xE0, 0x00, 0x00, 0x81, 0x31, 0xFE, 0x45, 0xEB}, 2};
    }
    void PowerOff() override {}
    std::optional<std::vector<uint8_t>> Exchange(const std::vector<uint8_t>&) override {
        if (!present) return std::nullopt;
        return std::vector<uint8_t>{0x90, 0x00};
    }
    std::atomic<bool> present{false};
    std::atomic<bool> leaveOnPowerOn{false};
};

TEST(CardLeaving, DuringPowerOnIsNoCardAndNoPowerOnFailureMessage) {
    auto device = std::make_shared<LeavesDuringPowerOn>();
    TavroTest::ServerWithWindow s(device);
    ASSERT_FALSE(s.server->CheckForCardPresence());
    device->present = true;
    device->leaveOnPowerOn = true;
    EXPECT_FALSE(s.server->CheckForCardPresence());
    EXPECT_TRUE(s.boxes->Shown().empty()) << s.boxes->Shown()[0].text;
    // Back in the reader, it is found.
    device->leaveOnPowerOn = false;
    device->present = true;
    EXPECT_TRUE(s.server->CheckForCardPresence());
    EXPECT_TRUE(s.boxes->Shown().empty());
}

TEST(CardLeaving, DuringAReconnectTheSessionKnowsTheCardIsGone) {
    LeavesDuringPowerOn device;
    device.present = true;
    Norvane::SmartCard::CWinScard reader(Norvane::SmartCard::MakeVirtualBackend(device));
    reader.EstablishContext(0);
    ASSERT_EQ(reader.Connect("Kestrix Virtual Reader 0", 2), 0);
    device.leaveOnPowerOn = true;
    EXPECT_EQ(reader.ReConnect(), Norvane::SmartCard::SCARD_E_NO_SMARTCARD_CODE);
    EXPECT_EQ(reader.GetConnectedCardStatus(false), Norvane::SmartCard::SCARD_W_REMOVED_CARD_CODE);
}

}  // namespace
