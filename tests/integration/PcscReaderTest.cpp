// The reader object over the real PC/SC stack: libpcsclite, a private pcscd,
// its vpcd driver, and a fixed-answer card behind the vpcd bridge.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "cardlib/BackendChoice.h"
#include "cardlib/CWinScard.h"
#include "devices/FixedAnswerCard.h"
#include "devices/SimulatorCard.h"
#include "devices/VpcdBridge.h"
#include "support/PrivatePcscd.h"

using namespace Norvane::SmartCard;
using TavroDevices::FixedAnswerCard;
using TavroDevices::VpcdBridge;
using TavroTest::PrivatePcscd;

namespace {

class PcscReader : public ::testing::Test {
protected:
    void SetUp() override {
        // Not a skip: a machine without pcscd or vpcd fails here, saying which.
        ASSERT_NO_THROW(pcscd = std::make_unique<PrivatePcscd>());
        card.SetTestFileName("VISA01.txt", 11, true);
        bridge = std::make_unique<VpcdBridge>(card, pcscd->VpcdPort());
        ASSERT_EQ(reader.EstablishContext(0), 0) << reader.GetActiveCardErrorString(reader.GetLastWinScardError());
    }
    void TearDown() override {
        // Contexts and the card go before the service does.
        reader.ReleaseContext();
        bridge.reset();
    }

    void Insert() {
        card.SetPresent(true);
        bridge->Start();
        bridge->NotifyPresenceChanged();
        ASSERT_TRUE(pcscd->WaitForCard(kReader, true)) << pcscd->Log();
    }
    void Remove() {
        card.SetPresent(false);
        bridge->NotifyPresenceChanged();
        ASSERT_TRUE(pcscd->WaitForCard(kReader, false)) << pcscd->Log();
    }
    std::vector<uint8_t> Atr() const {
        return std::vector<uint8_t>(reader.m_ActiveAtr, reader.m_ActiveAtr + reader.m_ActiveAtrLength);
    }

