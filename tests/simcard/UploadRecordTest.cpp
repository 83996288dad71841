// The card's record of terminal commands read back against a scripted card:
// block counts, the walk over the entries in both layouts, the commands the
// card keeps apart and splices back in, and the failure texts.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "CardFixture.h"
#include "simcard/CardCommandText.h"

namespace {

using SimcardTest::Bytes;
using SimcardTest::Card;
using TavroServer::HexByte;
using TavroServer::HexWord;

constexpr const char* kV0705 = "30373035";  // newer layout
constexpr const char* kV0709 = "30373039";  // older layout
constexpr const char* kV0702 = "30373032";

// One entry of the record: its length byte (00 for 254 bytes) and its bytes.
std::string Entry(const std::string& hex) {
    const std::size_t n = hex.size() / 2;
    return HexByte(n == 254 ? 0 : static_cast<unsigned>(n)) + hex;
}

// The reply of D0 40: a name, 00 up to the 64th byte, which is the mode code.
std::string NameReply(unsigned modeCode) {
    const std::string name = "4D4F4445352E747874";  // MODE5.txt
    return name + Bytes(63 - name.size() / 2, "00") + HexByte(modeCode) + "9000";
}

std::vector<std::string> Lines(const TavroServer::TextHolder& holder) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i + 1 < holder.LineCount(); ++i) lines.emplace_back(holder.Line(i));
    EXPECT_EQ(holder.Line(holder.LineCount() - 1), "") << "the record text ends with LF";
    return lines;
}

struct RecordCard : Card {
    explicit RecordCard(bool newLogging = false, bool vetra = false) : Card(TavroTest::ScriptedCard::kT1, vetra) {
        java->bNewLogging = newLogging;
    }

    // Version, lengths and the blocks of a record of these bytes (L = its
    // length unless given), each block of 128 bytes with 00 after the record.
    void Record(const std::string& version, const std::string& record, std::size_t G = 0, std::size_t P = 0,
                std::optional<std::size_t> L = std::nullopt) {
        const std::size_t length = L.value_or(record.size() / 2);
        scripted->Expect("D050000004", version + "9000");
        scripted->Expect("D012000006", HexWord(static_cast<unsigned>(length)) + HexWord(static_cast<unsigned>(G)) +
                                           HexWord(static_cast<unsigned>(P)) + "9000");
        const std::string padded = record + Bytes(128 * (length / 128 + 1) - record.size() / 2, "00");
        for (std::size_t b = 0; b < length / 128 + 1; ++b)
            scripted->Expect("D01000" + HexByte(static_cast<unsigned>(b)) + "80", padded.substr(256 * b, 256) + "9000");
    }
    // The two Generate AC record reads after a walk that met no External
    // Authenticate (first and second Generate AC).
    void GacReadsAfterWalk(const std::string& reply = "9000") {
        scripted->Expect("D016000000", reply);
        scripted->Expect("D016000000", reply);
    }
    void ExpectAllSent() {
        EXPECT_TRUE(scripted->Unexpected().empty()) << scripted->Unexpected().front();
        EXPECT_TRUE(scripted->Outstanding().empty()) << scripted->Outstanding().front();
    }
};

TEST(CardRecord, AnEmptyRecordFailsBeforeAnyBlockIsRead) {
    RecordCard card;
    card.scripted->Expect("D050000004", std::string(kV0705) + "9000");
    card.scripted->Expect("D012000006",
                          "000000000000"
                          "9000");
    EXPECT_TRUE(card.java->JavaReadCardLogData());
    EXPECT_EQ(card.java->ErrorMessage, "No Card Log available");
    EXPECT_EQ(card.scripted->Sent().size(), 2u);
    EXPECT_EQ(card.java->csVersion, "07.05");
    EXPECT_FALSE(card.java->IsLogPresent());
}

// L div 128 + 1 blocks: the walk reads an entry that fills the record.
class BlockCount : public ::testing::TestWithParam<std::pair<std::size_t, std::size_t>> {};

