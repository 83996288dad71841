// The card's key data: the DES data command with its checks and retries, the
// RSA key commands and the Internal Authenticate offset record.
#include <gtest/gtest.h>

#include "CardFixture.h"

namespace {

using SimcardTest::Bytes;
using SimcardTest::Card;
using SimcardTest::Expect;
using SimcardTest::ScriptText;

const std::string kZeroGenAC(32, '0');
const std::string kKey = "0123456789ABCDEFFEDCBA9876543210";

TEST(CardDESData, WithoutKeyLinesTheDefaultsGoWithTheGenerateACRecord) {
    Card card;
    card.Script(ScriptText({}));
    card.scripted
        ->Expect("D036000028" + std::string(32, '0') +
                     "0000"
                     "0000"
                     "00000000" +
                     kZeroGenAC + "00",
                 "9000")
        .Expect("D0480000010100", "9000");
    EXPECT_FALSE(card.java->JavaWriteCardDESData()) << card.java->ErrorMessage;
    EXPECT_TRUE(card.scripted->Unexpected().empty());
    EXPECT_TRUE(card.scripted->Outstanding().empty());
}

TEST(CardDESData, ScriptValuesTheLastLineWinsAndTheSecondCVRLengthensTheCommand) {
    Card card;
    card.java->bNewJavaCard = false;  // the older generation's command
    card.Script(ScriptText({"* Unique DEA Key - Authentication 00000000000000000000000000000000",
                            "* Unique DEA Key - Authentication  " + kKey + "  ", "* AIP - 5800", "* ATC - 0012",
                            "* CVR - 0303A00000", "* CVR2 -   03A40000", "* CVR2 -"}));
    card.scripted
        ->Expect("D06600002C" + kKey +
                     "5800"
                     "0012"
                     "03A00000" +
                     kZeroGenAC +
                     "03A40000"
                     "00",
                 "9000")
        .Expect("D0480000010100", "9000");
    EXPECT_FALSE(card.java->JavaWriteCardDESData()) << card.java->ErrorMessage;
    EXPECT_TRUE(card.scripted->Unexpected().empty());
}

TEST(CardDESData, TheGenerateACRecordOfTheTestFileGoesAlong) {
    Card card;
    card.Script(ScriptText({Expect("80AE8000"
                                   "1D" +
                                   Bytes(29, "00")),
                            "6114", Expect("00C0000014"),
                            "C08012"
                            "80"
                            "0001" +
                                Bytes(15) + "9000"}));
    card.scripted->AnswerOthersWith("9000");
    ASSERT_FALSE(card.java->JavaWriteTestFile());
    const std::size_t blocks = card.scripted->Sent().size();
    EXPECT_FALSE(card.java->JavaWriteCardDESData());
    EXPECT_EQ(card.scripted->Sent()[blocks].substr(58, 32),
              "0085008A0087"
              "0000"
              "0000"
              "01"
              "00"
              "0000"
              "0000");
}

TEST(CardDESData, ValuesAreCheckedInOrderBeforeAnythingIsSent) {
    struct Case {
        std::vector<std::string> lines;
        const char* failure;
    } cases[] = {
        {{"* Unique DEA Key - Authentication"}, "Unique DEA Key - Authentication. Format error in hex"},
        {{"* Unique DEA Key - Authentication " + kKey.substr(2), "* AIP - 58"},
         "Unique DEA Key - Authentication. Format error in hex"},
        {{"* AIP - 580", "* ATC - XYZW"}, "AIP. Format error in hex"},
        {{"* ATC - 00G1"}, "ATC. Format error in hex"},
        {{"* CVR - 03A0000"}, "CVR. Format error in hex"},
        {{"* CVR2 - 03A00000000"}, "CVR2. Format error in hex"},
    };
    for (const Case& c : cases) {
        Card card;
        std::string body;
        for (const auto& l : c.lines) body += l + "\n";
        card.Script(ScriptText({body}));
        EXPECT_TRUE(card.java->JavaWriteCardDESData());
        EXPECT_EQ(card.java->ErrorMessage, c.failure);
        EXPECT_TRUE(card.scripted->Sent().empty());
    }
}

TEST(CardDESData, EachCommandHasThreeTries) {
    const std::string des = "D036000028" + std::string(32, '0') +
                            "0000"
                            "0000"
                            "00000000" +
                            kZeroGenAC + "00";
    Card card;
    card.Script(ScriptText({}));
    card.scripted->Expect(des, "6581").Expect(des, "6581").Expect(des, "9000");
    card.scripted->Expect("D0480000010100", "6581")
        .ExpectReaderError("D0480000010100")
        .Expect("D0480000010100", "9000");
    EXPECT_FALSE(card.java->JavaWriteCardDESData());
    EXPECT_TRUE(card.scripted->Outstanding().empty());

    Card refused;
    refused.Script(ScriptText({}));
    refused.scripted->Expect(des, "6581").Expect(des, "6581").Expect(des, "6581");
    EXPECT_TRUE(refused.java->JavaWriteCardDESData());
    EXPECT_EQ(refused.java->ErrorMessage, "D036000028 Sending DESData");
    EXPECT_EQ(refused.scripted->Sent().size(), 3u);

    Card endRefused;
    endRefused.Script(ScriptText({}));
    endRefused.scripted->respond = [](const std::string& c) { return c.rfind("D048", 0) == 0 ? "6581" : "9000"; };
    EXPECT_TRUE(endRefused.java->JavaWriteCardDESData());
    EXPECT_EQ(endRefused.java->ErrorMessage, "D048000001 Sending DESData end");
    EXPECT_EQ(endRefused.scripted->Sent().size(), 4u);
    // The key never shows in a message.
    EXPECT_EQ(endRefused.java->ErrorMessage.find("0000000000000000"), std::string::npos);
}

const std::string kSelect0012 = "F0A4000002001200";

TEST(CardRSAData, KeysGoInLineOrderEachAfterASelectThenTheOffsetRecord) {
    const std::string pub = Bytes(50, "B1");  // 100 digits: padded with 28 F
    const std::string priv = Bytes(64, "C2");
    Card card;
    card.java->csVersion = "07.02";
    card.Script(ScriptText({"* ICC Private Key " + priv, "* ICC Public Key: " + pub, "* ICC Private Key " + priv}));
    card.scripted
        ->Expect(kSelect0012, "6A82")  // the select's answer does not matter
        .Expect("FC00010040" + priv + "00", "9000")
        .Expect(kSelect0012, "9000")
        .Expect("FC00020040" + pub + std::string(28, 'F') + "00", "9000")
        .Expect(kSelect0012, "9000")
        .Expect("FC00010040" + priv + "00", "9000")
        .Expect(
            "D038000007"
            "00000000000000"
            "00",
            "9000");
    EXPECT_FALSE(card.java->JavaWriteCardRSAData()) << card.java->ErrorMessage;
    EXPECT_TRUE(card.scripted->Unexpected().empty());
    EXPECT_TRUE(card.scripted->Outstanding().empty());
}

TEST(CardRSAData, LcFollowsTheKeyLengthExceptOnTheCardsThatKeep40) {
    const std::string key144 = Bytes(144, "D3");
    struct Case {
        const char* version;
        const char* lc;
    } cases[] = {{"07.05", "90"}, {"08.01", "90"}, {"07.02", "40"}, {"06.10", "40"}, {"07.03", "40"}};
    for (const Case& c : cases) {
        Card card;
        card.java->csVersion = c.version;
        card.Script(ScriptText({"* ICC Public Key: " + key144}));
        card.scripted->AnswerOthersWith("9000");
        EXPECT_FALSE(card.java->JavaWriteCardRSAData()) << c.version << ": " << card.java->ErrorMessage;
        ASSERT_EQ(card.scripted->Sent().size(), 3u);
        EXPECT_EQ(card.scripted->Sent()[1], std::string("FC000200") + c.lc + key144 + "00") << c.version;
    }
}

TEST(CardRSAData, OlderGenerationWritesTheSelectedFileAndItsOwnOffsetCommand) {
    Card card;
    card.java->bNewJavaCard = false;
    const std::string key = Bytes(64, "E4");
    card.Script(ScriptText({"* ICC Public Key: " + key, "* ICC Private Key " + key}));
    card.scripted->Expect(kSelect0012, "9000")
        .Expect("F0D6000A40" + key + "00", "9000")
        .Expect(kSelect0012, "9000")
        .Expect("F0D6004D40" + key + "00", "9000")
        .Expect(
            "D068000007"
            "00000000000000"
            "00",
            "9000");
    EXPECT_FALSE(card.java->JavaWriteCardRSAData()) << card.java->ErrorMessage;
    EXPECT_TRUE(card.scripted->Outstanding().empty());
}

TEST(CardRSAData, FailuresNameTheStepAndNeverTheKey) {
    const std::string key = Bytes(64, "E4");
    Card refused;
    refused.Script(ScriptText({"* ICC Public Key: " + key, "* ICC Private Key " + key}));
    refused.scripted->respond = [](const std::string& c) { return c.rfind("FC0001", 0) == 0 ? "6A80" : "9000"; };
    EXPECT_TRUE(refused.java->JavaWriteCardRSAData());
    EXPECT_EQ(refused.java->ErrorMessage, "FC00010040 Sending csPrivateKey");

    Card offset;
    offset.Script(ScriptText({}));
    offset.scripted->Expect(
        "D038000007"
        "00000000000000"
        "00",
        "6A80");
    EXPECT_TRUE(offset.java->JavaWriteCardRSAData());
    EXPECT_EQ(offset.java->ErrorMessage, "D038000007 Sending csIntAuthDataOffset");

    Card bad;
    bad.Script(ScriptText({"* ICC Public Key: " + key, "* ICC Private Key " + key.substr(0, 60) + "XY"}));
    EXPECT_TRUE(bad.java->JavaWriteCardRSAData());
    EXPECT_EQ(bad.java->ErrorMessage,
              "FC00010040 Sending csPrivateKey\nline 3: the ICC private key from the 19th character on is not hex "
              "digit pairs");
    EXPECT_TRUE(bad.scripted->Sent().empty());  // nothing of a script whose keys cannot all go
}

TEST(CardDESDataRead, BothReadsMustAnswer9000) {
    Card card;
    card.scripted->Expect("F0B000002000", Bytes(32, "01") + "9000").Expect("F0B000002800", Bytes(40, "02") + "9000");
    EXPECT_FALSE(card.java->JavaReadCardDESData());
    Card refused;
    refused.scripted->Expect("F0B000002000", Bytes(32, "01") + "9000").Expect("F0B000002800", "6982");
    EXPECT_TRUE(refused.java->JavaReadCardDESData());
    EXPECT_EQ(refused.java->ErrorMessage, "F0B0000028 Reading DESData");
    Card tooShort;
    tooShort.scripted->Expect("F0B000002000", "0102039000");
    EXPECT_TRUE(tooShort.java->JavaReadCardDESData());
    EXPECT_EQ(tooShort.java->ErrorMessage.rfind("F0B0000020 Reading DESData", 0), 0u);
}

}  // namespace
