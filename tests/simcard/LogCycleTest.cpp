// A whole test cycle through the library: each sample script downloaded into
// the simulator-card model, a transaction by the simulated terminal, the
// upload of the card's record and the log generated from it, compared with the
// sample's golden log. The card log file the upload saved, read offline (as
// `tavro interpret` reads it), gives the same log, but for the answers only the card
// knew: its logged Generate AC responses and its signed dynamic data.
//
// TAVRO_UPDATE_GOLDEN=1 writes the golden files instead of comparing (then
// read every block against the log's rules before committing them).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <unistd.h>

#include "LogTestSupport.h"
#include "cardlib/CMiscFx.h"
#include "cardlib/ReaderBackend.h"
#include "core/DataRoot.h"
#include "devices/SimulatedTerminal.h"
#include "devices/SimulatorCard.h"
#include "script/DesKey.h"
#include "script/NorvaneCrypto.h"
#include "script/clsTermScript.h"
#include "simcard/LogUpload.h"
#include "support/FileText.h"
#include "support/SampleScripts.h"
#include "support/ShortSample.h"

namespace {

using TavroTest::FileText;

using Norvane::MiscFxClasses::CMiscFx;
using TavroDevices::Protocol;

const std::string kSamples = std::string(TAVRO_SOURCE_DIR) + "/samples/scripts/";
const std::string kGolden = std::string(TAVRO_SOURCE_DIR) + "/tests/simcard/golden/";
constexpr const char* kAppName = "KestrixTavro : AcceptanceTest";
using TavroServer::kDefaultCardLogFileKey;

struct CycleCase {
    const char* script;
    bool enciphered;
    const char* version;
    Protocol protocol;
    const char* golden;  // file in tests/simcard/golden
};

void PrintTo(const CycleCase& c, std::ostream* os) {
    std::string name = c.script;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    *os << name << "_" << c.version << (c.protocol == Protocol::T0 ? "_T0" : "_T1");
}

// The line where two texts first differ, for a readable failure.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::size_t line = 1, start = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) {
            const auto endA = a.find('\n', i), endB = b.find('\n', i);
            return "line " + std::to_string(line) + ":\n  got:    " + a.substr(start, endA - start) +
                   "\n  golden: " + b.substr(start, endB - start);
        }
        if (a[i] == '\n') {
            ++line;
            start = i + 1;
        }
    }
    return "one text ends at line " + std::to_string(line);
}

struct Cycle {
    std::string name;       // the test file name the card keeps
    std::string plaintext;  // the script
    std::string log;
    std::string cardLogFile;  // as the upload saved it
    std::string cardLogText;  // deciphered
    std::string uploadText;   // the upload file, deciphered
    bool uploadFileOwnerOnly = false;
    std::vector<uint8_t> atr;
    uint32_t protocol = 0;
    bool newLogging = false;
    std::string failure;
};

