// The test file areas, the name with its test mode byte and the outcome
// templates: what a script turns into, and the exact commands that write it.
#include <gtest/gtest.h>

#include "CardFixture.h"
#include "cardlib/CMiscFx.h"
#include "simcard/CardCommandText.h"
#include "simcard/TestFileEncoder.h"

namespace {

using SimcardTest::Bytes;
using SimcardTest::Card;
using SimcardTest::Expect;
using SimcardTest::ScriptText;
using TavroServer::EncodeTestFile;
using TavroServer::TestFileEncoding;
using TavroServer::TextHolder;

TestFileEncoding Encode(const std::string& script, const std::string& name = "T1.txt") {
    TavroServer::clsInterpretationDefs defs(SimcardTest::DataDir());
    defs.ReadCommandDef(SimcardTest::CommandDefPath());
    return EncodeTestFile(TextHolder(script), name, [&defs](const std::string& cla, const std::string& ins) {
        return defs.IsCommandTypeInput(cla, ins);
    });
}

std::string Filler(std::size_t fromByte, const std::string& byte) { return Bytes(128 - fromByte, byte); }

// A SELECT of the Visa application answered 61 2A and then, through GET
// RESPONSE, C0 6F 28 ... 90 00 (40 bytes of FCI).
const std::string kFci = "C06F28" + Bytes(40, "11") + "9000";
const std::string kSelectScript =
    ScriptText({"* Test 1", Expect("00A4040007A0000000031010"), "612A", Expect("00C000002A"), kFci});

TEST(TestFileEncoding, SelectWithGetResponseGivesOneEntryAndTwoRecords) {
    const TestFileEncoding e = Encode(kSelectScript);
    ASSERT_FALSE(e.Failed()) << e.FailureText;
    EXPECT_EQ(e.csInputIndex, "0C00A4040007A00000000310100080");
    EXPECT_FALSE(e.bPSE);  // Lc 07, not the 0E of the payment system environment
    EXPECT_EQ(e.csInputResponseArea, e.csInputIndex + Filler(15, "07") + "02612A" + "2D" + kFci);
    EXPECT_EQ(e.csOutputResponseArea, Filler(0, "FF"));
}

TEST(TestFileEncoding, ThePSESelectSetsByte127) {
    const std::string pse = "00A404000E315041592E5359532E4444463031";
    const TestFileEncoding e = Encode(ScriptText({Expect(pse), "6A82"}));
    ASSERT_FALSE(e.Failed());
    EXPECT_TRUE(e.bPSE);
    EXPECT_EQ(e.csInputResponseArea.substr(0, 256), "13" + pse + "0080" + Bytes(128 - 22 - 1, "07") + "1F");
    // The digits at an odd position are no SELECT.
    const TestFileEncoding odd = Encode(ScriptText({Expect("00A4040002000A"
                                                           "404000E0"),
                                                    "9000"}));
    EXPECT_FALSE(odd.bPSE);
}

TEST(TestFileEncoding, OutputCommandAnsweredWrongLengthGivesOneEntry) {
    const std::string record = "C0701B" + Bytes(27, "22") + "9000";
    const TestFileEncoding e = Encode(ScriptText({Expect("00B2010C00"), "6C1D", Expect("00B2010C1D"), record}));
    ASSERT_FALSE(e.Failed());
    EXPECT_EQ(e.csOutputIndex, "00B2010C000080");
    EXPECT_EQ(e.csOutputResponseArea, e.csOutputIndex + Filler(7, "FF") + "026C1D" + "20" + record);
    EXPECT_EQ(e.csInputIndex, "");
    ASSERT_EQ(e.Entries.size(), 1u);
    EXPECT_EQ(e.Entries[0].nScriptLine, 2u);
}

TEST(TestFileEncoding, GetResponseKindFollowsTheOneBeforeIt) {
    // A GET RESPONSE with P3 00 asks for the card's data (output, with an
    // entry); the corrected one after it is output too; a fresh one with a
    // length fetches an input command's answer.
    const TestFileEncoding e =
        Encode(ScriptText({Expect("00C0000000"), "6C10", Expect("00C0000010"), Bytes(16) + "9000",
                           Expect("80A8000002830000"), "6110", Expect("00C0000010"), "C0" + Bytes(16) + "9000"}));
    ASSERT_FALSE(e.Failed());
    EXPECT_EQ(e.csOutputIndex, "00C00000000080");
    EXPECT_EQ(e.csOutputResponses,
              "026C10"
              "12" +
                  Bytes(16) + "9000");
    // The last GET RESPONSE follows one with P3 10, so it is input again.
    EXPECT_EQ(e.csInputResponses,
              "026110"
              "13C0" +
                  Bytes(16) + "9000");
}

TEST(TestFileEncoding, ResponseOf256BytesOrMoreHasLengthByte00) {
    const TestFileEncoding e =
        Encode(ScriptText({Expect("00B2010C00"), Bytes(298) + "9000", Expect("00B2020C00"), "9000"}));
    ASSERT_FALSE(e.Failed());
    EXPECT_EQ(e.csOutputIndex,
              "00B2010C000080"
              "00B2020C0001AD");  // 128 + 301
    EXPECT_EQ(e.csOutputResponses.substr(0, 2), "00");
    EXPECT_EQ(e.csOutputResponses.substr(2 * 301), "029000");
}

TEST(TestFileEncoding, LimitsFailInTheirOrderBeforeAnythingIsSent) {
    std::string manyOutputs, manyInputs;
    for (int i = 1; i <= 15; ++i) manyOutputs += Expect("00B2" + TavroServer::HexByte(i) + "0C00") + "\n9000\n";
    for (int i = 0; i < 8; ++i) manyInputs += Expect("00A4040007A00000000310" + TavroServer::HexByte(i)) + "\n9000\n";
    const std::string bigInput = Expect("80AE8000020000") + "\n" + Bytes(900) + "\n";
    const std::string bigOutput = Expect("00B2010C00") + "\n" + Bytes(1000) + "\n" + Bytes(1000) + "\n";

    struct Case {
        std::string body;
        const char* failure;
    } cases[] = {
        {manyOutputs, "Test File is too large\nToo many expected output commands"},
        {manyInputs + manyOutputs, "Test File is too large\nToo many expected input commands"},
        {manyOutputs + bigInput, "Test File is too large\nToo many expected output commands"},
        {bigInput + bigOutput, "Test File is too large\nResponse message data overflow (input commands)"},
        {bigOutput, "Test File is too large\nResponse message data overflow (output commands)"},
    };
    for (const Case& c : cases) {
        Card card;
        card.Script(ScriptText({c.body}));
        EXPECT_TRUE(card.java->JavaWriteTestFile());
        EXPECT_EQ(card.java->ErrorMessage, c.failure);
        EXPECT_TRUE(card.scripted->Sent().empty());
    }
    // Fourteen output commands fit.
    std::string fourteen;
    for (int i = 1; i <= 14; ++i) fourteen += Expect("00B2" + TavroServer::HexByte(i) + "0C00") + "\n9000\n";
    EXPECT_FALSE(Encode(ScriptText({fourteen})).Failed());
}

TEST(TestFileEncoding, MalformedLinesFailNamingTheLine) {
    constexpr std::size_t kHugeLine = 33000000;  // one line of a hostile script
    struct Case {
        std::string line;
        const char* failure;
    } cases[] = {
        {"9000 ZZ", "JavaWriteTestFile: line 3: response \"9000 ZZ\" is not hex digit pairs"},
        {"900", "JavaWriteTestFile: line 3: response \"900\" is not hex digit pairs"},
        // The line is quoted: a NUL cuts nothing off, no byte drives the terminal, a huge line is cut.
        {std::string("90\0\x1B[2J\xFF", 8),
         "JavaWriteTestFile: line 3: response \"90\\x00\\x1B[2J\\xFF\" is not hex digit pairs"},
        {std::string(kHugeLine, 'Z'),
         "JavaWriteTestFile: line 3: response \"ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ...\" "
         "(33000000 bytes) is not hex digit pairs"},
        {Expect("00A404"),
         "JavaWriteTestFile: line 3: expected command \"00A404\" is shorter than its header CLA INS P1 P2 P3"},
        {Expect("00A4040G07"), "JavaWriteTestFile: line 3: expected command \"00A4040G07\" is not hex digit pairs"},
        // An entry that no response of its area follows would point past the
        // end of the area.
        {"9000\n" + Expect("00B2020C00"),
         "JavaWriteTestFile: line 4: expected command \"00B2020C00\" has no response line"},
        {Expect("00A4040007A0000000031010") + "\n9000",
         "JavaWriteTestFile: line 2: expected command \"00B2010C00\" has no response line"},
    };
    for (const Case& c : cases) {
        Card card;
        card.Script(ScriptText({Expect("00B2010C00"), c.line}));
        EXPECT_TRUE(card.java->JavaWriteTestFile());
        EXPECT_EQ(card.java->ErrorMessage, c.failure);
        EXPECT_TRUE(card.scripted->Sent().empty());
    }
}

TEST(TestFileEncoding, AdjacentExpectedCommandsOfOneAreaShareItsNextResponse) {
    const std::string select = "00A4040007A0000000031010", selectLe = select + "00";
    struct Case {
        const char* name;
        std::string script;
        std::string inputIndex, outputIndex;
    } cases[] = {
        {"SELECT with and without Le", ScriptText({Expect(select), Expect(selectLe), "9000"}),
         "0C" + select +
             "0080"
             "0D" +
             selectLe + "0080",
         ""},
        {"an output answer in between",
         ScriptText({Expect(select), Expect("00B2010C00"), "9000", Expect(selectLe), "6A82"}),
         "0C" + select +
             "0080"
             "0D" +
             selectLe + "0080",
         "00B2010C000080"},
        {"an input answer in between",
         ScriptText({Expect("00B2010C00"), Expect(select), "9000", Expect("00B2020C00"), "6A83"}),
         "0C" + select + "0080",
         "00B2010C000080"
         "00B2020C000080"},
    };
    for (const Case& c : cases) {
        const TestFileEncoding e = Encode(c.script);
        ASSERT_FALSE(e.Failed()) << c.name << ": " << e.FailureText;
        EXPECT_EQ(e.csInputIndex, c.inputIndex) << c.name;
        EXPECT_EQ(e.csOutputIndex, c.outputIndex) << c.name;
    }
}

TEST(TestFileEncoding, TestFileNameOf63CharactersIsTakenAnd64Refused) {
    EXPECT_FALSE(Encode(kSelectScript, std::string(63, 'N')).Failed());
    Card card;
    card.Script(kSelectScript);
    card.java->csTestFile = std::string(64, 'N');
    EXPECT_TRUE(card.java->JavaWriteTestFile());
    EXPECT_EQ(card.java->ErrorMessage,
              std::string(64, 'N') + "\r\n\r\nTest File Name is too long\r\n\r\nPlease limit to 63 characters");
    EXPECT_TRUE(card.scripted->Sent().empty());
}

// ---- Offset records ---------------------------------------------------------

const std::string kGenAC1 = Expect(
    "80AE8000"
    "1D" +
    Bytes(29, "00"));
const std::string kGenAC2 = Expect(
    "80AE4000"
    "1F" +
    Bytes(31, "00"));
// Format 1: C0 80 12 CID ATC(2) AC(8) IAD(7) 90 00.
const std::string kGenACFormat1 =
    "C08012"
    "80"
    "0001" +
    Bytes(8, "AC") + Bytes(7, "1D") + "9000";
// Format 2: C0 77 1E 9F2701 80 9F3602 0001 9F2608 AC(8) 9F1007 IAD(7) 90 00.
const std::string kGenACFormat2 =
    "C0771E"
    "9F270180"
    "9F36020001"
    "9F2608" +
    Bytes(8, "AC") + "9F1007" + Bytes(7, "1D") + "9000";

TEST(TestFileOffsets, FirstGenerateACInFormat1) {
    const TestFileEncoding e = Encode(ScriptText({kGenAC1, "6114", Expect("00C0000014"), kGenACFormat1}));
    ASSERT_FALSE(e.Failed());
    // Template at T = 128 + 5 = 0x85: AC at T+5, CID at T+2.
    EXPECT_EQ(e.csGenACDataOffset,
              "0085"
              "008A"
              "0087"
              "0000"
              "0000"
              "01"
              "00"
              "0000"
              "0000");
}

TEST(TestFileOffsets, FirstGenerateACInFormat2FindsTheValuesByTag) {
    const TestFileEncoding e = Encode(ScriptText({kGenAC1, "6123", Expect("00C0000023"), kGenACFormat2}));
    ASSERT_FALSE(e.Failed());
    // 9F2608 at digit 24 gives T + 14; 9F2701 at digit 6 gives T + 5.
    EXPECT_EQ(e.csGenACDataOffset,
              "0085"
              "0093"
              "008A"
              "0000"
              "0000"
              "01"
              "00"
              "0000"
              "0000");
}

TEST(TestFileOffsets, LaterGenerateACAndTheStatusWordOfAnAnswerWithoutTemplate) {
    // The first GENERATE AC is refused (69 85), so the record after its first
    // answer (the SELECT's) is no template; the second is in format 2.
    const TestFileEncoding e = Encode(ScriptText({kGenAC1, "6985", Expect("00A4040007A0000000031010"), "9000", kGenAC2,
                                                  "6123", Expect("00C0000023"), kGenACFormat2}));
    ASSERT_FALSE(e.Failed());
    // Second GENERATE AC at 128 + 3 + 3 = 134: T = 139 = 0x8B, CID at T + 5.
    EXPECT_EQ(e.csGenACDataOffset,
              "0000"
              "0000"
              "0000"
              "008B"
              "0090"
              "00"
              "01"
              "6985"
              "0000");

    const TestFileEncoding later1 = Encode(ScriptText(
        {kGenAC1, "6114", Expect("00C0000014"), kGenACFormat1, kGenAC2, "6114", Expect("00C0000014"), kGenACFormat1}));
    // Second at 128 + 3 + 24 = 155: T = 160 = 0xA0.
    EXPECT_EQ(later1.csGenACDataOffset,
              "0085"
              "008A"
              "0087"
              "00A0"
              "00A2"
              "01"
              "01"
              "0000"
              "0000");

    const TestFileEncoding refused = Encode(ScriptText({kGenAC1, "6114", Expect("00C0000014"), kGenACFormat1, kGenAC2,
                                                        "6A81", Expect("00A4040007A0000000031010"), "9000"}));
    EXPECT_EQ(refused.csGenACDataOffset.substr(28), "6A81");
}

TEST(TestFileOffsets, InternalAuthenticateInEitherFormat) {
    const std::string intAuth = Expect(
        "0088000004"
        "01020304");
    const std::string format1 = "C08080" + Bytes(128) + "9000";
    const TestFileEncoding e1 = Encode(ScriptText({intAuth, "6183", Expect("00C0000083"), format1}));
    EXPECT_EQ(e1.csIntAuthDataOffset,
              "0085"
              "0087"
              "01"
              "0000");

    // C0 79 counts as format 1 for an Internal Authenticate.
    const TestFileEncoding e79 = Encode(ScriptText({intAuth, "6105", Expect("00C0000005"),
                                                    "C079020102"
                                                    "9000"}));
    EXPECT_EQ(e79.csIntAuthDataOffset,
              "0085"
              "0087"
              "01"
              "0000");

    // Format 2 with the signed data under 9F4B at digit 8: T + 6.
    const std::string format2 =
        "C0778186"
        "9F4B8180" +
        Bytes(128) + "9000";
    const TestFileEncoding e2 = Encode(ScriptText({intAuth, "6189", Expect("00C0000089"), format2}));
    EXPECT_EQ(e2.csIntAuthDataOffset,
              "0085"
              "008B"
              "01"
              "0000");

    // Too short for the signature search: no offset of the data.
    const TestFileEncoding e2short = Encode(ScriptText({intAuth, "6107", Expect("00C0000007"),
                                                        "C077049F4B0100"
                                                        "9000"}));
    EXPECT_EQ(e2short.csIntAuthDataOffset,
              "0085"
              "0000"
              "01"
              "0000");

    const TestFileEncoding refused = Encode(ScriptText({intAuth, "6985", Expect("00A4040007A0000000031010"), "9000"}));
    EXPECT_EQ(refused.csIntAuthDataOffset,
              "0000"
              "0000"
              "00"
              "6985");
}

// ---- Block writes ---------------------------------------------------------------

TEST(TestFileWrite, SmallAreasGoAsOneFinalBlockEach) {
    Card card;
    card.Script(kSelectScript);
    const TestFileEncoding e = Encode(kSelectScript, card.java->csTestFile);
    card.scripted->Expect("D0320000B1" + e.csInputResponseArea + "00", "9000")
        .Expect("D034000080" + Filler(0, "FF") + "00", "9000");
    EXPECT_FALSE(card.java->JavaWriteTestFile()) << card.java->ErrorMessage;
    EXPECT_TRUE(card.scripted->Unexpected().empty());
    EXPECT_TRUE(card.scripted->Outstanding().empty());
}

TEST(TestFileWrite, AreasOf384BytesAreTwoBlocksAndTheOutputAreaStillGetsItsFinalCommand) {
    // One input and one output command, each answered with 255 bytes: a
    // 256-byte record after the 128-byte index.
    const std::string script = ScriptText(
        {Expect("00A4040007A0000000031010"), Bytes(253) + "9000", Expect("00B2010C00"), Bytes(253) + "9000"});
    const TestFileEncoding e = Encode(script);
    ASSERT_EQ(e.csInputResponseArea.size(), 2u * 384);
    ASSERT_EQ(e.csOutputResponseArea.size(), 2u * 384);
    Card card;
    card.Script(script);
    card.scripted->Expect("D0320000C0" + e.csInputResponseArea.substr(0, 384) + "00", "9000")
        .Expect("D0320001C0" + e.csInputResponseArea.substr(384) + "00", "9000")
        .Expect("D0340000C0" + e.csOutputResponseArea.substr(0, 384) + "00", "9000")
        .Expect("D0340001C0" + e.csOutputResponseArea.substr(384) + "00", "9000")
        .Expect("D03400020000", "9000");
    EXPECT_FALSE(card.java->JavaWriteTestFile()) << card.java->ErrorMessage;
    EXPECT_TRUE(card.scripted->Unexpected().empty());
    EXPECT_TRUE(card.scripted->Outstanding().empty());
}

TEST(TestFileWrite, EachEditionAndGenerationHasItsAreaCommands) {
    struct Case {
        bool vetra, newCard;
        const char *input, *output;
    } cases[] = {{false, true, "D032", "D034"}, {true, true, "D052", "D054"}, {false, false, "D062", "D064"}};
    for (const Case& c : cases) {
        Card card(TavroTest::ScriptedCard::kT1, c.vetra);
        card.java->bNewJavaCard = c.newCard;
        card.Script(kSelectScript);
        card.scripted->AnswerOthersWith("9000");
        EXPECT_FALSE(card.java->JavaWriteTestFile());
        ASSERT_EQ(card.scripted->Sent().size(), 2u);
        EXPECT_EQ(card.scripted->Sent()[0].substr(0, 10), std::string(c.input) + "0000B1");
        EXPECT_EQ(card.scripted->Sent()[1].substr(0, 10), std::string(c.output) + "000080");
    }
}

TEST(TestFileWrite, ARefusedBlockFailsWithItsBlockText) {
    const std::string script = ScriptText(
        {Expect("00A4040007A0000000031010"), Bytes(253) + "9000", Expect("00B2010C00"), Bytes(253) + "9000"});
    struct Case {
        int refused;  // index of the refused command
        const char* failure;
    } cases[] = {{1, "D0320001C0 Sending csInputResponseArea block 01"},
                 {2, "D0340000C0 Sending csOutputResponseArea block 00"},
                 {4, "D034000200 Sending csOutputResponseArea final block 02"}};
    for (const Case& c : cases) {
        Card card;
        card.Script(script);
        int n = 0;
        card.scripted->respond = [&](const std::string&) { return n++ == c.refused ? "6A80" : "9000"; };
        EXPECT_TRUE(card.java->JavaWriteTestFile());
        EXPECT_EQ(card.java->ErrorMessage, c.failure);
        EXPECT_EQ(card.scripted->Sent().size(), static_cast<std::size_t>(c.refused + 1));
    }
    // Refusal by status word: the scripted card answers what it is told.
    Card card;
    card.Script(kSelectScript);
    card.scripted->AnswerOthersWith("6A80");
    EXPECT_TRUE(card.java->JavaWriteTestFile());
    EXPECT_EQ(card.java->ErrorMessage, "D0320000B1 Sending csInputResponseArea final block 00");
    EXPECT_EQ(card.scripted->Sent().size(), 1u);
}

}  // namespace
