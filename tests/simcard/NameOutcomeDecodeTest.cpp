// The test file name with its test mode byte, the outcome templates, and the
// decoding of an area read back from the card.
#include <gtest/gtest.h>

#include <cctype>

#include "CardFixture.h"
#include "cardlib/CMiscFx.h"
#include "core/Checked.h"
#include "simcard/CardCommandText.h"
#include "simcard/TestFileEncoder.h"

namespace {

using Norvane::MiscFxClasses::CMiscFx;
using SimcardTest::Bytes;
using SimcardTest::Card;
using SimcardTest::Expect;
using SimcardTest::ScriptText;
using TavroServer::CommandResponsePair;
using TavroServer::TestModeByte;
using TavroServer::TextHolder;

struct ModeCase {
    std::vector<std::string> options;
    unsigned mode;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    std::string name = "options";
    for (const auto& o : c.options)
        for (char ch : "_" + o) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    *os << name;
}

class TestMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(TestMode, OptionLinesSetTheByteInTableOrder) {
    std::string body;
    for (const auto& o : GetParam().options) body += o + "\n";
    EXPECT_EQ(TestModeByte(TextHolder(ScriptText({body}))), GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(
    Options, TestMode,
    ::testing::Values(ModeCase{{}, 0x00}, ModeCase{{"* NO CID CHECK"}, 0x01}, ModeCase{{"* NO DDA HASH"}, 0x02},
                      ModeCase{{"* NO DDA HASH", "* NO DDA HASH1"}, 0xD1},
                      ModeCase{{"* NO DDA HASH2", "* NO PDOL"}, 0xDA},  // D2 then the low digit A
                      ModeCase{{"* NO PDOL", "* NO DDA HASH3"}, 0xDA},  // order of the table, not of the script
                      ModeCase{{"* CVN10", "* 43TCC"}, 0xC4}, ModeCase{{"* CVN10", "* NO CDDA HASH"}, 0xBB},
                      ModeCase{{"* 5210TCC", "* ISFlag3"}, 0xB1}, ModeCase{{"* ISFlag3", "* No2ShortCDDA"}, 0x0F},
                      ModeCase{{"* NO 2nd GEN AC CDDA HASH", "* NO MATCH CDDA TERMINAL COUNTRY CODE"}, 0x06},
                      ModeCase{{"  * NO PDOL", "*NO CID CHECK"}, 0x00}));  // tested untrimmed, exact

TEST(TestFileName, TheNameGoesAsHexWithTheModeInP1AndItsLengthInLc) {
    Card card;
    card.Script(ScriptText({"* NO DDA HASH2", "* NO PDOL"}));
    const std::string name = card.java->csTestFile;  // C:\Scripts\T1.txt, 17 characters
    card.scripted->Expect("D070DA0011" + CMiscFx::ConvertAscStrToHexStr(name) + "00", "9000");
    EXPECT_FALSE(card.java->JavaWriteTestFileName());
    EXPECT_TRUE(card.scripted->Outstanding().empty());

    Card refused;
    refused.Script(ScriptText({"* CVN10"}));
    refused.java->csTestFile = std::string(63, 'N');
    refused.scripted->Expect("D070BB003F" + Bytes(63, "4E") + "00", "6A80");
    EXPECT_TRUE(refused.java->JavaWriteTestFileName());
    EXPECT_EQ(refused.java->ErrorMessage, "D070000000 Sending csTestFile");
    EXPECT_TRUE(refused.scripted->Unexpected().empty());
}

TEST(TestFileName, AnEmptyNameGoesWithLc00) {
    Card card;
    card.Script(ScriptText({}));
    card.java->csTestFile.clear();
    card.scripted->Expect("D07000000000", "9000");
    EXPECT_FALSE(card.java->JavaWriteTestFileName());
    EXPECT_TRUE(card.scripted->Unexpected().empty());
}

std::string Half(const std::string& base, const std::string& line) {
    std::string text = CMiscFx::ConvertAscStrToHexStr(line) + "00";
    return base + text + std::string(238 - text.size(), 'F') + "00";
}

TEST(TestOutcome, WithoutTemplateLinesBothHalvesAre00FFAndAFinal00) {
    Card card;
    card.Script(ScriptText({}));
    card.scripted
        ->Expect(
            "D072000078"
            "00" +
                std::string(236, 'F') + "00",
            "9000")
        .Expect(
            "D072007878"
            "00" +
                std::string(236, 'F') + "00",
            "9000");
    EXPECT_FALSE(card.java->JavaWriteTestOutcome());
    EXPECT_TRUE(card.scripted->Unexpected().empty());
    EXPECT_TRUE(card.scripted->Outstanding().empty());
}

TEST(TestOutcome, TheLastTemplateLineOfEachKindIsWrittenWhole) {
    const std::string tvr = "* TVR TEMPLATE 0000000000 0000000000 " + std::string(81, 'X');  // 118 characters
    ASSERT_EQ(tvr.size(), 118u);
    const std::string tsi = "***** NO TSI TEMPLATE";
    Card card;
    card.Script(ScriptText({"* TSI TEMPLATE E800", "* NO TVR TEMPLATE", tvr, tsi}));
    card.scripted->Expect(Half("D072000078", tvr), "9000").Expect(Half("D072007878", tsi), "6A80");
    EXPECT_TRUE(card.java->JavaWriteTestOutcome());
    EXPECT_EQ(card.java->ErrorMessage, "D072007878 Sending csTSIData");
    EXPECT_TRUE(card.scripted->Unexpected().empty());
}

TEST(TestOutcome, ALineThatDoesNotFitItsHalfFailsBeforeAnythingIsSent) {
    const std::string tsi = "* TSI TEMPLATE " + std::string(104, 'Y');  // 119 characters
    Card card;
    card.Script(ScriptText({"* TVR TEMPLATE 8000000000", tsi}));
    EXPECT_TRUE(card.java->JavaWriteTestOutcome());
    EXPECT_EQ(card.java->ErrorMessage,
              "D072007878 Sending csTSIData\nTemplate line 3 has 119 characters; at most 118 fit: " + tsi);
    EXPECT_TRUE(card.scripted->Sent().empty());
}

// ---- Decoding an area read back ---------------------------------------------

TavroServer::TestFileEncoding EncodeFor(Card& card, const std::string& script) {
    card.Script(script);
    return TavroServer::EncodeTestFile(
        card.java->m_Script, "T1",
        [&card](const std::string& cla, const std::string& ins) { return card.defs.IsCommandTypeInput(cla, ins); });
}

TEST(DecodeTestFileData, AreasDecodeIntoTheirScriptedEntries) {
    const std::string fci = "C06F28" + Bytes(40, "11") + "9000";
    const std::string record = "C0701B" + Bytes(27, "22") + "9000";
    Card card;
    // The GPO answer below is one text in three parts.
    // NOLINTBEGIN(bugprone-suspicious-missing-comma)
    const auto e = EncodeFor(
        card,
        ScriptText({Expect("00A4040007A0000000031010"), "612A", Expect("00C000002A"), fci, Expect("80A8000002830000"),
                    "800A1C00"
                    "0801010010010300"
                    "9000",
                    Expect("00B2010C00"), "6C1D", Expect("00B2010C1D"), record, Expect("00B2020C00"), "9000"}));
    // NOLINTEND(bugprone-suspicious-missing-comma)
    ASSERT_FALSE(e.Failed()) << e.FailureText;
    // Read back in 128-byte blocks: more than was written follows.
    const auto input = card.java->DecodeTestFileData(e.csInputResponseArea + Bytes(128, "00"), false);
    ASSERT_EQ(input.size(), 2u);
    EXPECT_EQ(input[0], (CommandResponsePair{"00A4040007A0000000031010", 12, "612A", 2, fci, 45}));
    EXPECT_EQ(input[1], (CommandResponsePair{"80A8000002830000", 8, "800A1C0008010100100103009000", 14, "", 0}));
    const auto output = card.java->DecodeTestFileData(e.csOutputResponseArea, true);
    ASSERT_EQ(output.size(), 2u);
    EXPECT_EQ(output[0], (CommandResponsePair{"00B2010C00", 5, "6C1D", 2, record, 32}));
    EXPECT_EQ(output[1], (CommandResponsePair{"00B2020C00", 5, "9000", 2, "", 0}));
    EXPECT_TRUE(card.scripted->Sent().empty());
}

TEST(DecodeTestFileData, ASecondResponseOfFCBytesOrMoreIsKnownFromItsSW2) {
    const std::string big = "C0" + Bytes(254) + "9000";  // 257 bytes: length byte 00
    Card card;
    const auto e = EncodeFor(card, ScriptText({Expect("00A4040007A0000000031010"), "61FE", Expect("00C00000FE"), big}));
    ASSERT_FALSE(e.Failed());
    const auto output = card.java->DecodeTestFileData(e.csInputResponseArea, false);
    ASSERT_EQ(output.size(), 1u);
    EXPECT_EQ(output[0].SecondResponse, big);
    EXPECT_EQ(output[0].SecondResponseLen, 257);
}

TEST(DecodeTestFileData, InternalAuthenticateTakesTheCardsSignatureInPlaceOfTheScriptedOne) {
    const std::string scripted = "C08080" + Bytes(128, "5C") + "9000";
    Card card;
    const auto e = EncodeFor(card, ScriptText({Expect("0088000004"
                                                      "01020304"),
                                               "6183", Expect("00C0000083"), scripted}));
    ASSERT_FALSE(e.Failed());
    // Position 0x70: the cut lies at 2 * 112 - 200 + 2 (tag 80) + 2 (length 80 > 7F) = 28 digits.
    const std::string dynamic = Bytes(116, "D1") + "9000";
    card.scripted->Expect("D022000000", "0070" + dynamic + "9000");
    const auto input = card.java->DecodeTestFileData(e.csInputResponseArea, false);
    ASSERT_EQ(input.size(), 1u);
    EXPECT_EQ(input[0].SecondResponse, scripted.substr(0, 28) + dynamic + "9000");

    // Without an answer of the card the scripted bytes stay.
    Card quiet;
    const auto e2 = EncodeFor(quiet, ScriptText({Expect("0088000004"
                                                        "01020304"),
                                                 "6183", Expect("00C0000083"), scripted}));
    quiet.scripted->Expect("D022000000", "6A88");
    EXPECT_EQ(quiet.java->DecodeTestFileData(e2.csInputResponseArea, false)[0].SecondResponse, scripted);

    // An answer of exactly 61 02 has no signature to take.
    Card short02;
    const auto e3 = EncodeFor(short02, ScriptText({Expect("0088000004"
                                                          "01020304"),
                                                   "6102", Expect("00C0000002"), "C0019000"}));
    short02.java->DecodeTestFileData(e3.csInputResponseArea, false);
    EXPECT_TRUE(short02.scripted->Sent().empty());
}

TEST(DecodeTestFileData, AnAreaShorterThanItsIndexSaysThrowsACutError) {
    Card card;
    const auto e = EncodeFor(card, ScriptText({Expect("00B2010C00"), "9000"}));
    EXPECT_THROW(card.java->DecodeTestFileData(e.csOutputResponseArea.substr(0, 2 * 130), true), Tavro::CutError);
    EXPECT_THROW(card.java->DecodeTestFileData("0C00A404", false), Tavro::CutError);
}

}  // namespace