Cycle RunCycle(const CycleCase& c) {
    Cycle out;
    TavroDevices::CardState fresh;
    fresh.variant.SetVersionText(c.version);
    fresh.variant.protocol = c.protocol;
    TavroDevices::SimulatorCard model(fresh);
    Norvane::SmartCard::CWinScard reader(Norvane::SmartCard::MakeVirtualBackend(model.ReaderSide()));
    reader.EstablishContext(0);
    if (reader.Connect("Kestrix Virtual Reader 0", 2) != 0) {
        out.failure = "no virtual reader";
        return out;
    }
    const auto defs = LogTest::DefaultDefinitions();

    // Download.
    out.name = c.script;
    {
        const std::string key =
            c.enciphered ? TavroServer::LoadDesKey(std::filesystem::path(TavroTest::OwnerOnlySampleKey()), "") : "";
        TavroServer::clsTermScript script(reader, false);
        script.Interpretations = defs.get();
        script.csAppName = kAppName;
        if (!script.InitialiseScript(kSamples + c.script, key)) {
            out.failure = "load: " + script.ErrorText();
            return out;
        }
        // The card keeps 63 characters of name: the file name, as a script run
        // from its own folder gives it.
        script.ScriptFilename = out.name;
        if (!script.DownloadToICC()) {
            out.failure = "download: " + script.ErrorText();
            return out;
        }
        out.plaintext = script.m_plaintextScript;
    }

    // The transaction, on a fixed date with a fixed unpredictable number.
    model.MoveTo(TavroDevices::CardPlace::Terminal);
    TavroDevices::TerminalProfile profile;
    profile.Set("date", "261224");
    profile.Set("un", "CAFEF00D");
    const TavroDevices::TransactionResult r = TavroDevices::SimulatedTerminal(model.TerminalSide(), profile)
                                                  .Run(TavroDevices::ExpectedCommands(out.plaintext));
    if (!r.completed) {
        out.failure = "transaction: " + r.error;
        return out;
    }
    model.MoveTo(TavroDevices::CardPlace::Reader);
    reader.ReConnect();

    // Upload and log through the script object, as the upload workflow runs it.
    auto settings = std::make_shared<Tavro::MemorySettings>();
    // A data root of its own (a test environment's KESTRIX50_HOME comes first).
    const auto ownRoot = std::filesystem::path(::testing::TempDir()) /
                         ("loggen-cycle-" + std::to_string(::getpid()) + "-" + c.script + "-" + c.version);
    settings->Set("DataRoot", ownRoot.string());
    Tavro::FastSleeper sleeper;
    TavroServer::clsTermScript upload(reader, false, TavroServer::TermScriptContext{settings, &sleeper});
    upload.Interpretations = defs.get();
    upload.csAppName = kAppName;
    if (!upload.UploadLogFromICC(false)) {
        out.failure = "upload: " + upload.ErrorText();
        return out;
    }
    out.log = upload.GetLog("");
    // What the upload saved: the card's record enciphered under the card log file key.
    out.cardLogFile = FileText((Tavro::DataRoot(*settings) / TavroServer::kCardLogFileName).string());
    std::string deciphered = TavroServer::NorvaneCrypto::DecryptTextOrThrow(out.cardLogFile, kDefaultCardLogFileKey);
    while (!deciphered.empty() && deciphered.back() == '\0') deciphered.pop_back();
    out.cardLogText = deciphered;
    // ... and everything it read for the log, under the same key.
    const auto uploadPath = Tavro::DataRoot(*settings) / TavroServer::kUploadFileName;
    std::string kept =
        TavroServer::NorvaneCrypto::DecryptTextOrThrow(FileText(uploadPath.string()), kDefaultCardLogFileKey);
    while (!kept.empty() && kept.back() == '\0') kept.pop_back();
    out.uploadText = kept;
    const auto perms = std::filesystem::status(uploadPath).permissions();
    out.uploadFileOwnerOnly = (perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all)) ==
                              std::filesystem::perms::none;
    out.atr.assign(reader.m_ActiveAtr, reader.m_ActiveAtr + reader.m_ActiveAtrLength);
    out.protocol = reader.m_ActiveProtocol;
    out.newLogging = TavroServer::KeepsNewerLogLayout(c.version);
    std::filesystem::remove_all(ownRoot);
    return out;
}

// The log of the same record read offline, as `tavro interpret` makes it.
std::string OfflineLog(const Cycle& cycle, const std::string& version) {
    const auto defs = LogTest::DefaultDefinitions();
    const TavroServer::clsInterpretationDefs& lookups = *defs;
    TavroServer::RecordedTransaction recorded = TavroServer::RecordFromScript(
        TavroServer::TextHolder(cycle.plaintext), cycle.name,
        [&lookups](const std::string& cla, const std::string& ins) { return lookups.IsCommandTypeInput(cla, ins); },
        cycle.cardLogText);
    recorded.csVersion = version;
    recorded.bNewLogging = cycle.newLogging;
    const auto reader = TavroServer::MakeOfflineReader(cycle.atr, cycle.protocol);
    Tavro::MemorySettings settings;
    Tavro::FastSleeper sleeper;
    TavroServer::clsJavaCard card(*reader, false);
    card.Interpretations = defs.get();
    card.csAppName = kAppName;
    card.m_Settings = &settings;
    card.m_Sleeper = &sleeper;
    card.UseRecordedTransaction(recorded);
    EXPECT_FALSE(card.PrepareLog()) << card.ErrorMessage;
    return card.m_Log.Text();
}

class LogCycle : public ::testing::TestWithParam<CycleCase> {};