    const std::string kReader = PrivatePcscd::ReaderName(0);
    std::unique_ptr<PrivatePcscd> pcscd;
    FixedAnswerCard card;
    std::unique_ptr<VpcdBridge> bridge;
    CWinScard reader{MakePcscBackend()};
};

TEST_F(PcscReader, CardIsSeenRemovedAndSeenAgain) {
    const std::vector<std::string> readers = reader.ListReaders();
    EXPECT_NE(std::find(readers.begin(), readers.end(), kReader), readers.end());
    EXPECT_EQ(reader.Backend().Kind(), "pcsc");

    card.SetPresent(false);
    EXPECT_EQ(reader.Connect(kReader, 2), SCARD_E_NO_SMARTCARD_CODE);
    EXPECT_EQ(reader.GetLastWinScardError(), SCARD_E_NO_SMARTCARD_CODE);

    Insert();
    ASSERT_EQ(reader.Connect(kReader, 2), 0);
    ASSERT_EQ(reader.ReConnect(), 0);
    EXPECT_EQ(Atr(), FixedAnswerCard::kAtrT1);
    EXPECT_EQ(reader.m_ActiveProtocol & 3, 2u);
    EXPECT_EQ(reader.GetConnectedCardStatus(false), 0);

    Remove();
    EXPECT_NE(reader.GetConnectedCardStatus(false), 0);
    EXPECT_NE(reader.Transmit(CApduCommand("D050000004")).m_CardStatus, 0);
    reader.DisConnect();
    EXPECT_EQ(reader.Connect(kReader, 2), SCARD_E_NO_SMARTCARD_CODE);

    Insert();
    ASSERT_EQ(reader.Connect(kReader, 2), 0);
    ASSERT_EQ(reader.ReConnect(), 0);
    EXPECT_EQ(Atr(), FixedAnswerCard::kAtrT1);
    EXPECT_EQ(bridge->ConnectionCount(), 2);
}

TEST_F(PcscReader, ACardTakenOutAndPutBackAtOnceIsSeenGoneAndBack) {
    Insert();
    card.SetPresent(false);
    bridge->NotifyPresenceChanged();
    for (int i = 0; i < 5000 && bridge->IsConnected(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(bridge->IsConnected());
    // Before pcscd's poll has seen the card go, a client's power up and
    // reset fail.
    if (reader.Connect(kReader, 2) == 0) reader.ReConnect();
    reader.DisConnect();
    card.SetPresent(true);
    bridge->NotifyPresenceChanged();
    // Clients see it removed and inserted again, as with a person's hand.
    ASSERT_TRUE(pcscd->WaitForCard(kReader, false)) << pcscd->Log();
    ASSERT_TRUE(pcscd->WaitForCard(kReader, true)) << "pcscd takes the reader for empty\n" << pcscd->Log();
    ASSERT_EQ(reader.Connect(kReader, 2), 0);
    EXPECT_EQ(reader.GetCardSoftwareVersion(), "07.02");
}

TEST_F(PcscReader, ReadsTheCardsVersionAndScriptName) {
    Insert();
    ASSERT_EQ(reader.Connect(kReader, 2), 0);
    ASSERT_EQ(reader.ReConnect(), 0);
    EXPECT_EQ(reader.GetCardSoftwareVersion(), "07.02");
    EXPECT_EQ(reader.GetLastWinScardError(), 0);
    EXPECT_EQ(reader.GetLoadedScriptName(), "VISA01.txt");

    const CApduResponse other = reader.Transmit(CApduCommand("00A4040007A0000000031010"));
    EXPECT_EQ(other.m_CardStatus, 0);
    EXPECT_EQ(other.m_StatusWords, 0x6D00);
    EXPECT_TRUE(other.m_Data.empty());

    card.SetVersion({0x00, 0x07, 0x00, 0x03});
    EXPECT_EQ(reader.GetCardSoftwareVersion(), "07.03");
}

TEST_F(PcscReader, AT0CardIsServedUnderT0Only) {
    card.SetProtocol(FixedAnswerCard::Protocol::T0);
    Insert();
    EXPECT_EQ(reader.Connect(kReader, 2, ProtocolType::T1), SCARD_E_PROTO_MISMATCH_CODE);
    ASSERT_EQ(reader.Connect(kReader, 2), 0);
    ASSERT_EQ(reader.ReConnect(), 0);
    EXPECT_EQ(Atr(), FixedAnswerCard::kAtrT0);
    EXPECT_EQ(reader.m_ActiveProtocol & 3, 1u);
    EXPECT_EQ(reader.GetCardSoftwareVersion(), "07.02");
}

TEST_F(PcscReader, TheSecondReaderHasNoCard) {
    Insert();
    EXPECT_EQ(reader.Connect(PrivatePcscd::ReaderName(1), 2), SCARD_E_NO_SMARTCARD_CODE);
    EXPECT_EQ(reader.Connect(PrivatePcscd::ReaderName(1), 3, ProtocolType::Undefined), 0)
        << "a direct connection reaches the reader alone";
}

}  // namespace

namespace {

TEST(PcscAutoChoice, PcscWhileTheServiceListsReadersElseVirtual) {
    auto pcscd = std::make_unique<PrivatePcscd>();
    EXPECT_TRUE(PcscServiceHasReaders());
    EXPECT_EQ(ConcreteBackendChoice(BackendChoice::Auto), BackendChoice::Pcsc);
    EXPECT_EQ(MakeReaderBackend(BackendChoice::Auto, {})->Kind(), "pcsc");

    pcscd.reset();  // this process's client now finds no service
    EXPECT_FALSE(PcscServiceHasReaders());
    auto card = std::make_shared<FixedAnswerCard>();
    auto backend = MakeReaderBackend(BackendChoice::Auto, [&] { return card; });
    EXPECT_EQ(backend->Kind(), "virtual");
    EXPECT_EQ(ConcreteBackendChoice(BackendChoice::Pcsc), BackendChoice::Pcsc) << "only auto looks";
}

}  // namespace

namespace {

TEST(PcscService, NoServiceThenANewContextOnceItIsBack) {
    auto pcscd = std::make_unique<PrivatePcscd>();
    CWinScard reader(MakePcscBackend());
    ASSERT_EQ(reader.EstablishContext(0), 0);
    EXPECT_TRUE(reader.Open());
    ASSERT_FALSE(reader.ListReaders().empty());

    pcscd.reset();
    EXPECT_TRUE(reader.ListReaders().empty()) << "a context does not outlive its service";
    EXPECT_NE(reader.GetLastWinScardError(), 0);
    EXPECT_EQ(reader.EstablishContext(0), SCARD_E_NO_SERVICE_CODE);
    EXPECT_FALSE(reader.Open());
    EXPECT_EQ(reader.GetLastWinScardError(), SCARD_E_NO_SERVICE_CODE);

    pcscd = std::make_unique<PrivatePcscd>();
    EXPECT_TRUE(reader.Open());
    ASSERT_EQ(reader.EstablishContext(0), 0);
    EXPECT_EQ(reader.ListReaders().size(), 2u);
    reader.ReleaseContext();
}

}  // namespace

namespace {

// A card that stops answering, through the real stack: pcsc-lite breaks off
// no SCardTransmit, and every other call on its context waits for it, yet a
// stopped card action gets its command ended with SCARD_E_CANCELLED and its
// reader answers again at once, while the card still holds pcscd's call.
TEST(PcscHungCard, CancelExchangeEndsACommandTheCardNeverAnswers) {
    auto pcscd = std::make_unique<PrivatePcscd>();
    TavroDevices::SimulatorCard card;  // the product's sleeper: the pause is real
    VpcdBridge bridge(card.ReaderSide(), pcscd->VpcdPort());
    bridge.Start();
    ASSERT_TRUE(pcscd->WaitForCard(PrivatePcscd::ReaderName(0), true)) << pcscd->Log();
    {
        CWinScard reader(MakePcscBackend());
        ASSERT_EQ(reader.EstablishContext(0), 0);
        ASSERT_EQ(reader.Connect(PrivatePcscd::ReaderName(0), 2), 0);
        constexpr auto kNever = std::chrono::minutes(10);
        card.SetFaults({std::nullopt, 0, std::nullopt, kNever});
        auto pending = std::async(std::launch::async, [&] { return reader.Transmit(CApduCommand("D050000004")); });
        while (!card.ExchangeInProgress()) std::this_thread::yield();
        reader.CancelExchange();
        ASSERT_EQ(pending.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the command went on";
        EXPECT_EQ(pending.get().m_CardStatus, SCARD_E_CANCELLED_CODE);
        EXPECT_EQ(reader.Transmit(CApduCommand("D050000004")).m_CardStatus, SCARD_E_CANCELLED_CODE)
            << "a stopped card action sends nothing more";
        EXPECT_EQ(reader.ListReaders().size(), 2u) << "the reader answers on a context no call waits on";
        reader.ReleaseContext();
    }
    // The card answers at last; the call left behind releases its context.
    card.StopWaiting();
}

}  // namespace
