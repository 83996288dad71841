// Faults armed on the card: a refused command, a card lost in the middle of an
// exchange, a slow answer, and a process that ends during one.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "SupportDownload.h"
#include "TransactionScript.h"
#include "cardlib/CWinScard.h"
#include "devices/SimulatedTerminal.h"
#include "devices/SimulatorCard.h"

using namespace TavroDevices;
using namespace DevicesTest;

namespace {

TEST(Faults, RefusedCommandIsAnsweredWithItsStatusAloneAndChangesNothing) {
    struct Row {
        std::size_t at;
        uint16_t sw;
        std::string failing;  // the download command that got the status word
    };
    Download d = DownloadOf(SmallScript().expected);
    // Exchange 1 is the version read, 2 the first input block, 4 the record initialisation.
    for (const auto& r : {Row{1, 0x6F00, "D050000004"}, Row{2, 0x6581, "D0320000"}, Row{4, 0x6A84, "D0140000010000"}}) {
        SimulatorCard card;
        card.SetFaults({r.at, r.sw, std::nullopt, {}});
        EXPECT_EQ(RunDownload(card.ReaderSide(), d).substr(0, r.failing.size()), r.failing);
        EXPECT_EQ(card.ExchangeCount(), r.at);
        // The refused command left the card as it was; the next one works.
        EXPECT_EQ(card.State().inputWritten, r.at == 4 ? d.file.input.size() / 2 : 0u);
        EXPECT_EQ(Send(card.ReaderSide(), "D050000004"), "303730359000");
    }
}

TEST(Faults, CardLostMidExchangeGivesNoAnswerAndIsGone) {
    SimulatorCard card;
    card.SetFaults({std::nullopt, 0, 3, {}});
    EXPECT_EQ(Send(card.ReaderSide(), "D050000004"), "303730359000");
    EXPECT_EQ(Send(card.ReaderSide(), "D050000004"), "303730359000");
    EXPECT_FALSE(card.ReaderSide().Exchange(FromHex("D050000004")));
    EXPECT_EQ(card.Where(), CardPlace::Away);
    EXPECT_FALSE(card.ReaderSide().IsPresent());
    EXPECT_FALSE(card.ReaderSide().Exchange(FromHex("D050000004")));
    card.MoveTo(CardPlace::Reader);
    EXPECT_EQ(Send(card.ReaderSide(), "D050000004"), "303730359000");
}

TEST(Faults, TerminalStopsWhereTheCardWasLostAndTheRecordKeepsWhatCameBefore) {
    Script script = SmallScript();
    SimulatorCard card;
    Download d = DownloadOf(script.expected);
    ASSERT_EQ(RunDownload(card.ReaderSide(), d), "");
    card.MoveTo(CardPlace::Terminal);
    card.SetFaults({std::nullopt, 0, 3, {}});  // the SELECT, its GET RESPONSE, then the GPO
    TransactionResult r = SimulatedTerminal(card.TerminalSide()).Run(ExpectedCommands(script.text));
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(r.error, "the card gave no answer to 80A80000028300");
    EXPECT_EQ(r.exchanges.size(), 3u);
    EXPECT_EQ(ToHex(card.State().commandRecord), "0C00A4040007A0000000031010");
}

TEST(Faults, SlowAnswersWaitThroughTheSleeper) {
    Tavro::FastSleeper sleeper;
    SimulatorCard card(CardState(), &sleeper);
    card.SetFaults({std::nullopt, 0, std::nullopt, std::chrono::milliseconds(250)});
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Send(card.ReaderSide(), "D050000004"), "303730359000");
    EXPECT_EQ(sleeper.TotalMilliseconds(), 1000);
}