TEST_P(LogCycle, TheLogOfAWholeCycleIsTheGoldenLog) {
    const CycleCase& c = GetParam();
    const Cycle cycle = RunCycle(c);
    ASSERT_TRUE(cycle.failure.empty()) << cycle.failure;

    const std::string goldenPath = kGolden + c.golden;
    std::string golden;
    if (std::getenv("TAVRO_UPDATE_GOLDEN")) {
        if (!c.enciphered) {
            std::ofstream(goldenPath, std::ios::binary) << cycle.log;
            // The card log file an upload saves, for the offline reading of the CLI test.
            std::ofstream(goldenPath.substr(0, goldenPath.size() - 4) + ".CardLogFile.txt", std::ios::binary)
                << cycle.cardLogFile;
        }
        GTEST_SKIP() << "golden file written: " << goldenPath;
    }
    golden = FileText(goldenPath);
    ASSERT_FALSE(golden.empty()) << goldenPath;
    if (c.enciphered) {
        // The enciphered twin gives the plain script's log under its own name.
        const std::string plainName = "sample1-pse-dda-online.txt";
        golden.replace(golden.find(plainName), plainName.size(), c.script);
    }
    EXPECT_TRUE(cycle.log == golden) << FirstDifference(cycle.log, golden);
    if (!c.enciphered) {
        // The saved card log file that the CLI test reads is the one this cycle saves.
        EXPECT_EQ(cycle.cardLogFile, FileText(goldenPath.substr(0, goldenPath.size() - 4) + ".CardLogFile.txt"));
    }

    // The saved card log file read offline.
    const std::string offline = OfflineLog(cycle, c.version);
    const auto cardBlocks = LogTest::Blocks(cycle.log);
    const auto offlineBlocks = LogTest::Blocks(offline);
    ASSERT_EQ(cardBlocks.size(), offlineBlocks.size());
    for (std::size_t i = 0; i < cardBlocks.size(); ++i) {
        const std::string& block = cardBlocks[i];
        const std::string command = block.substr(block.find("T - ") + 4, 5);
        // Only the card knew these answers: a Generate AC response it logged, a signature it made.
        const bool cardOnly = (command == "80 AE" && cycle.newLogging) || command == "00 88";
        if (!cardOnly) {
            EXPECT_EQ(offlineBlocks[i], block) << "block " << i;
        }
    }
    EXPECT_EQ(offline.substr(0, offline.find("\n* ")), cycle.log.substr(0, cycle.log.find("\n* ")));
}

INSTANTIATE_TEST_SUITE_P(Samples, LogCycle,
                         ::testing::Values(CycleCase{"sample1-pse-dda-online.txt", false, "07.05", Protocol::T1,
                                                     "sample1-pse-dda-online.07.05.T1.log"},
                                           CycleCase{"sample1-pse-dda-online.enc.txt", true, "07.05", Protocol::T1,
                                                     "sample1-pse-dda-online.07.05.T1.log"},
                                           CycleCase{"sample2-t0-enciphered-pin.txt", false, "07.05", Protocol::T0,
                                                     "sample2-t0-enciphered-pin.07.05.T0.log"},
                                           CycleCase{"sample2-t0-enciphered-pin.txt", false, "07.09", Protocol::T0,
                                                     "sample2-t0-enciphered-pin.07.09.T0.log"},
                                           CycleCase{"sample3-options-offline-decline.txt", false, "07.05",
                                                     Protocol::T1, "sample3-options-offline-decline.07.05.T1.log"}));

// The log an upload gave, made again from what it kept of the card (the
// upload file), without a card and with the same definition files.
std::string LogFromUpload(const std::string& uploadText) {
    const TavroServer::UploadedTransaction upload = TavroServer::ParseUploadText(uploadText);
    const auto defs = LogTest::DefaultDefinitions();
    const auto reader = TavroServer::MakeOfflineReader(upload.atr, upload.protocol);
    Tavro::MemorySettings settings;
    TavroServer::clsJavaCard card(*reader, false);
    card.Interpretations = defs.get();
    card.csAppName = upload.csAppName;
    card.m_Settings = &settings;
    card.UseRecordedTransaction(upload.recorded);
    EXPECT_FALSE(card.PrepareLog()) << card.ErrorMessage;
    return card.m_Log.Text();
}

