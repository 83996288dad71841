// The reader object over the virtual reader: what the server's card presence
// logic, the card layer and the status window rely on.
#include "cardlib/CWinScard.h"

#include <gtest/gtest.h>

#include "cardlib/TestCard.h"

using namespace Norvane::SmartCard;
using CardlibTest::Bytes;
using CardlibTest::TestCard;

namespace {

constexpr const char* kReader = "Kestrix Virtual Reader 0";
const Bytes kReadVersion{0xD0, 0x50, 0x00, 0x00, 0x04};
const Bytes kReadName{0xD0, 0x40, 0x00, 0x00, 0x40};

class ReaderTest : public ::testing::Test {
protected:
    TestCard card;
    CWinScard reader{MakeVirtualBackend(card)};

    void SetUp() override { ASSERT_EQ(reader.EstablishContext(0), 0); }
    Bytes Atr() const { return Bytes(reader.m_ActiveAtr, reader.m_ActiveAtr + reader.m_ActiveAtrLength); }
};

TEST_F(ReaderTest, ListsTheVirtualReader) {
    EXPECT_EQ(reader.ListReaders(), std::vector<std::string>{kReader});
    EXPECT_EQ(reader.GetLastWinScardError(), 0);
    EXPECT_EQ(reader.Backend().Kind(), "virtual");
}

TEST_F(ReaderTest, NoCardThenCardThenRemovedThenBack) {
    card.present = false;
    EXPECT_EQ(reader.Connect(kReader, 2), SCARD_E_NO_SMARTCARD_CODE);
    EXPECT_EQ(reader.GetLastWinScardError(), SCARD_E_NO_SMARTCARD_CODE);

    card.present = true;
    ASSERT_EQ(reader.Connect(kReader, 2), 0);
    EXPECT_EQ(reader.m_ActiveProtocol & 3, 2u);
    ASSERT_EQ(reader.ReConnect(), 0);
    EXPECT_EQ(Atr(), card.powerOn->atr);
    EXPECT_EQ(reader.GetConnectedCardStatus(false), 0);

    card.present = false;
    EXPECT_EQ(reader.GetConnectedCardStatus(false), SCARD_W_REMOVED_CARD_CODE);
    EXPECT_EQ(reader.GetLastWinScardError(), SCARD_W_REMOVED_CARD_CODE);

    // Back in the reader: the old session stays lost until it is reset.
    card.present = true;
    EXPECT_EQ(reader.GetConnectedCardStatus(false), SCARD_W_REMOVED_CARD_CODE);
    EXPECT_EQ(reader.ReConnect(), 0);
    EXPECT_EQ(reader.GetConnectedCardStatus(false), 0);
}

TEST_F(ReaderTest, TransmitAfterRemovalFailsAsPcscdDoes) {
    ASSERT_EQ(reader.Connect(kReader, 2), 0);
    card.present = false;
    const CApduResponse first = reader.Transmit(CApduCommand("D050000004"));
    EXPECT_EQ(first.m_CardStatus, SCARD_E_NOT_TRANSACTED_CODE);
    EXPECT_EQ(first.m_StatusWords, -1);
    const CApduResponse second = reader.Transmit(CApduCommand("D050000004"));
    EXPECT_EQ(second.m_CardStatus, SCARD_W_REMOVED_CARD_CODE);
    EXPECT_EQ(reader.GetLastWinScardError(), SCARD_W_REMOVED_CARD_CODE);
    EXPECT_TRUE(card.received.empty());
}

TEST_F(ReaderTest, ReConnectIsAColdResetAndFailsWithoutACard) {
    ASSERT_EQ(reader.Connect(kReader, 2), 0);
    const int before = card.powerOns;
    ASSERT_EQ(reader.ReConnect(), 0);
    EXPECT_EQ(card.powerOns, before + 1);

    card.powerOn = PowerOnResult{{0x3B, 0x60, 0x00, 0x00}, 1};
    ASSERT_EQ(reader.ReConnect(), 0);
    EXPECT_EQ(Atr(), (Bytes{0x3B, 0x60, 0x00, 0x00}));
    EXPECT_EQ(reader.m_ActiveProtocol & 3, 1u);

    card.present = false;
    EXPECT_EQ(reader.ReConnect(), SCARD_E_NO_SMARTCARD_CODE);
    EXPECT_EQ(reader.m_ActiveAtrLength, 0) << "no stale answer to reset after a failed reset";
}

// A failed connection leaves no handle, yet the reset after it is the card's:
// a card that answers only a second reset is reached, and one that stays mute
// gives the reset's own code.
TEST_F(ReaderTest, ReConnectAfterAFailedConnectResetsThatReadersCard) {
    card.unansweredPowerOns = 1;
    EXPECT_EQ(reader.Connect(kReader, 2), SCARD_W_UNRESPONSIVE_CARD_CODE);
    ASSERT_EQ(reader.ReConnect(), 0);
    EXPECT_EQ(Atr(), card.powerOn->atr);
    EXPECT_EQ(reader.GetConnectedCardStatus(false), 0);
    EXPECT_EQ(reader.Transmit(CApduCommand("D050000004")).m_StatusWords, 0x6D00);

    reader.DisConnect();
    card.unansweredPowerOns = 2;
    EXPECT_EQ(reader.Connect(kReader, 2), SCARD_W_UNRESPONSIVE_CARD_CODE);
    EXPECT_EQ(reader.ReConnect(), SCARD_W_UNRESPONSIVE_CARD_CODE);
}

TEST_F(ReaderTest, ConnectionsThatCannotBeMade) {
    EXPECT_EQ(reader.Connect("Other Reader 0", 2), SCARD_E_UNKNOWN_READER_CODE);
    EXPECT_EQ(reader.Connect(kReader, 7), SCARD_E_INVALID_PARAMETER_CODE);
    EXPECT_EQ(reader.Connect(kReader, 2, ProtocolType::T0), SCARD_E_PROTO_MISMATCH_CODE);
    card.present = false;
    EXPECT_EQ(reader.Connect(kReader, 3, ProtocolType::Undefined), 0) << "a direct connection needs no card";
    reader.DisConnect();
    EXPECT_EQ(reader.GetConnectedCardStatus(false), SCARD_E_INVALID_HANDLE_CODE);
    reader.ReleaseContext();
    EXPECT_TRUE(reader.ListReaders().empty());
    EXPECT_NE(reader.GetLastWinScardError(), 0);
}

TEST_F(ReaderTest, TransmitSplitsDataFromStatusWords) {
    card.answers[kReadVersion] = Bytes{0x00, 0x07, 0x00, 0x02, 0x90, 0x00};
    card.answers[{0x00, 0xB2, 0x01, 0x0C, 0x00}] = Bytes{0x6C, 0x1C};
    ASSERT_EQ(reader.Connect(kReader, 2), 0);

    const CApduResponse version = reader.Transmit(CApduCommand("D050000004"));
    EXPECT_EQ(version.m_CardStatus, 0);
    EXPECT_EQ(version.m_StatusWords, 0x9000);
    EXPECT_EQ(version.m_Data, (Bytes{0x00, 0x07, 0x00, 0x02}));

    const CApduResponse wrongLength = reader.Transmit(CApduCommand("00B2010C00"));
    EXPECT_EQ(wrongLength.m_StatusWords, 0x6C1C) << "6Cxx reaches the caller unchanged";
    EXPECT_TRUE(wrongLength.m_Data.empty());
    EXPECT_EQ(card.received.back(), (Bytes{0x00, 0xB2, 0x01, 0x0C, 0x00}));
}

TEST_F(ReaderTest, AReplyShorterThanTwoBytesIsNoExchange) {
    for (const std::optional<Bytes>& reply :
         {std::optional<Bytes>{}, std::optional<Bytes>{Bytes{}}, std::optional<Bytes>{Bytes{0x90}}}) {
        card.present = true;
        card.answers[kReadVersion] = reply;
        ASSERT_EQ(reader.Connect(kReader, 2), 0);
        const CApduResponse response = reader.Transmit(CApduCommand("D050000004"));
        EXPECT_NE(response.m_CardStatus, 0);
        EXPECT_EQ(response.m_StatusWords, -1);
        EXPECT_TRUE(response.m_Data.empty());
        EXPECT_NE(reader.GetLastWinScardError(), 0);
        EXPECT_EQ(reader.GetCardSoftwareVersion(), "");
    }
}

TEST_F(ReaderTest, SoftwareVersionFromTheLowDigitOfEachByte) {
    ASSERT_EQ(reader.Connect(kReader, 2), 0);
    card.answers[kReadVersion] = Bytes{0x00, 0x07, 0x00, 0x02, 0x90, 0x00};
    EXPECT_EQ(reader.GetCardSoftwareVersion(), "07.02");
    card.answers[kReadVersion] = Bytes{0x10, 0x05, 0x20, 0x0A, 0x90, 0x00};
    EXPECT_EQ(reader.GetCardSoftwareVersion(), "05.0A");
    EXPECT_EQ(reader.GetLastWinScardError(), 0);

    card.answers[kReadVersion] = Bytes{0x6D, 0x00};
    EXPECT_EQ(reader.GetCardSoftwareVersion(), "");
    card.answers[kReadVersion] = Bytes{0x00, 0x07, 0x90, 0x00};
    EXPECT_EQ(reader.GetCardSoftwareVersion(), "") << "two bytes are not a version";
}

// A query is one command, yet another program's download may be between two
// of its own: the query holds the card for its command, so that it waits for
// that download instead of reading a name half written, and a card it cannot
// hold is said as such (the sharing violation), not as a card without a name.
TEST_F(ReaderTest, TheQueriesHoldTheCardForTheirCommand) {
    ASSERT_EQ(reader.Connect(kReader, 2), 0);
    card.answers[kReadVersion] = Bytes{0x00, 0x07, 0x00, 0x02, 0x90, 0x00};
    EXPECT_EQ(reader.GetCardSoftwareVersion(), "07.02");
    reader.GetLoadedScriptName();
    EXPECT_EQ(card.inTransactionAtExchange, (std::vector<bool>{true, true}));
    EXPECT_FALSE(card.inTransaction) << "let go after the command";

    card.heldElsewhere = true;
    EXPECT_EQ(reader.GetCardSoftwareVersion(), "");
    EXPECT_EQ(reader.GetLastWinScardError(), SCARD_E_SHARING_VIOLATION_CODE);
    EXPECT_EQ(reader.GetLoadedScriptName(), "");
    EXPECT_EQ(reader.GetLastWinScardError(), SCARD_E_SHARING_VIOLATION_CODE);
    EXPECT_EQ(card.received.size(), 2u) << "nothing is sent to a card another program holds";

    // The command's failure is what the query leaves, not the transaction's end.
    card.heldElsewhere = false;
    card.answers[kReadVersion] = std::nullopt;
    EXPECT_EQ(reader.GetCardSoftwareVersion(), "");
    EXPECT_EQ(reader.GetLastWinScardError(), SCARD_E_NOT_TRANSACTED_CODE);
}

struct NameCase {
    const char* title;
    Bytes field;  // the 64-byte name and mode field as the card keeps it
    std::string expected;
};

Bytes Field(const std::string& name, uint8_t beforeLast = 0, uint8_t mode = 0) {
    Bytes field(64, 0x00);
    std::copy(name.begin(), name.end(), field.begin());
    field[62] = beforeLast;
    field[63] = mode;
    return field;
}

TEST_F(ReaderTest, LoadedScriptNameFollowsTheUploadsNameRules) {
    ASSERT_EQ(reader.Connect(kReader, 2), 0);
    const std::string padded = std::string("VISA01") + std::string(56, '\0') + "\x99\x0B" + "\x90" + '\0';
    for (const NameCase& c : {
             NameCase{"name up to .txt", Field("VISA01.txt", 0x99, 11), "VISA01.txt"},
             NameCase{".txt in any case, kept in its own case", Field("Mc_Test.TXT.bak"), "Mc_Test.TXT"},
             NameCase{"the first .txt counts", Field("a.txt.txt"), "a.txt"},
             NameCase{"no .txt: the whole reply with its status word", Field("VISA01", 0x99, 11), padded},
             NameCase{"two zero bytes first: no name", Field(""), " "},
             NameCase{"one zero byte first is still a name", Field(std::string("\0x.txt", 6)),
                      std::string("\0x.txt", 6)},
         }) {
        Bytes reply = c.field;
        reply.push_back(0x90);
        reply.push_back(0x00);
        card.answers[kReadName] = reply;
        EXPECT_EQ(reader.GetLoadedScriptName(), c.expected) << c.title;
    }
    card.answers[kReadName] = Bytes{0x6A, 0x82};
    EXPECT_EQ(reader.GetLoadedScriptName(), "");
    EXPECT_EQ(reader.GetLastWinScardError(), 0);
    card.answers[kReadName] = std::nullopt;
    EXPECT_EQ(reader.GetLoadedScriptName(), "");
    EXPECT_NE(reader.GetLastWinScardError(), 0);
}

TEST(CWinScard, ErrorTextsAreReadable) {
    TestCard card;
    CWinScard reader(MakeVirtualBackend(card));
    EXPECT_EQ(reader.GetActiveCardErrorString(SCARD_E_NO_SMARTCARD_CODE), "No smart card inserted.");
    EXPECT_FALSE(reader.GetActiveCardErrorString(SCARD_W_REMOVED_CARD_CODE).empty());
}

}  // namespace