TEST_P(BlockCount, LengthGivesTheBlocksRead) {
    const auto [L, blocks] = GetParam();
    RecordCard card;
    const std::string entry = "00B2010C" + Bytes(L - 1 - 4, "5A");  // L bytes with the length byte
    card.Record(kV0705, Entry(entry));
    card.GacReadsAfterWalk();
    ASSERT_FALSE(card.java->JavaReadCardLogData()) << card.java->ErrorMessage;
    card.ExpectAllSent();
    std::size_t blockReads = 0;
    for (const auto& c : card.scripted->Sent()) blockReads += c.rfind("D010", 0) == 0;
    EXPECT_EQ(blockReads, blocks);
    EXPECT_EQ(Lines(card.java->CardLogFile), std::vector<std::string>{entry});
}

INSTANTIATE_TEST_SUITE_P(Lengths, BlockCount,
                         ::testing::Values(std::pair<std::size_t, std::size_t>{127, 1}, std::pair{128, 2},
                                           std::pair{255, 2}, std::pair{256, 3}));

TEST(CardRecord, LengthByte00Takes254Bytes) {
    RecordCard card;
    const std::string longEntry = "00DA" + Bytes(252, "C3");  // 254 bytes
    const std::string record = "00" + longEntry + Entry("00B2010C00");
    card.Record(kV0705, record);
    card.GacReadsAfterWalk();
    ASSERT_FALSE(card.java->JavaReadCardLogData()) << card.java->ErrorMessage;
    EXPECT_EQ(Lines(card.java->CardLogFile), (std::vector<std::string>{longEntry, "00B2010C00"}));
}

TEST(CardRecord, AnInternalAuthenticateLoggedAsItsHeaderGetsItsDataBack) {
    RecordCard card;
    card.Record(kV0705, Entry("0088000004") + Entry("008800000455667788"));
    card.scripted->Expect("D018000000",
                          "11223344"
                          "9000");
    card.GacReadsAfterWalk();
    ASSERT_FALSE(card.java->JavaReadCardLogData()) << card.java->ErrorMessage;
    card.ExpectAllSent();  // the whole one is not spliced
    EXPECT_EQ(Lines(card.java->CardLogFile), (std::vector<std::string>{"008800000411223344", "008800000455667788"}));
}

TEST(CardRecord, TheNewerLayoutsGenerateACResponsesAreNoLines) {
    RecordCard card(true);
    const std::string gac1 = "80AE80001D" + Bytes(29, "01");
    const std::string r1 = "7781FB" + Bytes(251, "E1");  // 254 bytes, then its status word outside the entry
    const std::string gac2 = "80AE40000B" + Bytes(11, "02");
    const std::string gac3 = "80AE40000B" + Bytes(11, "03");
    const std::string gac4 = "80AE40000B" + Bytes(11, "04");
    const std::string r4 = "77099F2701409F360200019000";
    card.Record(kV0705, Entry(gac1) + "00" + r1 + "9000" + Entry("00B2010C00") + Entry(gac2) + Entry("6985") +
                            Entry(gac3) + Entry("CCCC") + Entry(gac4) + Entry(r4) + Entry("0084000008"));
    card.GacReadsAfterWalk();
    ASSERT_FALSE(card.java->JavaReadCardLogData()) << card.java->ErrorMessage;
    card.ExpectAllSent();
    EXPECT_EQ(Lines(card.java->CardLogFile),
              (std::vector<std::string>{gac1, "00B2010C00", gac2, gac3, gac4, "0084000008"}));
    EXPECT_EQ(card.java->LoggedGACResponse(1), "C0" + r1 + "9000");
    EXPECT_EQ(card.java->LoggedGACResponse(2), "6985");  // a bare status word: no C0
    EXPECT_EQ(card.java->LoggedGACResponse(3), "CCCC");  // any two bytes count as one
    EXPECT_EQ(card.java->LoggedGACResponses(), r1 +
                                                   "7F7F"
                                                   "6985"
                                                   "7F7F"
                                                   "CCCC"
                                                   "7F7F" +
                                                   r4 + "7F7F");
}

TEST(CardRecord, TheOlderLayoutTakesAnEntryAfterAGenerateACAsACommand) {
    RecordCard card(false);
    card.Record(kV0709, Entry("80AE80001D" + Bytes(29, "01")) + Entry("6985"));
    card.GacReadsAfterWalk();
    ASSERT_FALSE(card.java->JavaReadCardLogData());
    EXPECT_EQ(Lines(card.java->CardLogFile), (std::vector<std::string>{"80AE80001D" + Bytes(29, "01"), "6985"}));
    EXPECT_EQ(card.java->LoggedGACResponse(1), "");
}

