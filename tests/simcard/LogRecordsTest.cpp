// The READ RECORD answers a card of the newer layout gives from its own data,
// and the files a failed log generation leaves behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "LogTestSupport.h"
#include "cardlib/CMiscFx.h"
#include "core/DataRoot.h"
#include "simcard/LogFiles.h"
#include "simcard/LogSyntheticRecords.h"
#include "support/FileText.h"
#include "support/ScriptedCard.h"

namespace {

using TavroTest::FileText;

using LogTest::Expect;
using LogTest::LogRun;
using LogTest::Record;
using LogTest::Script;
using Norvane::MiscFxClasses::CMiscFx;

struct Element {
    std::string tag;
    std::size_t length = 0;
    std::size_t end = 0;  // digit position after the value
};

// The data element at digit position pos of a BER-TLV text.
Element ReadElement(const std::string& hex, std::size_t pos) {
    Element e;
    std::size_t tagBytes = (CMiscFx::HexStrToBin(hex.substr(pos, 2)) & 0x1F) == 0x1F ? 2 : 1;
    e.tag = hex.substr(pos, 2 * tagBytes);
    pos += 2 * tagBytes;
    std::size_t length = CMiscFx::HexStrToBin(hex.substr(pos, 2));
    pos += 2;
    if (length == 0x81) {
        length = CMiscFx::HexStrToBin(hex.substr(pos, 2));
        pos += 2;
    }
    e.length = length;
    e.end = pos + 2 * length;
    return e;
}

TEST(LogSyntheticRecords, EveryLongRecordIsOneWholeElementInA254ByteTemplate) {
    std::size_t withElement = 0;
    for (uint8_t p2 : {uint8_t{0x44}, uint8_t{0x4C}}) {
        for (unsigned record = 5; record <= 0x20; ++record) {
            const std::string r = TavroServer::LongSyntheticRecord(static_cast<uint8_t>(record), p2);
            ASSERT_EQ(r.size(), 508u) << record;
            if (r == std::string(508, '0')) continue;
            ++withElement;
            ASSERT_EQ(r.substr(0, 6), "7081FB") << record;
            const Element e = ReadElement(r, 6);
            ASSERT_LE(e.end, r.size()) << std::hex << record << " " << e.tag;
            EXPECT_EQ(r.substr(e.end), std::string(r.size() - e.end, '0')) << std::hex << record << " " << e.tag;
        }
    }
    // Records 05 to 1C of SFI 8 and 05 to 0D of SFI 9.
    EXPECT_EQ(withElement, 24u + 9u);
    struct Known {
        uint8_t record, p2;
        const char* tag;
        std::size_t length;
    };
    for (const Known& k : {Known{0x06, 0x44, "9F0B", 45}, Known{0x16, 0x44, "92", 35}, Known{0x18, 0x44, "9F48", 42},
                           Known{0x1A, 0x44, "9F2F", 42}, Known{0x1B, 0x44, "9F49", 247}, Known{0x0D, 0x4C, "97", 248},
                           Known{0x17, 0x44, "9F47", 3}, Known{0x19, 0x44, "9F2E", 3}}) {
        const Element e = ReadElement(TavroServer::LongSyntheticRecord(k.record, k.p2), 6);
        EXPECT_EQ(e.tag, k.tag);
        EXPECT_EQ(e.length, k.length) << k.tag;
    }
    // The long DOLs: DF4D01 stands where 9505 stood.
    const std::string dol8 = TavroServer::LongSyntheticRecord(0x1B, 0x44).substr(14, 2 * 247);
    const std::string dol9 = TavroServer::LongSyntheticRecord(0x0D, 0x4C).substr(12, 2 * 248);
    EXPECT_EQ(dol8.substr(0, 18) + "DF4D01" + dol8.substr(22), dol9);
    EXPECT_EQ(dol8.substr(dol8.size() - 10), "DF4C019B02");
}

TEST(LogSyntheticRecords, TheNewerLayoutShowsTheShortRecordOfSFI17AndFollowsUpItsRepeat) {
    struct Case {
        const char* what;
        bool newLogging, fudge8C;
        std::string second;  // response part of 00B2018C07
    };
    const std::string shortRecord = "C - C0 70 05 DF 01 02 11 22 90 00 \n";
    const Case cases[] = {
        {"newer layout", true, false, "C - 6C 07\n\n"},
        {"newer layout, rewritten P3", true, true, shortRecord},
        {"older layout", false, false, "C - 6D 00"},
    };
    for (const Case& c : cases) {
        LogRun run(Script({}), Record({"00B2018C00", "00B2018C07"}));
        run.recorded.bNewLogging = c.newLogging;
        run.recorded.bFudge8C = c.fudge8C;
        run.Run();
        ASSERT_FALSE(run.failed) << run.card->ErrorMessage;
        ASSERT_EQ(run.blocks.size(), 2u);
        const std::string first = run.blocks[0].substr(run.blocks[0].find("\n\nC - ") + 2);
        const std::string second = run.blocks[1].substr(run.blocks[1].find("\n\nC - ") + 2);
        if (c.newLogging) {
            EXPECT_EQ(first.rfind(shortRecord + "\n* Response Data Interpretation : -\n* SW1-SW2 9000 ", 0), 0u)
                << first;
            EXPECT_NE(first.find("* Tag 70"), std::string::npos) << first;
        }
        EXPECT_EQ(second.rfind(c.second, 0), 0u) << c.what << "\n" << second;
    }
}

TEST(LogSyntheticRecords, TheLongRecordsOfSFI8And9AfterTheFirstFour) {
    const std::string script = Script({Expect("00B2014400"), "6C03", Expect("00B2014403"), "C0AA01019000"});
    for (bool fudge : {false, true}) {
        LogRun run(script, Record({"00B2014400", "00B2054400", "00B2054C00"}));
        run.recorded.bNewLogging = true;
        run.recorded.bFudge444C = fudge;
        run.Run();
        ASSERT_EQ(run.blocks.size(), 3u);
        EXPECT_NE(run.blocks[0].find("C - C0 AA 01 01 90 00"), std::string::npos) << run.blocks[0];
        if (!fudge) {
            EXPECT_EQ(run.blocks[1].substr(run.blocks[1].find("\n\nC - ") + 2), "C - 6C FE\n\n");
            continue;
        }
        EXPECT_NE(run.blocks[1].find("C - C0 70 81 FB 5F 20 1A 43 41 52 44"), std::string::npos) << run.blocks[1];
        EXPECT_NE(run.blocks[1].find("CARDHOLDER NAME FULLLENGTH"), std::string::npos) << run.blocks[1];
        EXPECT_NE(run.blocks[2].find("C - C0 70 81 FB 9F 44 01 02 00"), std::string::npos) << run.blocks[2];
    }
}

// The data root of settings whose DataRoot is dir: the environment's
// KESTRIX50_HOME comes first where a test environment sets one.
std::filesystem::path RootFor(Tavro::MemorySettings& settings, const std::filesystem::path& dir) {
    settings.Set("DataRoot", dir.string());
    return Tavro::DataRoot(settings);
}

TEST(LogFailure, ALineThatBreaksTheLogLeavesThePartialLogAndTheRecordPrivateInTheDataRoot) {
    const std::string record = Record({"00B2010C00", "00B2ZZ", "00B2020C00"});
    LogRun run(Script({}), record);
    const auto root = RootFor(
        run.settings, std::filesystem::path(::testing::TempDir()) / ("loggen-failure-" + std::to_string(::getpid())));
    std::filesystem::create_directories(root);
    const auto partial = root / TavroServer::kPartialLogFileName;
    const auto cardLog = root / TavroServer::kCardLogTextFileName;
    // An earlier file is replaced whole.
    std::ofstream(partial) << std::string(100000, 'x');

    run.Run();
    ASSERT_TRUE(run.failed);
    EXPECT_EQ(run.card->ErrorMessage.rfind("Fail in PrepareLog; 00B2ZZ\n", 0), 0u) << run.card->ErrorMessage;

    const std::string saved = FileText(partial);
    EXPECT_EQ(saved.rfind("* READ RECORD SFI 1 Record 1\nT - 00 B2 01 0C 00 \n", 0), 0u) << saved.substr(0, 200);
    EXPECT_EQ(saved.find("00 B2 02 0C"), std::string::npos);
    EXPECT_EQ(FileText(cardLog), record);
    for (const auto& p : {partial, cardLog}) {
        const auto perms = std::filesystem::status(p).permissions();
        EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
                  std::filesystem::perms::none)
            << p;
    }
    // No temporary file is left beside them.
    for (const auto& entry : std::filesystem::directory_iterator(root))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    std::filesystem::remove(partial);
    std::filesystem::remove(cardLog);
}

