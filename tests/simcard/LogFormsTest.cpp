// The log's text forms: byte lines, the log around its command blocks, and the
// response part each kind of answer gets, from small scripts and card records.
#include <gtest/gtest.h>

#include <string>

#include "LogTestSupport.h"

namespace {

using LogTest::Expect;
using LogTest::LogRun;
using LogTest::Record;
using LogTest::Script;

const std::string kNotSupported = " ** ERROR ** TERMINAL COMMAND DATA RECEIVED NOT SUPPORTED BY THIS TEST SCRIPT\n";

std::string Sw(const LogRun& run, const std::string& sw) {
    return "\n* Response Data Interpretation : -\n* SW1-SW2 " + sw + " " + run.defs->GetSW1SW2(sw);
}

TEST(LogByteLine, PairsWithABlankSixteenBytesALineFurtherLinesIndented) {
    struct Case {
        std::string hex;
        std::string line;
    };
    const Case cases[] = {
        {"", "\n"},
        {"A", "\n"},
        {"00A4", "00 A4 \n"},
        {"00A40", "00 A4 \n"},
        {"000102030405060708090A0B0C0D0E0F", "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n"},
        {"000102030405060708090A0B0C0D0E0F10111213",
         "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n    10 11 12 13 \n"},
        {std::string(66, '1'),
         "11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 \n"
         "    11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 \n"
         "    11 \n"},
    };
    for (const Case& c : cases) {
        LogRun run(Script({}), "");
        run.card->AddBytesToLog(c.hex);
        EXPECT_EQ(run.card->LogText().Text(), c.line) << c.hex;
    }
}

TEST(LogWhole, ARecordWithoutCommandsIsTheHeadTheSummaryTheAnswerToResetAndTheEnd) {
    for (const std::string& record : {std::string(), std::string("\n"), std::string("* a note\n\n")}) {
        LogRun run(Script({}), record, LogTest::kT1, {0x3B, 0x02, 0x14, 0x50});
        run.Run();
        ASSERT_FALSE(run.failed) << run.card->ErrorMessage;
        EXPECT_EQ(run.log,
                  "* App Log File \n"
                  "\nTerminal Test Script Name is T1.txt\n"
                  "\nKestrix Card Version Number is 07.05\n"
                  "\nTVR Analysis : UNDEFINED\nTSI Analysis : UNDEFINED"
                  "\n\nKestrix Card Answer To Reset is 3B021450\n\n"
                  "\n*** End of Terminal Test Log File ***\n");
    }
}

TEST(LogWhole, GenerateACAndGPOSummariesStandBeforeTheBlocksInOrderWithTheirIssuanceNames) {
    LogRun run(Script({Expect("80A8000002830000"), "9000", Expect("80AE8000020000"), "6985"}),
               Record({"80A8000002830000", "80AE8000020000", "80AE4000020000"}));
    run.Run();
    ASSERT_FALSE(run.failed) << run.card->ErrorMessage;
    const std::size_t first = run.log.find("# 1st Generate AC\n# The terminal requested an ARQC");
    const std::size_t second = run.log.find("# 2nd Generate AC\n# The terminal requested a TC");
    const std::size_t pdol = run.log.find("* The PDOL Data Elements are not interpretable");
    const std::size_t atr = run.log.find("Kestrix Card Answer To Reset is");
    ASSERT_NE(first, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_LT(second, pdol);
    EXPECT_LT(pdol, atr);
    ASSERT_EQ(run.blocks.size(), 3u);
    EXPECT_EQ(run.blocks[1].substr(0, run.blocks[1].find('\n')), "* GENERATE AC - First issuance");
    EXPECT_EQ(run.blocks[2].substr(0, run.blocks[2].find('\n')), "* GENERATE AC - Second issuance");
}

TEST(LogForms, CommandsTheTestFileDoesNotHold) {
    LogRun run(Script({Expect("00A4040007A0000000031010"), "9000"}),
               Record({"00A4040007A0000000041010", "0020008008241234FFFFFFFFFF", "00B2010C00"}));
    run.Run();
    ASSERT_EQ(run.blocks.size(), 3u);
    EXPECT_EQ(run.blocks[0],
              "* SELECT Definition File\nT - 00 A4 04 00 07 A0 00 00 00 04 10 10 \n\nC - 6A 82" + kNotSupported + "\n");
    EXPECT_EQ(run.blocks[1].substr(run.blocks[1].find("\n\nC - ") + 2), "C - 6D 00" + kNotSupported + "\n");
    EXPECT_EQ(run.blocks[2].substr(run.blocks[2].find("\n\nC - ") + 2), "C - 6D 00" + kNotSupported + "\n");
}

TEST(LogForms, InputAnswersSecondResponseAndStatusWord) {
    LogRun run(Script({Expect("00A4040007A0000000031010"), "6108", Expect("00C0000008"), "C06F058401A1A5009000",
                       Expect("0020008008241234FFFFFFFFFF"), "9000"}),
               Record({"00A4040007A0000000031010", "0020008008241234FFFFFFFFFF"}));
    run.Run();
    ASSERT_FALSE(run.failed) << run.card->ErrorMessage;
    ASSERT_EQ(run.blocks.size(), 2u);
    // 61xx: the second response is shown and interpreted.
    EXPECT_NE(run.blocks[0].find("\n\nC - C0 6F 05 84 01 A1 A5 00 90 00 \n" + Sw(run, "9000") + "\n* Tag 6F"),
              std::string::npos)
        << run.blocks[0];
    EXPECT_EQ(run.blocks[1].substr(run.blocks[1].find("\n\nC - ") + 2), "C - 90 00 \n" + Sw(run, "9000") + "\n\n");
}

TEST(LogForms, TheSecondGPOGetsTheSecondEntryAndTheNinthByteChoosesBetweenTwo) {
    {
        LogRun run(Script({Expect("80A8000002830000"), "6103", Expect("00C0000003"), "C0010A9000",
                           Expect("80A8000002830000"), "6103", Expect("00C0000003"), "C0020B9000"}),
                   Record({"80A8000002830000", "80A8000002830000", "80A8000002830000"}));
        run.Run();
        ASSERT_EQ(run.blocks.size(), 3u);
        EXPECT_NE(run.blocks[0].find("C - C0 01 0A 90 00"), std::string::npos);
        EXPECT_NE(run.blocks[1].find("C - C0 02 0B 90 00"), std::string::npos);
        EXPECT_NE(run.blocks[2].find("C - 6D 00" + kNotSupported), std::string::npos) << run.blocks[2];
    }
    // A GPO of more than 8 bytes with the high bit of its ninth byte clear
    // passes over the first matching entry of more than 5 bytes.
    const std::string entry = "80A80000088306";
    for (const auto& [ninth, expected] : {std::pair<std::string, std::string>{"01", "C0 02 0B"}, {"81", "C0 01 0A"}}) {
        LogRun run(Script({Expect(entry), "6103", Expect("00C0000003"), "C0010A9000", Expect(entry), "6103",
                           Expect("00C0000003"), "C0020B9000"}),
                   Record({entry + "08" + ninth + "26000000"}));
        run.Run();
        ASSERT_EQ(run.blocks.size(), 1u);
        EXPECT_NE(run.blocks[0].find("C - " + expected + " 90 00"), std::string::npos) << ninth << run.blocks[0];
    }
}

TEST(LogForms, AWrongPinUsesUpItsVerifyEntry) {
    const std::string verify = "0020008008241234FFFFFFFFFF";
    LogRun run(Script({Expect(verify), "63C2", Expect(verify), "9000"}), Record({verify, verify}));
    run.Run();
    ASSERT_EQ(run.blocks.size(), 2u);
    EXPECT_EQ(run.blocks[0].substr(run.blocks[0].find("\n\nC - ") + 2), "C - 63 C2 \n" + Sw(run, "63C2") + "\n\n");
    EXPECT_EQ(run.blocks[1].substr(run.blocks[1].find("\n\nC - ") + 2), "C - 90 00 \n" + Sw(run, "9000") + "\n\n");
}

// A READ RECORD sent with Le 00 and answered 6C 1C.
const std::string kRecord = "C0701C5A0A6799990000000000011F5F24032912315F280208269F0702FF009000";
std::string RecordScript() { return Script({Expect("00B2010C00"), "6C1C", Expect("00B2010C1C"), kRecord}); }

TEST(LogForms, ABareAnswerThenItsRepeatCarriesTheInterpretation) {
    LogRun run(RecordScript(), Record({"00B2010C00", "00B2010C1C"}), LogTest::kT0);
    run.Run();
    ASSERT_EQ(run.blocks.size(), 2u);
    EXPECT_EQ(run.blocks[0], "* READ RECORD SFI 1 Record 1\nT - 00 B2 01 0C 00 \n\nC - 6C 1C \n\n");
    EXPECT_NE(run.blocks[1].find("\n\nC - C0 70 1C 5A 0A"), std::string::npos) << run.blocks[1];
    EXPECT_NE(run.blocks[1].find(Sw(run, "9000") + "\n* Tag 70"), std::string::npos);
}

TEST(LogForms, AFullAnswerAtOnceByProtocolAnswerToResetAndApplet) {
    struct Case {
        const char* what;
        uint32_t protocol;
        std::vector<uint8_t> atr;
        bool appletT0;
        bool full;
    };
    const Case cases[] = {
        {"T=1", LogTest::kT1, {0x3B, 0x02, 0x14, 0x50}, false, true},
        {"T=0", LogTest::kT0, {0x3B, 0x02, 0x14, 0x50}, false, false},
        {"T=0, second byte 09", LogTest::kT0, {0x3B, 0x09, 0x14, 0x50}, false, true},
        {"T=0, bytes 5 and 6 81 82", LogTest::kT0, {0x3B, 0x02, 0x14, 0x50, 0x81, 0x82}, false, true},
        {"T=0, 3B E6", LogTest::kT0, {0x3B, 0xE6, 0x00}, false, true},
        {"T=0, 3B 66", LogTest::kT0, {0x3B, 0x66, 0x00}, false, true},
        {"T=1, applet under T=0", LogTest::kT1, {0x3B, 0x09}, true, false},
    };
    for (const Case& c : cases) {
        // The next command is not a repeat, so a partial answer is shown as a status word to follow up.
        LogRun run(RecordScript(), Record({"00B2010C00", "0084000008"}), c.protocol, c.atr);
        run.recorded.bAppletT0 = c.appletT0;
        run.Run();
        ASSERT_EQ(run.blocks.size(), 2u) << c.what;
        const std::string part = run.blocks[0].substr(run.blocks[0].find("\n\nC - ") + 2);
        if (c.full) EXPECT_EQ(part.rfind("C - C0 70 1C 5A 0A", 0), 0u) << c.what << "\n" << part;
        else EXPECT_EQ(part.rfind("C - 6C 1C \n", 0), 0u) << c.what << "\n" << part;
    }
}

TEST(LogForms, WithThePSEInTheTestFileTheOutputSearchStartsAtTheSecondEntry) {
    const std::string pse = "00A404000E315041592E5359532E4444463031";
    const std::string script =
        Script({Expect(pse), "6A82", Expect("00B2010C00"), "6C03", Expect("00B2010C03"), "C0AA01019000",
                Expect("00B2010C00"), "6C03", Expect("00B2010C03"), "C0BB02029000"});
    // Before the PSE is answered the second entry answers (T=1: full, so it
    // is used up), then the circle reaches the first.
    {
        LogRun run(script, Record({"00B2010C00", "00B2010C00", "00B2010C00"}));
        run.Run();
        ASSERT_EQ(run.blocks.size(), 3u);
        EXPECT_NE(run.blocks[0].find("C - C0 BB 02 02 90 00"), std::string::npos) << run.blocks[0];
        EXPECT_NE(run.blocks[1].find("C - C0 AA 01 01 90 00"), std::string::npos) << run.blocks[1];
        EXPECT_NE(run.blocks[2].find("C - 6D 00" + kNotSupported), std::string::npos) << run.blocks[2];
    }
    // Once the PSE SELECT is answered the search starts at the first entry.
    {
        LogRun run(script, Record({pse, "00B2010C00"}));
        run.Run();
        ASSERT_EQ(run.blocks.size(), 2u);
        EXPECT_NE(run.blocks[0].find("C - 6A 82 \n" + Sw(run, "6A82")), std::string::npos) << run.blocks[0];
        EXPECT_NE(run.blocks[1].find("C - C0 AA 01 01 90 00"), std::string::npos) << run.blocks[1];
    }
    // A list of one entry is searched from that entry.
    {
        LogRun run(Script({Expect(pse), "9000", Expect("00B2010C00"), "6C03", Expect("00B2010C03"), "C0AA01019000"}),
                   Record({"00B2010C00"}));
        run.Run();
        ASSERT_EQ(run.blocks.size(), 1u);
        EXPECT_NE(run.blocks[0].find("C - C0 AA 01 01 90 00"), std::string::npos) << run.blocks[0];
    }
}

TEST(LogForms, AGenerateACOrInternalAuthenticateWithOtherDataTakesAnEntryOfItsInstruction) {
    const std::string script = Script({Expect("80AE8000020000"), "9000", Expect("0088000004AABBCCDD"), "6985",
                                       Expect("00A4040007A0000000031010"), "9000"});
    LogRun run(script, Record({"80AE8000021111", "0088000004EEEEEEEE"}));
    run.Run();
    ASSERT_EQ(run.blocks.size(), 2u);
    EXPECT_NE(run.blocks[0].find("C - 90 00 \n"), std::string::npos) << run.blocks[0];
    EXPECT_NE(run.blocks[1].find("C - 69 85 \n"), std::string::npos) << run.blocks[1];
    // The second pass leaves out the last entry.
    LogRun last(Script({Expect("00A4040007A0000000031010"), "9000", Expect("80AE8000020000"), "9000"}),
                Record({"80AE8000021111"}));
    last.Run();
    ASSERT_EQ(last.blocks.size(), 1u);
    EXPECT_NE(last.blocks[0].find("C - 6D 00" + kNotSupported), std::string::npos) << last.blocks[0];
}

TEST(LogForms, LoggedGenerateACResponsesOfTheNewerLayout) {
    const std::string script = Script({Expect("80AE8000020000"), "6105", Expect("00C0000005"), "C0AABBCC9000"});
    const std::string gac = "80AE8000020000";
    LogRun run(script, Record({gac, gac, gac, gac}));
    run.recorded.bNewLogging = true;
    run.recorded.GACResponses = {"C0770A9F2701809F3602000ACCCC", "6985", "C077039F2701009000", "C0779000"};
    run.Run();
    ASSERT_FALSE(run.failed) << run.card->ErrorMessage;
    ASSERT_EQ(run.blocks.size(), 4u);
    // CC CC at the end stands for 90 00.
    EXPECT_NE(run.blocks[0].find("C - C0 77 0A 9F 27 01 80 9F 36 02 00 0A 90 00 \n" + Sw(run, "9000") + "\n* Tag 77"),
              std::string::npos)
        << run.blocks[0];
    EXPECT_EQ(run.blocks[1].substr(run.blocks[1].find("\n\nC - ") + 2), "C - 69 85 \n" + Sw(run, "6985") + "\n\n");
    // The fourth has no logged response: the test file's answer.
    EXPECT_NE(run.blocks[3].find("C - C0 AA BB CC 90 00"), std::string::npos) << run.blocks[3];
    // In the older layout the test file answers every one.
    LogRun older(script, Record({gac}));
    older.recorded.GACResponses = {"C0770A9F2701809F3602000ACCCC"};
    older.Run();
    ASSERT_EQ(older.blocks.size(), 1u);
    EXPECT_NE(older.blocks[0].find("C - C0 AA BB CC 90 00"), std::string::npos) << older.blocks[0];
}

TEST(LogForms, AnAnswerTooShortToInterpretEndsItsPartAndTheLogGoesOn) {
    LogRun run(Script({Expect("00A4040007A0000000031010"), "6101", Expect("00C0000001"), "C0"}),
               Record({"00A4040007A0000000031010", "00B2010C00"}));
    run.Run();
    ASSERT_FALSE(run.failed);
    ASSERT_EQ(run.blocks.size(), 2u);
    EXPECT_EQ(run.blocks[0].substr(run.blocks[0].find("\n\nC - ") + 2), "C - C0 \n\n");
    EXPECT_EQ(run.card->ErrorMessage.rfind("JavaFindResponse: ", 0), 0u) << run.card->ErrorMessage;
    EXPECT_NE(run.blocks[1].find("C - 6D 00"), std::string::npos);
}

}  // namespace

namespace {

using LogTest::Expect;
using LogTest::LogRun;
using LogTest::Record;
using LogTest::Script;

// A terminal under test that sends a command whose lengths do not fit must not
// cost the log: the command gets its block and the log goes on.
TEST(LogForms, ACommandWhoseLengthsDoNotFitGetsItsBlockAndTheLogGoesOn) {
    const std::string notSupported = " ** ERROR ** TERMINAL COMMAND DATA RECEIVED NOT SUPPORTED BY THIS TEST SCRIPT\n";
    struct Case {
        const char* line;
        std::string block;
    } cases[] = {
        {"00A4040007A00000000310",
         "* SELECT\nT - 00 A4 04 00 07 A0 00 00 00 03 10 \n** ERROR ** TERMINAL COMMAND CANNOT BE PARSED: Lc 07 at "
         "byte 4 announces 7 bytes of data, found 6 bytes after it (7, or 8 with Le, would fit)\n\nC - 6A 82" +
             notSupported + "\n"},
        // The card matches the test file's commands by their beginning.
        {"00A4040007A000000003101000AA",
         "* SELECT\nT - 00 A4 04 00 07 A0 00 00 00 03 10 10 00 AA \n** ERROR ** TERMINAL COMMAND CANNOT BE PARSED: Lc "
         "07 at byte 4 announces 7 bytes of data, found 9 bytes after it (7, or 8 with Le, would fit)\n\nC - 90 00 "
         "\n\n* Response Data Interpretation : -\n* SW1-SW2 9000 Normal processing: command successfully executed\n\n"},
        // Without its header the card's answer cannot be told.
        {"00A4",
         "* SELECT\nT - 00 A4 \n** ERROR ** TERMINAL COMMAND CANNOT BE PARSED: 2 bytes; a command has at "
         "least CLA INS P1 P2 (4 bytes)\n\n\n"},
        {"00",
         "* \nT - 00 \n** ERROR ** TERMINAL COMMAND CANNOT BE PARSED: 1 byte; a command has at least CLA INS "
         "P1 P2 (4 bytes)\n\n\n"},
    };
    for (const Case& c : cases) {
        LogRun run(Script({Expect("00A4040007A0000000031010"), "9000", Expect("00B2010C00"), "6A83"}),
                   Record({c.line, "00B2010C00"}));
        run.Run();
        ASSERT_FALSE(run.failed) << c.line << ": " << run.card->ErrorMessage;
        ASSERT_EQ(run.blocks.size(), 2u) << c.line << run.log;
        EXPECT_EQ(run.blocks[0], c.block) << c.line;
        EXPECT_EQ(run.blocks[1].rfind("* READ RECORD SFI 1 Record 1\nT - 00 B2 01 0C 00 \n\nC - 6A 83 \n", 0), 0u)
            << run.blocks[1];
    }
}

}  // namespace

namespace {

// The application the terminal selected chooses its scheme's readings for the
// rest of the log; the payment system directory does not change it.
TEST(LogForms, TheSelectedApplicationChoosesItsSchemesReadings) {
    const std::string iad =
        "9F1012"
        "0110A50003040000000000000000000000FF";
    for (const std::string aid : {"A0000000041010", "A0000000031010"}) {
        const std::string select = "00A40400" + std::string("07") + aid;
        const std::string pse = "00A404000E315041592E5359532E4444463031";
        LogTest::LogRun run(LogTest::Script({LogTest::Expect(select), "9000", LogTest::Expect(pse), "6A82",
                                             LogTest::Expect("80CA9F1000"), iad + "9000"}),
                            LogTest::Record({select, pse, "80CA9F1000"}));
        run.Run();
        ASSERT_FALSE(run.failed) << run.card->ErrorMessage;
        ASSERT_EQ(run.blocks.size(), 3u) << run.log;
        const bool mastercard = aid == "A0000000041010";
        EXPECT_EQ(run.blocks[2].find("* Tag MCVR") != std::string::npos, mastercard) << aid << run.blocks[2];
        EXPECT_EQ(run.blocks[2].find("* Tag CVR0") != std::string::npos, !mastercard) << aid << run.blocks[2];
    }
}

}  // namespace