struct RewriteCase {
    bool newLogging;
    std::vector<std::string> commands, lines;
    bool b8C1stRead, bFudge8C, b444C1stRead, bFudge444C;
};

class ReadRecordRewrite : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(ReadRecordRewrite, FirstReadsOfRecords8CAnd44Or4C) {
    const RewriteCase& c = GetParam();
    RecordCard card(c.newLogging);
    std::string record;
    for (const auto& command : c.commands) record += Entry(command);
    card.Record(kV0705, record);
    card.GacReadsAfterWalk();
    ASSERT_FALSE(card.java->JavaReadCardLogData()) << card.java->ErrorMessage;
    EXPECT_EQ(Lines(card.java->CardLogFile), c.lines);
    const auto f = card.java->ReadFlags();
    EXPECT_EQ(f.b8C1stRead, c.b8C1stRead);
    EXPECT_EQ(f.bFudge8C, c.bFudge8C);
    EXPECT_EQ(f.b444C1stRead, c.b444C1stRead);
    EXPECT_EQ(f.bFudge444C, c.bFudge444C);
}

INSTANTIATE_TEST_SUITE_P(
    Records, ReadRecordRewrite,
    ::testing::Values(
        RewriteCase{true, {"00B2018C07"}, {"00B2018C00"}, false, true, false, false},
        RewriteCase{true, {"00B2018C00", "00B2028C07"}, {"00B2018C00", "00B2028C07"}, true, false, false, false},
        RewriteCase{true, {"00B2014CFE"}, {"00B2014C00"}, false, false, false, true},
        RewriteCase{true, {"00B20144FE", "00B2024CFE"}, {"00B2014400", "00B2024C00"}, false, false, false, true},
        RewriteCase{true, {"00B2014400", "00B2024CFE"}, {"00B2014400", "00B2024CFE"}, false, false, true, false},
        RewriteCase{true, {"00B2018C06", "00B2018CFE"}, {"00B2018C06", "00B2018CFE"}, false, false, false, false},
        RewriteCase{false, {"00B2018C07", "00B2014CFE"}, {"00B2018C07", "00B2014CFE"}, false, false, false, false}));

TEST(CardRecord, OlderLayoutPutsTheGenerateACRecordWhereItBelongs) {
    const std::string gac = "80AE80001D" + Bytes(29, "01");
    const std::string a = "00B2010C00", b = "0084000008";
    {
        RecordCard card;
        card.Record(kV0709, Entry(a) + Entry(b), 34, 6);
        card.scripted->Expect("D016000000", gac + "9000");  // at position 6, before b
        card.GacReadsAfterWalk(gac + "9000");               // no CDDA: read, but no lines
        ASSERT_FALSE(card.java->JavaReadCardLogData()) << card.java->ErrorMessage;
        card.ExpectAllSent();
        EXPECT_EQ(Lines(card.java->CardLogFile), (std::vector<std::string>{a, gac, b}));
    }
    {
        RecordCard card;  // an empty Generate AC record makes no line
        card.Record(kV0709, Entry(a) + Entry(b), 0, 6);
        card.scripted->Expect("D016000000", "9000");
        card.GacReadsAfterWalk();
        ASSERT_FALSE(card.java->JavaReadCardLogData()) << card.java->ErrorMessage;
        card.ExpectAllSent();
        EXPECT_EQ(Lines(card.java->CardLogFile), (std::vector<std::string>{a, b}));
    }
    {
        RecordCard card;  // at the end of the record
        card.Record(kV0709, Entry(a) + Entry(b), 34, 12);
        card.GacReadsAfterWalk(gac + "9000");
        card.scripted->Expect("D016000000", gac + "9000");
        ASSERT_FALSE(card.java->JavaReadCardLogData()) << card.java->ErrorMessage;
        card.ExpectAllSent();
        EXPECT_EQ(Lines(card.java->CardLogFile), (std::vector<std::string>{a, b, gac}));
    }
}

