// The card's own command set as the tool's reader sends it.
#include <gtest/gtest.h>

#include "SupportDownload.h"
#include "devices/SimulatorCard.h"

using namespace TavroDevices;
using DevicesTest::Send;

namespace {

CardState Make(Edition edition, Protocol protocol, const std::string& version = "07.05") {
    CardState s;
    s.variant.edition = edition;
    s.variant.protocol = protocol;
    s.variant.SetVersionText(version);
    return s;
}

struct Exchange {
    Edition edition;
    Protocol protocol;
    std::string command, reply;
};

void PrintTo(const Exchange& e, std::ostream* os) { *os << e.command.substr(0, 16); }

class ToolCommandTable : public ::testing::TestWithParam<Exchange> {};

TEST_P(ToolCommandTable, Answers) {
    const auto& e = GetParam();
    SimulatorCard card(Make(e.edition, e.protocol));
    EXPECT_EQ(Send(card.ReaderSide(), e.command), e.reply) << e.command;
}

const auto S = Edition::Standard;
const auto V = Edition::Vetra;
const auto T0 = Protocol::T0;
const auto T1 = Protocol::T1;

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolCommandTable,
    ::testing::Values(Exchange{S, T1, "D050000004", "303730359000"},
                      // The edition test: a standard card knows no Vetra command and says so without data.
                      Exchange{S, T1, "D056000006", "6D00"}, Exchange{V, T1, "D056000006", "0000000000009000"},
                      Exchange{S, T1, "D012000006", "0000000000009000"}, Exchange{V, T1, "D012000006", "6D00"},
                      Exchange{V, T1, "D0520000C0" + std::string(384, '0') + "00", "9000"},
                      Exchange{S, T1, "D0520000C0" + std::string(384, '0') + "00", "6D00"},
                      Exchange{S, T1, "D0620000C0" + std::string(384, '0') + "00", "9000"},
                      // Unknown commands and wrong lengths.
                      Exchange{S, T1, "D0990000", "6D00"}, Exchange{S, T1, "00B2010C00", "6D00"},
                      Exchange{S, T1, "D036000028" + std::string(76, '0') + "00", "6700"},
                      Exchange{S, T1, "D0380000070000", "6700"}, Exchange{S, T1, "D050000005", "6700"},
                      // Under T=0 a wrong or open Le is answered with the right one.
                      Exchange{S, T0, "D050000000", "6C04"}, Exchange{S, T0, "D040000000", "6C40"},
                      Exchange{S, T1, "D022000000", "9000"}, Exchange{S, T1, "D016000000", "9000"},
                      // Selects: the FCI comes at once under T=1, through 61xx under T=0.
                      Exchange{S, T1, "F0A4000002001200", "6204830200129000"},
                      Exchange{S, T0, "F0A4000002500100", "6106"}, Exchange{S, T1, "F0A4000002123400", "6A82"},
                      Exchange{S, T1, "D0A40000023F0000", "620483023F009000"}, Exchange{S, T1, "F0D6000A4000", "6700"},
                      // A key over 64 bytes sent with Lc 40, as the tool does for versions 06.xx and 07.01-07.03.
                      Exchange{S, T1, "FC00020040" + std::string(130, 'A') + "00", "6700"},
                      Exchange{S, T1, "FC00020041" + std::string(130, 'A') + "00", "9000"},
                      Exchange{S, T1, "F0B000002000", "6986"}));

TEST(ToolCommands, T0SelectGivesItsFciOnGetResponse) {
    SimulatorCard card(Make(S, T0));
    EXPECT_EQ(Send(card.ReaderSide(), "F0A4000002001200"), "6106");
    EXPECT_EQ(Send(card.ReaderSide(), "00C0000006"), "6204830200129000");
    EXPECT_EQ(Send(card.ReaderSide(), "00C0000006"), "6985");
}

