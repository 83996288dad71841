// Faults at every exchange of a download and of an upload through
// clsTermScript, for each sample script: the card lost in the middle of the
// k-th exchange, or the k-th command refused with 6F00.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "FaultExpectations.h"
#include "cardlib/ReaderBackend.h"
#include "core/Settings.h"
#include "interp/DefinitionFiles.h"
#include "interp/clsInterpretationDefs.h"
#include "script/DesKey.h"
#include "script/StatusBox.h"
#include "script/clsTermScript.h"
#include "support/FaultSweepPlans.h"
#include "support/ShortSample.h"

namespace {

namespace fs = std::filesystem;
using namespace FaultsTest;
using TavroDevices::CardState;
using TavroDevices::FaultPlan;
using TavroDevices::SimulatorCard;
using TavroServer::clsTermScript;

struct Outcome {
    bool ok = false;
    int32_t status = 0;
    std::string text;
    std::vector<std::string> commands, answers;
    std::optional<std::string> cardLogFile;
    std::string log;
    std::string resultBox;  // the Result box's last text
};

class LibrarySweep : public testing::TestWithParam<Sample> {
protected:
    static void SetUpTestSuite() {
        const std::string defsDir = TAVRO_DEFAULT_DEFS_DIR;
        defs_ = new TavroServer::clsInterpretationDefs(defsDir);
        ASSERT_EQ(TavroServer::ReadDefinitionFiles(*defs_, TavroServer::DefaultDefinitionPaths(defsDir + "/")), 0);
    }
    static void TearDownTestSuite() {
        delete defs_;
        defs_ = nullptr;
    }