// A card that keeps its Generate ACs apart (CDDA): the record has the External
// Authenticate between them, and the first Generate AC's data comes from the
// transaction data buffer at 16, the second's at 107 or 147 by version.
struct CddaCase {
    const char* name;
    const char* version;
    unsigned modeCode;
    std::string gacRecord;                 // the reply of D0 16
    std::vector<std::string> afterRecord;  // commands after the block read, in order
    std::vector<std::string> lines;        // with X for the External Authenticate
};
void PrintTo(const CddaCase& c, std::ostream* os) { *os << c.name; }

std::string Buffer() {
    std::string b;
    for (unsigned i = 0; i < 164; ++i) b += HexByte(i);
    return b;
}
std::string BufferAt(std::size_t at, std::size_t n) { return Buffer().substr(2 * at, 2 * n); }

const std::string kExtAuth = "008200000A11223344556677883030";
const std::string kFirstHeader = "80AE80001D", kSecondHeader = "80AE40000B";
const std::string kSecondAac =
    "80AE000004"
    "AABBCCDD";

class CddaRecord : public ::testing::TestWithParam<CddaCase> {};

TEST_P(CddaRecord, GenerateACsAroundTheExternalAuthenticate) {
    const CddaCase& c = GetParam();
    RecordCard card(false);
    // The mode code comes with the test file name.
    card.scripted->Expect("D040000040", NameReply(c.modeCode));
    ASSERT_FALSE(card.java->JavaReadTestFileName());
    card.Record(c.version, Entry(kExtAuth), c.gacRecord.size() / 2);
    for (const auto& command : c.afterRecord)
        card.scripted->Expect(command, (command == "D016000000" ? c.gacRecord : Buffer()) + "9000");
    ASSERT_FALSE(card.java->JavaReadCardLogData()) << card.java->ErrorMessage;
    card.ExpectAllSent();
    std::vector<std::string> lines = c.lines;
    for (auto& l : lines)
        if (l == "X") l = kExtAuth;
    EXPECT_EQ(Lines(card.java->CardLogFile), lines);
}

INSTANTIATE_TEST_SUITE_P(Modes, CddaRecord,
                         ::testing::Values(
                             // Mode 5: both Generate ACs are put in around the External Authenticate.
                             CddaCase{"mode5_v0709",
                                      kV0709,
                                      5,
                                      kFirstHeader + kSecondHeader,
                                      {"D016000000", "D0240000A4", "D016000000", "D0240000A4"},
                                      {kFirstHeader + BufferAt(16, 0x1D), "X", kSecondHeader + BufferAt(147, 0x0B)}},
                             CddaCase{"mode9_v0702",
                                      kV0702,
                                      9,
                                      kFirstHeader + kSecondHeader,
                                      {"D016000000", "D0240000A4", "D016000000", "D0240000A4"},
                                      {kFirstHeader + BufferAt(16, 0x1D), "X", kSecondHeader + BufferAt(107, 0x0B)}},
                             // A second Generate AC that asks for an AAC keeps its data in the record.
                             CddaCase{"mode5_aac",
                                      kV0709,
                                      5,
                                      kFirstHeader + kSecondAac,
                                      {"D016000000", "D0240000A4", "D016000000"},
                                      {kFirstHeader + BufferAt(16, 0x1D), "X", kSecondAac}},
                             // Mode 11 (ISC): no second Generate AC after the External Authenticate;
                             // the steps after the walk bring it in.
                             CddaCase{"mode11",
                                      kV0709,
                                      11,
                                      kFirstHeader + kSecondHeader,
                                      {"D016000000", "D0240000A4", "D016000000", "D0240000A4"},
                                      {kFirstHeader + BufferAt(16, 0x1D), "X", kSecondHeader + BufferAt(147, 0x0B)}},
                             // ... and with the AAC the buffer is read but not written.
                             CddaCase{"mode11_aac",
                                      kV0709,
                                      11,
                                      kFirstHeader + kSecondAac,
                                      {"D016000000", "D0240000A4", "D016000000", "D0240000A4"},
                                      {kFirstHeader + BufferAt(16, 0x1D), "X", kSecondAac}},
                             // Mode 0: no CDDA; the External Authenticate alone, the records read.
                             CddaCase{"mode0", kV0709, 0, kFirstHeader + kSecondHeader, {"D016000000"}, {"X"}}));