TEST(LogFailure, AFolderThatCannotTakeTheFilesIsNamedInTheMessage) {
    const auto blocked = std::filesystem::path(::testing::TempDir()) / ("loggen-blocked-" + std::to_string(::getpid()));
    std::filesystem::remove_all(blocked);
    std::ofstream(blocked) << "a file where the data root should be";
    // The data root is a file: made so through the environment, which comes first.
    const char* before = std::getenv("KESTRIX50_HOME");
    const std::string saved = before ? before : "";
    ::setenv("KESTRIX50_HOME", blocked.string().c_str(), 1);
    LogRun run(Script({}), Record({"ZZ"}));
    run.Run();
    if (before) ::setenv("KESTRIX50_HOME", saved.c_str(), 1);
    else ::unsetenv("KESTRIX50_HOME");
    ASSERT_TRUE(run.failed);
    EXPECT_EQ(run.card->ErrorMessage.rfind("Fail in PrepareLog; ZZ\n", 0), 0u);
    EXPECT_NE(run.card->ErrorMessage.find("Not saved: "), std::string::npos) << run.card->ErrorMessage;
    std::filesystem::remove(blocked);
}

}  // namespace

namespace {

// The card signs an Internal Authenticate with its own dynamic data and keeps
// what it sent; the log shows that, fetched while the test file is decoded.
TEST(LogFromCard, AnInternalAuthenticateShowsTheSignatureTheCardKept) {
    auto made = TavroTest::MakeScriptedReader(TavroTest::ScriptedCard::kT1);
    // Position 0066: the card's data replaces the scripted bytes after C0 80 0A.
    made.card->Expect("D022000000", "0066 0102030405060708090A 9000");
    auto defs = LogTest::DefaultDefinitions();
    TavroServer::clsJavaCard card(*made.reader, false);
    card.Interpretations = defs.get();
    Tavro::MemorySettings settings;
    card.m_Settings = &settings;
    const TavroServer::clsInterpretationDefs& lookups = *defs;
    TavroServer::RecordedTransaction recorded = TavroServer::RecordFromScript(
        TavroServer::TextHolder(
            Script({Expect("0088000004AABBCCDD"), "610F", Expect("00C000000F"), "C0800AFFFFFFFFFFFFFFFFFFFF9000"})),
        "T1.txt",
        [&lookups](const std::string& cla, const std::string& ins) { return lookups.IsCommandTypeInput(cla, ins); },
        Record({"0088000004AABBCCDD"}));
    card.UseRecordedTransaction(recorded);
    EXPECT_TRUE(made.card->Outstanding().empty());
    ASSERT_FALSE(card.PrepareLog()) << card.ErrorMessage;
    const auto blocks = LogTest::Blocks(card.m_Log.Text());
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_NE(blocks[0].find("\n\nC - C0 80 0A 01 02 03 04 05 06 07 08 09 0A 90 00 \n"), std::string::npos)
        << blocks[0];
}

}  // namespace