    void SetUp() override {
        const Sample& s = GetParam();
        dir_ = fs::path(testing::TempDir()) / "f";
        fs::create_directories(dir_ / "root");
        // Short: the card keeps test file names of at most 63 characters.
        script_ = (dir_ / s.file).string();
        fs::copy_file(kSamples + s.file, script_, fs::copy_options::overwrite_existing);
        plain_ = kSamples + s.plainTwin;
        if (s.enciphered) key_ = TavroServer::LoadDesKey(fs::path(TavroTest::OwnerOnlySampleKey()), "");
        settings_->Set("DataRoot", (dir_ / "root").string());
        fresh_.variant.protocol = s.protocol;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path CardLogFilePath() const { return dir_ / "root" / TavroServer::kCardLogFileName; }
    static constexpr const char* kEarlierCardLogFile = "the card log file of an earlier upload";
    void WriteEarlierCardLogFile() const {
        fs::create_directories(CardLogFilePath().parent_path());
        std::ofstream(CardLogFilePath(), std::ios::binary) << kEarlierCardLogFile;
    }

    // One download (or upload) on a card holding state, with faults armed
    // once the tool's reader has the card.
    Outcome Run(bool upload, const CardState& state, const FaultPlan& faults, const std::string& what) {
        SimulatorCard card(state);
        NotingDevice noting(card.ReaderSide());
        Norvane::SmartCard::CWinScard reader(Norvane::SmartCard::MakeVirtualBackend(noting));
        reader.EstablishContext(0);
        EXPECT_EQ(reader.Connect("Kestrix Virtual Reader 0", 2), 0);
        clsTermScript script(reader, false, TavroServer::TermScriptContext{settings_, &sleeper_});
        script.Interpretations = defs_;
        script.csAppName = "Tavro fault sweep";
        auto result = std::make_shared<TavroServer::StandaloneStatusBox>();
        script.Result = result;
        Outcome o;
        // An earlier complete upload's file, which only a record read whole may replace.
        WriteEarlierCardLogFile();
        EXPECT_TRUE(noting.Commands().empty()) << "the tool spoke to the card before the action";
        {
            Watchdog watchdog(what, std::chrono::seconds(30));
            if (upload) {
                card.SetFaults(faults);
                o.ok = script.UploadLogFromICC(false);
                if (o.ok) o.log = script.GetLog("");
            } else {
                EXPECT_TRUE(script.InitialiseScript(script_, key_)) << script.ErrorText();
                script.ScriptFilename = script_;
                card.SetFaults(faults);
                o.ok = script.DownloadToICC();
            }
        }
        o.status = script.Status();
        o.text = script.ErrorText();
        o.commands = noting.Commands();
        o.answers = noting.Answers();
        o.cardLogFile = FileText(CardLogFilePath());
        EXPECT_TRUE(o.cardLogFile) << what << ": the earlier card log file is gone";
        if (o.cardLogFile == kEarlierCardLogFile) o.cardLogFile.reset();
        o.resultBox = result->Text();
        return o;
    }

    static TavroServer::clsInterpretationDefs* defs_;
    fs::path dir_;
    std::string script_, plain_, key_;
    std::shared_ptr<Tavro::MemorySettings> settings_ = std::make_shared<Tavro::MemorySettings>();
    Tavro::FastSleeper sleeper_;
    CardState fresh_;
};
TavroServer::clsInterpretationDefs* LibrarySweep::defs_ = nullptr;

std::string Describe(bool upload, bool lose, std::size_t k, const std::string& command) {
    return std::string(upload ? "upload" : "download") + (lose ? ", card lost at exchange " : ", refused command ") +
           std::to_string(k) + " (" + command + ")";
}

void ExpectEnding(const Outcome& o, const Expected& e, const std::string& what) {
    if (e.ok) {
        EXPECT_TRUE(o.ok) << what << ": " << o.text;
        EXPECT_EQ(o.status, 0) << what;
        return;
    }
    EXPECT_FALSE(o.ok) << what;
    EXPECT_EQ(o.status, 65530) << what;
    if (e.textBegins.empty()) {
        EXPECT_EQ(o.text, "") << what;
    } else {
        EXPECT_EQ(o.text.substr(0, e.textBegins.size()), e.textBegins) << what << ": " << o.text;
        EXPECT_GT(o.text.size(), e.textBegins.size() + 1) << what << ": the operation names itself";
    }
}

TEST_P(LibrarySweep, DownloadEndsWithItsStatusAtEveryFault) {
    const Outcome clean = Run(false, fresh_, {}, "clean download");
    ASSERT_TRUE(clean.ok) << clean.text;
    ASSERT_GE(clean.commands.size(), 10u);
    for (const TavroTest::SweptFault& fault : TavroTest::EveryFault(clean.commands.size())) {
        const std::size_t k = fault.exchange;
        const bool lose = fault.lose;
        const FaultPlan& plan = fault.plan;
        const std::string what = Describe(false, lose, k, clean.commands[k - 1]);
        const Outcome o = Run(false, fresh_, plan, what);
        ExpectEnding(o,
                     lose ? WhenLost(clean.commands, clean.answers, k, false)
                          : WhenRefused(clean.commands, clean.answers, k, false),
                     what);
        // Nothing is sent to a card once it is gone.
        if (lose) {
            EXPECT_EQ(o.commands.size(), k) << what;
        }
    }
}

TEST_P(LibrarySweep, UploadEndsWithItsStatusAndReplacesTheCardLogFileOnlyWithAWholeRecord) {
    CardState afterTransaction;
    {
        SimulatorCard card(fresh_);
        NotingDevice noting(card.ReaderSide());
        Norvane::SmartCard::CWinScard reader(Norvane::SmartCard::MakeVirtualBackend(noting));
        reader.EstablishContext(0);
        ASSERT_EQ(reader.Connect("Kestrix Virtual Reader 0", 2), 0);
        clsTermScript script(reader, false, TavroServer::TermScriptContext{settings_, &sleeper_});
        script.Interpretations = defs_;
        ASSERT_TRUE(script.InitialiseScript(script_, key_));
        script.ScriptFilename = script_;
        ASSERT_TRUE(script.DownloadToICC()) << script.ErrorText();
        ASSERT_NO_FATAL_FAILURE(Transact(card, plain_));
        afterTransaction = card.State();
    }
    const Outcome clean = Run(true, afterTransaction, {}, "clean upload");
    ASSERT_TRUE(clean.ok) << clean.text;
    ASSERT_NE(clean.log.find("\nT - "), std::string::npos);
    ASSERT_TRUE(clean.cardLogFile);
    const std::string cleanRecord = Deciphered(*clean.cardLogFile, TavroServer::kDefaultCardLogFileKey);
    ASSERT_FALSE(cleanRecord.empty());
    // The record is read, and its file written, once the test file name is in.
    const auto nameRead =
        std::find_if(clean.commands.begin(), clean.commands.end(), [](const std::string& c) { return Is(c, "D040"); });
    ASSERT_NE(nameRead, clean.commands.end());
    const std::size_t nameAt = static_cast<std::size_t>(nameRead - clean.commands.begin()) + 1;

    for (const TavroTest::SweptFault& fault : TavroTest::EveryFault(clean.commands.size())) {
        const std::size_t k = fault.exchange;
        const bool lose = fault.lose;
        const FaultPlan& plan = fault.plan;
        const std::string what = Describe(true, lose, k, clean.commands[k - 1]);
        const Outcome o = Run(true, afterTransaction, plan, what);
        const Expected e = lose ? WhenLost(clean.commands, clean.answers, k, true)
                                : WhenRefused(clean.commands, clean.answers, k, true);
        ExpectEnding(o, e, what);
        if (e.ok) {
            EXPECT_NE(o.log.find("\nT - "), std::string::npos) << what;
        } else if (o.text.rfind("Fail in PrepareLog", 0) != 0) {
            // A card step that failed says so in the Result box.
            EXPECT_EQ(o.resultBox, o.text + " - exiting") << what;
        }
        const bool recordReached = lose ? k > nameAt : k != nameAt;
        // The earlier file is replaced by a record read whole, never by a
        // part of one or by nothing.
        if (!recordReached) {
            ASSERT_FALSE(o.cardLogFile.has_value()) << what;
        }
        if (e.ok) {
            ASSERT_TRUE(o.cardLogFile.has_value()) << what;
        }
        if (!o.cardLogFile) continue;
        // The record, enciphered under the card log file key.
        std::string record;
        ASSERT_NO_THROW(record = Deciphered(*o.cardLogFile, TavroServer::kDefaultCardLogFileKey)) << what;
        // A refused first version read leaves the layout flag unset: the
        // record is then walked in the older layout.
        if (lose || k > 1) {
            EXPECT_EQ(record, cleanRecord) << what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, LibrarySweep, testing::ValuesIn(Samples()),
                         [](const testing::TestParamInfo<Sample>& p) { return SampleName(p.param); });

}  // namespace