TEST(CardRecord, ModeCode11LeavesTheSecondGenerateACToTheStepsAfterTheWalk) {
    RecordCard card(false);
    card.scripted->Expect("D040000040", NameReply(11));
    ASSERT_FALSE(card.java->JavaReadTestFileName());
    const auto f = card.java->ReadFlags();
    EXPECT_TRUE(f.bCDDACard);
    EXPECT_TRUE(f.bLogISC);
    // Without CDDA by version the first Generate AC also waits for the walk's end.
    card.Record(kV0709, Entry("00B2010C00"), 10);
    card.scripted->Expect("D016000000", kFirstHeader + kSecondHeader + "9000");  // 1stGAC 1
    card.scripted->Expect("D0240000A4", Buffer() + "9000");                      // 1stGAC 2
    card.scripted->Expect("D016000000", kFirstHeader + kSecondHeader + "9000");  // GAC 1
    card.scripted->Expect("D0240000A4", Buffer() + "9000");                      // GAC 2
    ASSERT_FALSE(card.java->JavaReadCardLogData()) << card.java->ErrorMessage;
    card.ExpectAllSent();
    EXPECT_EQ(Lines(card.java->CardLogFile), (std::vector<std::string>{"00B2010C00", kFirstHeader + BufferAt(16, 0x1D),
                                                                       kSecondHeader + BufferAt(147, 0x0B)}));
}

TEST(CardRecord, TheNewerLayoutHoldsTheCDDAFlagBackUntilTheWalkIsDone) {
    RecordCard card(true);
    card.scripted->Expect("D040000040", NameReply(5));
    ASSERT_FALSE(card.java->JavaReadTestFileName());
    EXPECT_FALSE(card.java->ReadFlags().bCDDACard);
    EXPECT_TRUE(card.java->ReadFlags().bCDDASwitch);
    card.Record(kV0705, Entry(kExtAuth), 10);
    card.scripted->Expect("D016000000", kFirstHeader + kSecondHeader + "9000");  // CDOL2 data 1, no line
    ASSERT_FALSE(card.java->JavaReadCardLogData()) << card.java->ErrorMessage;
    card.ExpectAllSent();
    EXPECT_EQ(Lines(card.java->CardLogFile), std::vector<std::string>{kExtAuth});
    EXPECT_TRUE(card.java->ReadFlags().bCDDACard);
}