TEST(Faults, StopWaitingEndsASlowAnswerAndTheCardAnswersNoMore) {
    SimulatorCard card;  // the product's sleeper: the pause is real
    constexpr auto kDelay = std::chrono::seconds(60);
    card.SetFaults({std::nullopt, 0, std::nullopt, kDelay});
    auto pending = std::async(std::launch::async, [&] { return card.ReaderSide().Exchange(FromHex("D050000004")); });
    card.StopWaiting();
    ASSERT_EQ(pending.wait_for(kDelay / 2), std::future_status::ready) << "the pause went on";
    EXPECT_EQ(pending.get(), std::nullopt);
    EXPECT_EQ(card.ReaderSide().Exchange(FromHex("D050000004")), std::nullopt);
    EXPECT_EQ(card.ExchangeCount(), 0u) << "a command that got no answer changed nothing";
}

// A stopped card action breaks off the tool's exchange that waits for a slow
// card, through the reader as the tool holds it: the command gets
// SCARD_E_CANCELLED, and so does every later one until the next reset, which
// ends the break-off. The terminal's side is not the tool's and goes on.
TEST(Faults, CancelExchangeEndsTheToolsSlowAnswerUntilTheNextReset) {
    using namespace Norvane::SmartCard;
    SimulatorCard card;  // the product's sleeper: the pause is real
    constexpr auto kDelay = std::chrono::seconds(60);
    CWinScard reader(MakeVirtualBackend(card.ReaderSide()));
    ASSERT_EQ(reader.EstablishContext(0), 0);
    ASSERT_EQ(reader.Connect("Kestrix Virtual Reader 0", 2), 0);
    card.SetFaults({std::nullopt, 0, std::nullopt, kDelay});
    auto pending = std::async(std::launch::async, [&] { return reader.Transmit(CApduCommand("D050000004")); });
    while (!card.ExchangeInProgress()) std::this_thread::yield();
    reader.CancelExchange();
    ASSERT_EQ(pending.wait_for(kDelay / 2), std::future_status::ready) << "the pause went on";
    EXPECT_EQ(pending.get().m_CardStatus, SCARD_E_CANCELLED_CODE);
    EXPECT_EQ(reader.Transmit(CApduCommand("D050000004")).m_CardStatus, SCARD_E_CANCELLED_CODE);
    EXPECT_EQ(card.ExchangeCount(), 0u) << "a command broken off changed nothing";

    card.SetFaults({});
    ASSERT_EQ(reader.ReConnect(), 0);
    const CApduResponse after = reader.Transmit(CApduCommand("D050000004"));
    EXPECT_EQ(after.m_CardStatus, 0);
    EXPECT_EQ(after.m_StatusWords, 0x9000);
    reader.CancelExchange();
    card.MoveTo(CardPlace::Terminal);
    EXPECT_TRUE(card.TerminalSide().Exchange(FromHex("00A4040007A0000000031010")).has_value());
}

// Holds the card's pause until the test opens the gate.
class GateSleeper : public Tavro::Sleeper {
public:
    std::promise<void> entered, gate;
    void Sleep(std::chrono::milliseconds) override {}
    bool Sleep(std::chrono::milliseconds, std::stop_token) override {
        entered.set_value();
        gate.get_future().wait();
        return true;
    }
};

TEST(Faults, TheCardIsNeverTakenOutInTheMiddleOfAnExchange) {
    GateSleeper sleeper;
    SimulatorCard card(CardState(), &sleeper);
    card.SetFaults({std::nullopt, 0, std::nullopt, std::chrono::milliseconds(1)});
    auto answer = std::async(std::launch::async, [&] { return card.ReaderSide().Exchange(FromHex("D050000004")); });
    sleeper.entered.get_future().wait();
    auto move = std::async(std::launch::async, [&] { card.MoveTo(CardPlace::Terminal); });
    EXPECT_EQ(move.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    sleeper.gate.set_value();
    EXPECT_EQ(answer.get(), FromHex("303730359000"));
    move.get();
    EXPECT_EQ(card.Where(), CardPlace::Terminal);
}

}  // namespace
