// The fault sweep through the server's status window: DownloadScript and
// UploadLog of each sample with the card lost, or a command refused, at each
// exchange in turn. The window must close, the server return the status with
// its error text and show its message box.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "FaultExpectations.h"
#include "script/DesKey.h"
#include "script/clsTermScript.h"
#include "server/WindowFixture.h"
#include "support/FaultSweepPlans.h"
#include "support/ShortSample.h"

namespace {

namespace fs = std::filesystem;
using namespace FaultsTest;
using TavroDevices::CardPlace;
using TavroDevices::CardState;
using TavroDevices::FaultPlan;
using TavroDevices::SimulatorCard;
using TavroServer::StatusBoxId;
using TavroServer::StatusWindowEvents;
using TavroTest::RecordingStatusView;
using TavroTest::ServerWithWindow;
using TavroTest::ViewRecord;

// The simulator card behind the virtual reader, with what the tool sent it noted.
struct NotedCard {
    explicit NotedCard(const CardState& state) : card(state) {}
    SimulatorCard card;
    NotingDevice noting{card.ReaderSide()};
};
std::shared_ptr<Norvane::SmartCard::CardDevice> ReaderOf(const std::shared_ptr<NotedCard>& c) {
    return std::shared_ptr<Norvane::SmartCard::CardDevice>(c, &c->noting);
}

struct WindowOutcome {
    int32_t status = 0;
    std::string error, logText;
    std::vector<std::string> boxes;  // message box texts
    std::vector<std::string> commands, answers;
    std::optional<std::string> cardLogFile;
    int modalRuns = 0;
    bool gaveUp = false;
    std::string resultBox;
    bool resultBold = false;
};

class WindowSweep : public testing::TestWithParam<Sample> {
protected:
    void SetUp() override {
        const Sample& s = GetParam();
        dir_ = fs::path(testing::TempDir()) / "w";
        fs::create_directories(dir_);
        script_ = (dir_ / s.file).string();
        fs::copy_file(kSamples + s.file, script_, fs::copy_options::overwrite_existing);
        plain_ = kSamples + s.plainTwin;
        if (s.enciphered) key_ = TavroServer::LoadDesKey(fs::path(TavroTest::OwnerOnlySampleKey()), "");
        fresh_.variant.protocol = s.protocol;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // One DownloadScript (or UploadLog) through a new server and window, with
    // the faults armed when the action starts. An operator brings a lost card
    // back to the reader while the upload waits for one.
    WindowOutcome Run(bool upload, const CardState& state, const FaultPlan& faults, const std::string& what) {
        auto noted = std::make_shared<NotedCard>(state);
        ServerWithWindow s(ReaderOf(noted));
        EXPECT_EQ(s.server->ServerSettings(key_, "", "Kestrix Virtual Reader 0"), 0);
        SimulatorCard* card = &noted->card;
        s.prepare = [card](RecordingStatusView& view) {
            view.When(
                [card](const ViewRecord& r) {
                    return card->Where() == CardPlace::Away && r.Now(StatusBoxId::Action) == "Wait for log on card";
                },
                [card](StatusWindowEvents&) { card->MoveTo(CardPlace::Reader); });
        };
        EXPECT_TRUE(noted->noting.Commands().empty()) << "the server spoke to the card before the action";
        WindowOutcome o;
        noted->card.SetFaults(faults);
        {
            Watchdog watchdog(what, std::chrono::seconds(30));
            o.status = upload ? s.server->UploadLog() : s.server->DownloadScript(script_);
        }
        o.error = s.server->ErrorMessage;
        o.logText = s.server->LogText;
        for (const auto& b : s.boxes->Shown()) o.boxes.push_back(b.text);
        o.commands = noted->noting.Commands();
        o.answers = noted->noting.Answers();
        o.cardLogFile = FileText(fs::path(*s.settings->Get("DataRoot")) / TavroServer::kCardLogFileName);
        EXPECT_EQ(s.records.size(), 1u) << what;
        o.modalRuns = s.LastWindow().modalRuns;
        o.gaveUp = s.LastWindow().gaveUp;
        o.resultBox = s.LastWindow().Now(StatusBoxId::Result);
        o.resultBold = s.LastWindow().NowBold(StatusBoxId::Result);
        return o;
    }

    // The window closed by itself, and the server reported as it documents.
    static void ExpectEnding(const WindowOutcome& o, const Expected& e, const char* caption, const std::string& what) {
        EXPECT_EQ(o.modalRuns, 1) << what;
        EXPECT_FALSE(o.gaveUp) << what << ": the window was left waiting";
        if (e.ok) {
            EXPECT_EQ(o.status, 0) << what << ": " << o.error;
            EXPECT_EQ(o.error, "") << what;
            EXPECT_TRUE(o.boxes.empty()) << what;
            return;
        }
        EXPECT_EQ(o.status, 65530) << what;
        if (e.textBegins.empty()) {
            EXPECT_EQ(o.error, "") << what;
        } else {
            EXPECT_EQ(o.error.substr(0, e.textBegins.size()), e.textBegins) << what << ": " << o.error;
        }
        EXPECT_EQ(o.boxes, std::vector<std::string>{caption + std::string("65530\n") + o.error}) << what;
        EXPECT_EQ(o.resultBox, o.error) << what;
        EXPECT_TRUE(o.resultBold) << what;
    }

    CardState Transacted() {
        auto noted = std::make_shared<NotedCard>(fresh_);
        {
            ServerWithWindow s(ReaderOf(noted));
            EXPECT_EQ(s.server->ServerSettings(key_, "", "Kestrix Virtual Reader 0"), 0);
            EXPECT_EQ(s.server->DownloadScript(script_), 0) << s.server->ErrorMessage;
        }
        Transact(noted->card, plain_);
        return noted->card.State();
    }

    fs::path dir_;
    std::string script_, plain_, key_;
    CardState fresh_;
};

std::string Describe(bool upload, bool lose, std::size_t k, const std::string& command) {
    return std::string(upload ? "UploadLog" : "DownloadScript") +
           (lose ? ", card lost at exchange " : ", refused command ") + std::to_string(k) + " (" + command + ")";
}

TEST_P(WindowSweep, DownloadScriptClosesWithItsStatusAtEveryFault) {
    const WindowOutcome clean = Run(false, fresh_, {}, "clean DownloadScript");
    ASSERT_EQ(clean.status, 0) << clean.error;
    for (const TavroTest::SweptFault& fault : TavroTest::EveryFault(clean.commands.size())) {
        const std::size_t k = fault.exchange;
        const bool lose = fault.lose;
        const FaultPlan& plan = fault.plan;
        const std::string what = Describe(false, lose, k, clean.commands[k - 1]);
        const WindowOutcome o = Run(false, fresh_, plan, what);
        ExpectEnding(o,
                     lose ? WhenLost(clean.commands, clean.answers, k, false)
                          : WhenRefused(clean.commands, clean.answers, k, false),
                     "Error on Download   Status:", what);
    }
}

TEST_P(WindowSweep, UploadLogClosesWithItsStatusAtEveryFault) {
    const CardState afterTransaction = Transacted();
    const WindowOutcome clean = Run(true, afterTransaction, {}, "clean UploadLog");
    ASSERT_EQ(clean.status, 0) << clean.error;
    ASSERT_NE(clean.logText.find("\nT - "), std::string::npos);
    // The upload proper begins with its version read, just before the test
    // file name; what comes before is the window's test for a log.
    const auto nameRead =
        std::find_if(clean.commands.begin(), clean.commands.end(), [](const std::string& c) { return Is(c, "D040"); });
    ASSERT_NE(nameRead, clean.commands.end());
    const std::size_t uploadFrom =
        static_cast<std::size_t>(nameRead - clean.commands.begin());  // 1-based index of its D050
    ASSERT_GE(uploadFrom, 2u);
    const std::vector<std::string> upCommands(clean.commands.begin() + uploadFrom - 1, clean.commands.end());
    const std::vector<std::string> upAnswers(clean.answers.begin() + uploadFrom - 1, clean.answers.end());

    for (const TavroTest::SweptFault& fault : TavroTest::EveryFault(clean.commands.size())) {
        const std::size_t k = fault.exchange;
        const bool lose = fault.lose;
        const FaultPlan& plan = fault.plan;
        const std::string what = Describe(true, lose, k, clean.commands[k - 1]);
        const WindowOutcome o = Run(true, afterTransaction, plan, what);
        if (k < uploadFrom) {
            // A fault in the test for a log: the next poll (after the card
            // is back) finds the log, and the upload goes through.
            ExpectEnding(o, {true, ""}, "Error on Upload   Status:", what);
            EXPECT_EQ(o.logText, clean.logText) << what;
            continue;
        }
        const std::size_t ku = k - uploadFrom + 1;
        const Expected e =
            lose ? WhenLost(upCommands, upAnswers, ku, true) : WhenRefused(upCommands, upAnswers, ku, true);
        ExpectEnding(o, e, "Error on Upload   Status:", what);
        if (e.ok) {
            EXPECT_NE(o.logText.find("\nT - "), std::string::npos) << what;
        }
        const bool recordReached = lose ? ku > 2 : ku != 2;  // past the test file name read
        // Written only for a record read whole.
        if (!recordReached) {
            EXPECT_FALSE(o.cardLogFile.has_value()) << what;
        }
        if (e.ok) {
            EXPECT_TRUE(o.cardLogFile.has_value()) << what;
        }
        if (o.cardLogFile) {
            EXPECT_NO_THROW(Deciphered(*o.cardLogFile, TavroServer::kDefaultCardLogFileKey)) << what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, WindowSweep, testing::ValuesIn(Samples()),
                         [](const testing::TestParamInfo<Sample>& p) { return SampleName(p.param); });

}  // namespace