struct FailureCase {
    const char* name;
    std::function<void(RecordCard&)> script;
    std::string text;  // whole, or the start when it ends with "*"
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class RecordFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(RecordFailure, FailsWithTheStepsText) {
    RecordCard card;
    GetParam().script(card);
    EXPECT_TRUE(card.java->JavaReadCardLogData());
    const std::string& text = GetParam().text;
    if (text.back() == '*') {
        EXPECT_EQ(card.java->ErrorMessage.substr(0, text.size() - 1), text.substr(0, text.size() - 1))
            << card.java->ErrorMessage;
    } else {
        EXPECT_EQ(card.java->ErrorMessage, text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RecordFailure,
    ::testing::Values(FailureCase{"lengths_refused",
                                  [](RecordCard& c) {
                                      c.scripted->Expect("D050000004", std::string(kV0705) + "9000");
                                      c.scripted->Expect("D012000006", "6D00");
                                  },
                                  "D012000006 Sending get log file lengths "},
                      FailureCase{"lengths_short",
                                  [](RecordCard& c) {
                                      c.scripted->Expect("D050000004", std::string(kV0705) + "9000");
                                      c.scripted->Expect("D012000006",
                                                         "000100"
                                                         "9000");
                                  },
                                  "JavaReadCardLogData *"},
                      FailureCase{"version_short", [](RecordCard& c) { c.scripted->Expect("D050000004", "6D00"); },
                                  "JavaReadCardLogData *"},
                      FailureCase{"block_refused",
                                  [](RecordCard& c) {
                                      c.scripted->Expect("D050000004", std::string(kV0705) + "9000");
                                      c.scripted->Expect("D012000006",
                                                         "00C800000000"
                                                         "9000");
                                      c.scripted->Expect("D010000080", Bytes(128, "01") + "9000");
                                      c.scripted->Expect("D010000180", "6A82");
                                  },
                                  "D010000180 Reading log data block 01"},
                      FailureCase{"dda_log_refused",
                                  [](RecordCard& c) {
                                      c.Record(kV0705, Entry("0088000004"));
                                      c.scripted->Expect("D018000000", "6985");
                                  },
                                  "D018000000 Sending get DDA log"},
                      FailureCase{"first_gac_refused",
                                  [](RecordCard& c) {
                                      c.Record(kV0705, Entry("00B2010C00"));
                                      c.scripted->Expect("D016000000", "6F00");
                                  },
                                  "D016000000 Sending get data 1stGAC 1"},
                      FailureCase{"gac_record_at_P_refused",
                                  [](RecordCard& c) {
                                      c.Record(kV0709, Entry("00B2010C00") + Entry("00B2020C00"), 10, 6);
                                      c.scripted->Expect("D016000000", "6F00");
                                  },
                                  "D016000000 Sending get Gen AC log"},
                      FailureCase{"gac_record_shorter_than_G",
                                  [](RecordCard& c) {
                                      c.Record(kV0709, Entry("00B2010C00") + Entry("00B2020C00"), 40, 6);
                                      c.scripted->Expect("D016000000", kFirstHeader + "9000");
                                  },
                                  "JavaReadCardLogData *"},
                      FailureCase{"vetra_lengths_without_data",
                                  [](RecordCard& c) {
                                      c.java->bVetraCard = true;
                                      c.scripted->Expect("D050000004", std::string(kV0705) + "9000");
                                      c.scripted->Expect("D056000006", "6D00");
                                      c.scripted->Expect("D056000006", "6D00");
                                  },
                                  "Not a Vetra Card"},
                      // P2 is one byte: a record past block FF cannot be read.
                      FailureCase{"record_beyond_block_FF",
                                  [](RecordCard& c) {
                                      c.scripted->Expect("D050000004", std::string(kV0705) + "9000");
                                      c.scripted->Expect("D012000006",
                                                         "800000000000"
                                                         "9000");
                                  },
                                  "JavaReadCardLogData a command record of 32768 bytes needs 257 blocks*"},
                      FailureCase{"vetra_lengths_refused_with_data",
                                  [](RecordCard& c) {
                                      c.java->bVetraCard = true;
                                      c.scripted->Expect("D050000004", std::string(kV0705) + "9000");
                                      c.scripted->Expect("D056000006",
                                                         "000600000000"
                                                         "6F00");
                                  },
                                  "D056000006 Sending get log file lengths "},
                      FailureCase{"reader_lost_on_block",
                                  [](RecordCard& c) {
                                      c.scripted->Expect("D050000004", std::string(kV0705) + "9000");
                                      c.scripted->Expect("D012000006",
                                                         "000A00000000"
                                                         "9000");
                                      c.scripted->ExpectReaderError("D010000080");
                                  },
                                  "D010000080 Reading log data block 00"}));

TEST(CardRecord, TheVetraEditionReadsWithItsOwnCommands) {
    RecordCard card(false, true);
    card.scripted->Expect("D050000004", std::string(kV0705) + "9000");
    card.scripted->Expect("D056000006",
                          "000600000000"
                          "9000");
    card.scripted->Expect("D058000080", Entry("00B2010C00") + Bytes(122, "00") + "9000");
    card.GacReadsAfterWalk();
    EXPECT_TRUE(card.java->IsLogPresent()) << card.java->ErrorMessage;
    card.ExpectAllSent();
    EXPECT_EQ(Lines(card.java->CardLogFile), std::vector<std::string>{"00B2010C00"});
}

TEST(CardRecord, ARecordShorterThanItsLengthFailsThroughTheGuard) {
    RecordCard card;
    card.scripted->Expect("D050000004", std::string(kV0705) + "9000");
    card.scripted->Expect("D012000006",
                          "00C800000000"
                          "9000");  // 200 bytes, two blocks
    card.scripted->Expect("D010000080", Entry("00B2010C00") + "9000");
    card.scripted->Expect("D010000180", "9000");
    EXPECT_TRUE(card.java->JavaReadCardLogData());
    EXPECT_EQ(card.java->ErrorMessage.rfind("JavaReadCardLogData ", 0), 0u) << card.java->ErrorMessage;
    // The line read before the cut stays in the record text.
    EXPECT_EQ(card.java->CardLogFile.Text(), "00B2010C00\n");
}

}  // namespace