TEST(ToolCommands, DownloadReadsBackAreasNameModeAndTemplates) {
    for (auto protocol : {T0, T1}) {
        SimulatorCard card(Make(S, protocol));
        DevicesTest::Download d;
        // An input area of exactly two blocks and an output area that ends in
        // a final block of no data.
        d.file.input = std::string(256, '7') + std::string(512, 'A');
        d.file.input.replace(0, 6, "0500A4");
        d.file.output = std::string(768, 'B');
        d.mode = 0xD9;
        ASSERT_EQ(DevicesTest::RunDownload(card.ReaderSide(), d), "");
        EXPECT_EQ(DevicesTest::ReadArea(card.ReaderSide(), false, 3), d.file.input);
        EXPECT_EQ(DevicesTest::ReadArea(card.ReaderSide(), true, 3), d.file.output);
        // Reading past the written part of an area is no error.
        EXPECT_EQ(Send(card.ReaderSide(), "D020000F80"), std::string(256, '0') + "9000");

        std::string name = Send(card.ReaderSide(), "D040000040");
        ASSERT_EQ(name.size(), 132u);
        EXPECT_EQ(name.substr(0, 18), "54455354312E545854");  // TEST1.TXT
        EXPECT_EQ(name.substr(124, 2), protocol == T0 ? "99" : "00");
        EXPECT_EQ(name.substr(126, 2), "09");  // Yes2CDDA

        std::string outcome = Send(card.ReaderSide(), "D0420000F0");
        ASSERT_EQ(outcome.size(), 484u);
        EXPECT_EQ(outcome.substr(0, 34),
                  "2A205456522054454D504C4154452031"
                  "00");
        EXPECT_EQ(outcome.substr(238, 2), "00");
        EXPECT_EQ(outcome.substr(240, 32), "2A205453492054454D504C4154452032");

        CardState s = card.State();
        EXPECT_EQ(s.inputWritten, 384u);
        EXPECT_EQ(s.outputWritten, 384u);
        EXPECT_EQ(ToHex(s.desKey), d.desKey);
        EXPECT_TRUE(s.desDataClosed);
        EXPECT_TRUE(s.transactionDue);
    }
}

TEST(ToolCommands, RecordInitialisationEmptiesTheRecord) {
    CardState s = Make(S, T1);
    s.commandRecord = FromHex("0500A4040000");
    s.gacRecord = FromHex("80AE800000");
    SimulatorCard card(s);
    EXPECT_EQ(Send(card.ReaderSide(), "D012000006"), "0006000500009000");
    EXPECT_EQ(Send(card.ReaderSide(), "D010000080"), "0500A4040000" + std::string(244, '0') + "9000");
    EXPECT_EQ(Send(card.ReaderSide(), "D0140000010000"), "9000");
    EXPECT_EQ(Send(card.ReaderSide(), "D012000006"), "0000000000009000");
}

TEST(ToolCommands, KeysOfBothGenerationsAndNoReadOfThePrivateKey) {
    SimulatorCard card(Make(S, T1));
    std::string key(128, 'A');
    EXPECT_EQ(Send(card.ReaderSide(), "F0D6000A40" + key + "00"), "6986");  // no file selected
    EXPECT_EQ(Send(card.ReaderSide(), "F0A4000002001200").substr(12), "9000");
    EXPECT_EQ(Send(card.ReaderSide(), "F0D6000A40" + key + "00"), "9000");
    EXPECT_EQ(Send(card.ReaderSide(), "F0D6004D40" + std::string(128, 'B') + "00"), "9000");
    EXPECT_EQ(Send(card.ReaderSide(), "FC00030040" + key + "00"), "6A86");
    EXPECT_EQ(ToHex(card.State().publicKey), key);
    EXPECT_EQ(ToHex(card.State().privateKey), std::string(128, 'B'));
    EXPECT_EQ(Send(card.ReaderSide(), "F0B000002000"), std::string(20, '0') + std::string(44, 'A') + "9000");
    EXPECT_EQ(Send(card.ReaderSide(), "F0B0004D2000"), "6982");
}

TEST(CardVariant, VersionDecidesLayoutAndBufferOffset) {
    struct Row {
        const char* version;
        bool newLogging;
        std::size_t secondGac;
        bool cdda;
    };
    for (auto r : {Row{"00.03", true, 147, true}, Row{"05.10", true, 107, false}, Row{"06.02", true, 107, false},
                   Row{"07.02", true, 107, false}, Row{"07.03", true, 147, false}, Row{"07.09", false, 147, false},
                   Row{"07.19", false, 147, false}, Row{"08.01", true, 147, false}}) {
        CardState s;
        s.variant.SetVersionText(r.version);
        EXPECT_EQ(s.variant.VersionText(), r.version);
        EXPECT_EQ(NewLogging(s.variant), r.newLogging) << r.version;
        EXPECT_EQ(SecondGacBufferOffset(s.variant), r.secondGac) << r.version;
        EXPECT_EQ(CddaCondition(s), r.cdda) << r.version;
    }
    CardVariant v;
    EXPECT_THROW(v.SetVersionText("7.05"), std::invalid_argument);
    EXPECT_THROW(v.SetVersionText("07.G5"), std::invalid_argument);
}

TEST(CardVariant, EveryModeCodeThatMattersCanBeWritten) {
    std::map<int, int> codeOf = {{0x00, 0},  {0x01, 0}, {0xD2, 0}, {0x0A, 0}, {0xDA, 0},  {0x03, 5},
                                 {0x04, 5},  {0x0B, 8}, {0x09, 9}, {0x06, 9}, {0x08, 10}, {0x0D, 11},
                                 {0xDF, 11}, {0xBB, 0}, {0xC4, 0}, {0xB3, 0}};
    for (auto [mode, code] : codeOf) EXPECT_EQ(ModeCode(static_cast<uint8_t>(mode)), code) << mode;
}

}  // namespace