// Every sample under both protocols and both record layouts: the
// upload file gives the uploaded log byte for byte, the card's own answers
// (its logged Generate AC responses, its signed dynamic data) included.
TEST(LogCycleUpload, EveryUploadIsMadeAgainByteForByteFromItsUploadFile) {
    for (const std::string& script : TavroTest::TransactionSampleScripts()) {
        for (const Protocol protocol : {Protocol::T0, Protocol::T1}) {
            for (const char* version : {"07.05", "07.09"}) {
                const Cycle cycle = RunCycle(CycleCase{script.c_str(), false, version, protocol, ""});
                const std::string what = script + (protocol == Protocol::T0 ? " T=0 " : " T=1 ") + version;
                ASSERT_TRUE(cycle.failure.empty()) << what << ": " << cycle.failure;
                EXPECT_TRUE(cycle.uploadFileOwnerOnly) << what;
                const std::string again = LogFromUpload(cycle.uploadText);
                EXPECT_TRUE(again == cycle.log) << what << ": " << FirstDifference(again, cycle.log);
            }
        }
    }
}

TEST(LogUploadText, WhatIsNotAsWrittenIsNamed) {
    TavroServer::UploadedTransaction upload;
    upload.csAppName = "App = name\nwith a line break";
    upload.recorded.csTestFile = "T1.txt";
    upload.recorded.csVersion = "07.05";
    upload.recorded.bNewLogging = true;
    upload.recorded.CardLogFile = "00A4040007A0000000031010\n80AE800000\n";
    upload.recorded.GACResponses = {"C0771E9000", "6985"};
    upload.recorded.IntAuthReplies = {"", "00AA0102"};
    upload.recorded.TVRTemplate = "TVR line";
    upload.atr = {0x3B, 0x02, 0x14, 0x50};
    upload.protocol = 2;
    const std::string text = TavroServer::UploadText(upload);
    const TavroServer::UploadedTransaction back = TavroServer::ParseUploadText(text);
    EXPECT_EQ(TavroServer::UploadText(back), text);
    EXPECT_EQ(back.csAppName, upload.csAppName);
    EXPECT_EQ(back.recorded.CardLogFile, upload.recorded.CardLogFile);
    EXPECT_EQ(back.recorded.IntAuthReplies, upload.recorded.IntAuthReplies);
    EXPECT_EQ(back.atr, upload.atr);

    const auto without = [&text](const std::string& field) {
        const auto at = text.find("\n" + field + "=");
        return text.substr(0, at + 1) + text.substr(text.find('\n', at + 1) + 1);
    };
    struct Case {
        std::string text;
        const char* reason;
    } cases[] = {
        {"", "the text is empty"},
        {"Kestrix Tavro card upload 2\n", "line 1 is not"},
        {text + "Record=0G\n", "is not NAME=hex"},
        {text + "no equals sign\n", "is not NAME=hex"},
        {without("Version"), "the field Version is missing or given more than once"},
        {text + "Protocol=01\n", "the field Protocol is missing or given more than once"},
        {without("AppletT0") + "AppletT0=02\n", "the field AppletT0 is neither 00 nor 01"},
    };
    for (const Case& c : cases) {
        try {
            TavroServer::ParseUploadText(c.text);
            ADD_FAILURE() << c.reason << ": not refused";
        } catch (const TavroServer::UploadTextError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(LogCycleVerify, TheVerifyBlocksShowTheSamplePinBlocks) {
    struct Case {
        CycleCase cycle;
        const char* deciphered;
    };
    for (const Case& c :
         {Case{{"sample2-t0-enciphered-pin.txt", false, "07.05", Protocol::T0, ""}, "D - 7F 24 12 34 FF FF FF FF FF "},
          Case{{"sample3-options-offline-decline.txt", false, "07.05", Protocol::T1, ""},
               "D - 7F 24 00 00 FF FF FF FF FF "}}) {
        const Cycle cycle = RunCycle(c.cycle);
        ASSERT_TRUE(cycle.failure.empty()) << cycle.failure;
        EXPECT_NE(cycle.log.find("\n* Deciphered Verify Command Data\n" + std::string(c.deciphered)), std::string::npos)
            << c.cycle.script;
    }
}

}  // namespace
