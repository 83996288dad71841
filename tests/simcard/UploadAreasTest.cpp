// The rest of what an upload reads back, against a scripted card: the test
// file name with its test mode, the two test file areas with their block
// counts, and the outcome templates.
#include <gtest/gtest.h>

#include "CardFixture.h"
#include "cardlib/CMiscFx.h"
#include "simcard/CardCommandText.h"

namespace {

using Norvane::MiscFxClasses::CMiscFx;
using SimcardTest::Bytes;
using SimcardTest::Card;
using TavroServer::HexByte;

// A 64-byte name field: the name, 00 up to byte 62, the T=0 mark or 00, the mode code.
std::string NameReply(const std::string& name, unsigned modeCode, bool t0Mark = false) {
    std::string hex = CMiscFx::ConvertAscStrToHexStr(name);
    hex += Bytes(62 - name.size(), "00");
    return hex + (t0Mark ? "99" : "00") + HexByte(modeCode) + "9000";
}

struct NameCase {
    const char* label;
    std::string reply;
    bool newLogging;
    std::string name;
    bool bAppletT0, bCDDACard, bCDDASwitch, bLogISC, bLogNo2ShortCDDACalc;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class TestFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(TestFileName, NameAndModeFlags) {
    const NameCase& c = GetParam();
    Card card;
    card.java->bNewLogging = c.newLogging;
    card.scripted->Expect("D040000040", c.reply);
    ASSERT_FALSE(card.java->JavaReadTestFileName()) << card.java->ErrorMessage;
    EXPECT_EQ(card.java->csTestFile, c.name);
    const auto f = card.java->ReadFlags();
    EXPECT_EQ(f.bAppletT0, c.bAppletT0);
    EXPECT_EQ(f.bCDDACard, c.bCDDACard);
    EXPECT_EQ(f.bCDDASwitch, c.bCDDASwitch);
    EXPECT_EQ(f.bLogISC, c.bLogISC);
    EXPECT_EQ(f.bLogNo2ShortCDDACalc, c.bLogNo2ShortCDDACalc);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, TestFileName,
    ::testing::Values(
        NameCase{"no_name",
                 Bytes(63, "00") + "0B"
                                   "9000",
                 false, " ", false, false, false, false, false},
        NameCase{"upper_case_extension", NameReply("TEST1.TXT", 0), false, "TEST1.TXT", false, false, false, false,
                 false},
        NameCase{"path_and_mixed_case", NameReply("C:\\Scripts\\Visa T1.Txt", 0), false, "C:\\Scripts\\Visa T1.Txt",
                 false, false, false, false, false},
        NameCase{"without_extension", NameReply("VISA-T1", 0), false, "VISA-T1", false, false, false, false, false},
        NameCase{"without_extension_t0", NameReply("VISA-T1", 0, true), false, "VISA-T1", true, false, false, false,
                 false},
        NameCase{"code5", NameReply("T.txt", 5), false, "T.txt", false, true, false, false, false},
        NameCase{"code8", NameReply("T.txt", 8), false, "T.txt", false, false, false, false, true},
        NameCase{"code9", NameReply("T.txt", 9), false, "T.txt", false, true, false, false, false},
        NameCase{"code10", NameReply("T.txt", 10), false, "T.txt", false, true, false, false, false},
        NameCase{"code11", NameReply("T.txt", 11), false, "T.txt", false, true, false, true, false},
        NameCase{"code11_t0", NameReply("T.txt", 11, true), false, "T.txt", true, true, false, true, false},
        NameCase{"code6", NameReply("T.txt", 6), false, "T.txt", false, false, false, false, false},
        // The newer layout holds the CDDA flag back while the record is walked.
        NameCase{"code9_newer_layout", NameReply("T.txt", 9), true, "T.txt", false, false, true, false, false},
        NameCase{"code11_newer_layout", NameReply("T.txt", 11), true, "T.txt", false, false, true, true, false},
        // A 63-character name has its last character where the T=0 mark goes.
        NameCase{"63_characters",
                 CMiscFx::ConvertAscStrToHexStr(std::string(63, 'N')) + "00"
                                                                        "9000",
                 false, std::string(63, 'N'), false, false, false, false, false}));

TEST(TestFileNameRead, ARefusedReadFailsWithoutATextOfItsOwn) {
    Card card;
    card.scripted->Expect("D040000040", "6A82");
    EXPECT_TRUE(card.java->JavaReadTestFileName());
    EXPECT_EQ(card.java->ErrorMessage, "");
}

TEST(TestFileNameRead, AReplyTooShortForTheModeBytesFailsNamingTheCommand) {
    Card card;
    card.scripted->Expect("D040000040",
                          "41"
                          "9000");  // one byte counts as no data
    EXPECT_TRUE(card.java->JavaReadTestFileName());
    EXPECT_EQ(card.java->ErrorMessage.rfind("D040000040 ", 0), 0u) << card.java->ErrorMessage;
}

// ---- Test file areas ------------------------------------------------------------

// Block 0 of an area: the index entries, then filler to 128 bytes.
std::string IndexBlock(const std::string& entries, const std::string& filler) {
    return entries + Bytes(128 - entries.size() / 2, filler);
}
// A block of response records, padded with 00.
std::string Block(const std::string& records) { return records + Bytes(128 - records.size() / 2, "00"); }

TEST(TestFileData, AnEmptyInputIndexReadsBlock0AloneAndLeavesTheListEmpty) {
    Card card;
    card.scripted->Expect("D020000080", IndexBlock("", "07") + "9000");
    card.scripted->Expect("D030000080", IndexBlock("", "FF") + "9000");
    ASSERT_FALSE(card.java->JavaReadTestFileData()) << card.java->ErrorMessage;
    EXPECT_TRUE(card.scripted->Outstanding().empty());
    EXPECT_TRUE(card.scripted->Unexpected().empty());
    EXPECT_TRUE(card.java->InputEntries().empty());
    EXPECT_TRUE(card.java->OutputEntries().empty());
    EXPECT_FALSE(card.java->ReadFlags().bPSEConfigured);
}

// The last entry's first response offset O gives (O - 128) div 128 + 3 blocks
// after block 0.
struct AreaCase {
    unsigned lastOffset;
    unsigned moreBlocks;
};

class AreaBlocks : public ::testing::TestWithParam<AreaCase> {};

TEST_P(AreaBlocks, TheLastOffsetGivesTheBlocksRead) {
    const AreaCase& c = GetParam();
    Card card;
    const std::string pse = "00A404000E315041592E5359532E4444463031";
    // Two input entries: the PSE SELECT answered at 0080, a READ RECORD-like
    // command answered at the last offset.
    const std::string entries = "13" + pse + "0080" +
                                "05"
                                "00B2010C00" +
                                TavroServer::HexWord(c.lastOffset);
    std::string area = IndexBlock(entries, "07");
    area[254] = '1';
    area[255] = 'F';  // byte 127: the PSE is configured
    std::string records =
        "02"
        "6A82";
    records += Bytes(c.lastOffset - 128 - 3, "00") +
               "03"
               "9F1001";
    records += Bytes(128 * c.moreBlocks - records.size() / 2, "00");
    card.scripted->Expect("D020000080", area + "9000");
    for (unsigned b = 1; b <= c.moreBlocks; ++b)
        card.scripted->Expect("D02000" + HexByte(b) + "80", records.substr(256 * (b - 1), 256) + "9000");
    // An output area with one entry at 0080.
    card.scripted->Expect("D030000080", IndexBlock("00B2011C000080", "FF") + "9000");
    card.scripted->Expect("D030000180", Block("02"
                                              "6A83") +
                                            "9000");
    card.scripted->Expect("D030000280", Block("") + "9000");
    card.scripted->Expect("D030000380", Block("") + "9000");
    ASSERT_FALSE(card.java->JavaReadTestFileData()) << card.java->ErrorMessage;
    EXPECT_TRUE(card.scripted->Outstanding().empty());
    EXPECT_TRUE(card.scripted->Unexpected().empty()) << card.scripted->Unexpected().front();

    ASSERT_EQ(card.java->InputEntries().size(), 2u);
    EXPECT_EQ(card.java->InputEntries()[0].Command, pse);
    EXPECT_EQ(card.java->InputEntries()[0].FirstResponse, "6A82");
    EXPECT_EQ(card.java->InputEntries()[1].Command, "00B2010C00");
    EXPECT_EQ(card.java->InputEntries()[1].FirstResponse, "9F1001");
    ASSERT_EQ(card.java->OutputEntries().size(), 1u);
    EXPECT_EQ(card.java->OutputEntries()[0].Command, "00B2011C00");
    EXPECT_EQ(card.java->OutputEntries()[0].FirstResponse, "6A83");
    EXPECT_TRUE(card.java->ReadFlags().bPSEConfigured);
    EXPECT_EQ(card.java->InputAreaRead().size(), 256u * (1 + c.moreBlocks));
    EXPECT_EQ(card.java->OutputAreaRead().size(), 256u * 4);
}

INSTANTIATE_TEST_SUITE_P(Offsets, AreaBlocks,
                         ::testing::Values(AreaCase{0x0083, 3}, AreaCase{0x00FF, 3}, AreaCase{0x0100, 4},
                                           AreaCase{0x0183, 5}));

TEST(TestFileData, FailureTextsNameTheBlock) {
    {
        Card card;
        card.scripted->Expect("D020000080", "6A82");
        EXPECT_TRUE(card.java->JavaReadTestFileData());
        EXPECT_EQ(card.java->ErrorMessage, "D020000080 Reading input Test File data 1");
    }
    {
        Card card;
        card.scripted->Expect("D020000080", IndexBlock("05"
                                                       "00B2010C00"
                                                       "0080",
                                                       "07") +
                                                "9000");
        card.scripted->Expect("D020000180", Block("03"
                                                  "9F1001") +
                                                "9000");
        card.scripted->Expect("D020000280", "6B00");
        EXPECT_TRUE(card.java->JavaReadTestFileData());
        EXPECT_EQ(card.java->ErrorMessage, "D020000280 Reading input Test File data 1 offset 02");
    }
    {
        Card card;
        card.scripted->Expect("D020000080", IndexBlock("", "07") + "9000");
        card.scripted->Expect("D030000080", IndexBlock("00B2011C000080", "FF") + "9000");
        card.scripted->Expect("D030000180", "6B00");
        EXPECT_TRUE(card.java->JavaReadTestFileData());
        EXPECT_EQ(card.java->ErrorMessage, "D030000180 Reading output Test File data 1 offset 01");
    }
}

TEST(TestFileData, AnAreaShorterThanItsIndexSaysFailsThroughTheGuard) {
    Card card;
    card.scripted->Expect("D020000080", IndexBlock("05"
                                                   "00B2010C00"
                                                   "0080",
                                                   "07") +
                                            "9000");
    for (unsigned b = 1; b <= 3; ++b) card.scripted->Expect("D02000" + HexByte(b) + "80", "9000");  // no data
    EXPECT_TRUE(card.java->JavaReadTestFileData());
    EXPECT_EQ(card.java->ErrorMessage.rfind("JavaReadTestFileData: ", 0), 0u) << card.java->ErrorMessage;
}

TEST(TestFileData, AnOffsetBeyondWhatBlockFFHoldsFailsBeforeReadingOn) {
    Card card;
    card.scripted->Expect("D020000080", IndexBlock("05"
                                                   "00B2010C00"
                                                   "FFFF",
                                                   "07") +
                                            "9000");
    EXPECT_TRUE(card.java->JavaReadTestFileData());
    EXPECT_EQ(card.scripted->Sent().size(), 1u);
    EXPECT_EQ(card.java->ErrorMessage.rfind("JavaReadTestFileData: the input area up to offset FFFF", 0), 0u)
        << card.java->ErrorMessage;
}

TEST(TestFileData, AnIndexThatIsNotThereFailsThroughTheGuard) {
    Card card;
    card.scripted->Expect("D020000080",
                          "0707"
                          "9000");  // two bytes: no data
    EXPECT_TRUE(card.java->JavaReadTestFileData());
    EXPECT_EQ(card.java->ErrorMessage.rfind("JavaReadTestFileData: ", 0), 0u) << card.java->ErrorMessage;
}

// ---- Outcome templates ------------------------------------------------------------

std::string Half(const std::string& text) {
    std::string hex = CMiscFx::ConvertAscStrToHexStr(text) + "00";
    while (hex.size() < 238) hex += "FF";
    return hex + "00";
}

TEST(TestOutcome, TheTwoTemplateTextsEndAtTheir00Byte) {
    Card card;
    card.scripted->Expect("D0420000F0", Half("* TVR TEMPLATE - BIT 1/8=0;") + Half("") + "9000");
    ASSERT_FALSE(card.java->JavaReadTestOutcome()) << card.java->ErrorMessage;
    EXPECT_EQ(card.java->m_Outcome.Text(), "* TVR TEMPLATE - BIT 1/8=0;\n\n");
    EXPECT_EQ(card.defs.EMVFields.TVRTemplate, "* TVR TEMPLATE - BIT 1/8=0;");
    EXPECT_EQ(card.defs.EMVFields.TSITemplate, "");
}

TEST(TestOutcome, ARefusedReadGivesNONEForBothAndFails) {
    Card card;
    card.defs.EMVFields.TVRTemplate = "* TVR TEMPLATE of an earlier log";
    card.scripted->Expect("D0420000F0", "6A82");
    EXPECT_TRUE(card.java->JavaReadTestOutcome());
    EXPECT_EQ(card.java->m_Outcome.Text(), "NONE\nNONE\n");
    EXPECT_EQ(card.defs.EMVFields.TVRTemplate, "NONE");
    EXPECT_EQ(card.defs.EMVFields.TSITemplate, "NONE");
}

TEST(TestOutcome, AShortReplyFailsNamingTheCommandAndGivesNONE) {
    Card card;
    card.scripted->Expect("D0420000F0", Half("* TSI TEMPLATE") + "9000");  // 120 bytes, not 240
    EXPECT_TRUE(card.java->JavaReadTestOutcome());
    EXPECT_EQ(card.java->ErrorMessage.rfind("D0420000F0 ", 0), 0u) << card.java->ErrorMessage;
    EXPECT_EQ(card.java->m_Outcome.Text(), "NONE\nNONE\n");
}

}  // namespace
