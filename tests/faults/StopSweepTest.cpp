// Stop pressed at every step of a test cycle: after the j-th change the
// worker makes to the window, for every j of a whole cycle. Each cycle must
// close its window and return what the phase the Stop fell in documents.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "FaultSweep.h"
#include "devices/VirtualCardHost.h"
#include "server/ServerResults.h"
#include "server/WindowFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace FaultsTest;
using TavroServer::StatusWindowEvents;
using TavroTest::RecordingStatusView;
using TavroTest::ServerWithWindow;
using TavroTest::ViewRecord;

// The card in the virtual reader. The test performs the transaction itself as
// soon as the download is done, before the wait for the log begins, so that
// the cycle's steps do not depend on how often the wait polls meanwhile.
struct CardWithOperator {
    explicit CardWithOperator(const Sample& sample) {
        TavroDevices::OperatorPolicy policy;
        policy.enabled = false;
        policy.profile = FixedTerminal();
        policy.scriptText = TavroDevices::ReadScriptFile(kSamples + sample.plainTwin);
        host = std::make_shared<TavroDevices::VirtualCardHost>("", policy, operatorSleeper);
        TavroDevices::CardState state = host->Card().State();
        state.variant.protocol = sample.protocol;
        host->Card().SetState(state);
    }
    std::shared_ptr<Norvane::SmartCard::CardDevice> ReaderDevice() {
        return std::shared_ptr<Norvane::SmartCard::CardDevice>(host, &host->ReaderDevice());
    }
    Tavro::FastSleeper operatorSleeper;
    std::shared_ptr<TavroDevices::VirtualCardHost> host;
};

struct CycleOutcome {
    int32_t status = 0;
    std::string error, logText;
    std::vector<std::string> boxes;
    int modalRuns = 0;
    bool gaveUp = false;
    int steps = 0;         // changes to the window seen
    int stoppedInRun = 0;  // which showing of the window the Stop fell in; 0: no Stop
};

class StopSweep : public testing::TestWithParam<Sample> {
protected:
    void SetUp() override {
        dir_ = fs::path(testing::TempDir()) / "c";
        fs::create_directories(dir_);
        script_ = (dir_ / GetParam().file).string();
        fs::copy_file(kSamples + GetParam().file, script_, fs::copy_options::overwrite_existing);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A test cycle whose operator presses Stop after the stopAt-th change to
    // the window (never when 0).
    CycleOutcome Run(int stopAt, const std::string& what) {
        CardWithOperator card(GetParam());
        ServerWithWindow s(card.ReaderDevice());
        auto steps = std::make_shared<int>(0);
        auto stoppedIn = std::make_shared<int>(0);
        auto host = card.host;
        s.prepare = [=](RecordingStatusView& view) {
            view.When(
                [](const ViewRecord& r) {
                    return r.modalRuns == 1 && r.Now(TavroServer::StatusBoxId::Result) == "Script Downloaded OK";
                },
                [host](StatusWindowEvents&) { host->TransactNow(); });
            view.When(
                [=](const ViewRecord& r) {
                    if (++*steps != stopAt) return false;
                    *stoppedIn = r.modalRuns;
                    return true;
                },
                [](StatusWindowEvents& window) { window.btnStop_Click(); });
        };
        CycleOutcome o;
        {
            Watchdog watchdog(what, std::chrono::seconds(30));
            o.status = s.server->TestCycle(script_);
        }
        o.error = s.server->ErrorMessage;
        o.logText = s.server->LogText;
        for (const auto& b : s.boxes->Shown()) o.boxes.push_back(b.text);
        o.modalRuns = s.LastWindow().modalRuns;
        o.gaveUp = s.LastWindow().gaveUp;
        o.steps = *steps;
        o.stoppedInRun = *stoppedIn;
        return o;
    }

    fs::path dir_;
    std::string script_;
};

TEST_P(StopSweep, EveryStopOfATestCycleEndsAsItsPhaseDocuments) {
    const CycleOutcome clean = Run(0, "test cycle without Stop");
    ASSERT_EQ(clean.status, 0) << clean.error;
    ASSERT_EQ(clean.modalRuns, 3);
    ASSERT_NE(clean.logText.find("\nT - "), std::string::npos);
    ASSERT_GT(clean.steps, 20);
    int runs[4] = {0, 0, 0, 0};
    // A few steps past the clean count: Stop after the cycle's end changes nothing.
    for (int j = 1; j <= clean.steps + 5; ++j) {
        const std::string what = "Stop after window change " + std::to_string(j);
        const CycleOutcome o = Run(j, what);
        EXPECT_FALSE(o.gaveUp) << what << ": the window was left waiting";
        EXPECT_EQ(o.modalRuns, o.stoppedInRun == 0 ? 3 : o.stoppedInRun)
            << what << ": the cycle went on after the Stop";
        ++runs[o.stoppedInRun];
        switch (o.stoppedInRun) {
            case 1:  // during the download
                EXPECT_EQ(o.status, TavroServer::ServerStatus::UserCancelled) << what;
                EXPECT_EQ(o.boxes, std::vector<std::string>{"User cancelled"}) << what;
                EXPECT_EQ(o.error, "") << what;
                break;
            case 2:  // during the wait for the log: the upload is skipped
                EXPECT_EQ(o.status, 0) << what;
                EXPECT_EQ(o.boxes, std::vector<std::string>{"User cancelled"}) << what;
                EXPECT_EQ(o.logText, "") << what;
                EXPECT_EQ(o.error, "") << what;
                break;
            case 3:  // during the upload: the window's status, and its log if it got that far
            case 0:  // past the end of the cycle
                EXPECT_EQ(o.status, 0) << what << ": " << o.error;
                EXPECT_TRUE(o.boxes.empty()) << what;
                EXPECT_EQ(o.error, "") << what;
                EXPECT_TRUE(o.logText.empty() || o.logText == clean.logText) << what;
                if (o.stoppedInRun == 0) {
                    EXPECT_EQ(o.logText, clean.logText) << what;
                }
                break;
            default: ADD_FAILURE() << what << ": Stop in showing " << o.stoppedInRun;
        }
    }
    // Every phase of the cycle was stopped in.
    EXPECT_GT(runs[1], 0);
    EXPECT_GT(runs[2], 0);
    EXPECT_GT(runs[3], 0);
}

// One sample of each protocol: the steps of a cycle are the window's, not the script's.
INSTANTIATE_TEST_SUITE_P(Samples, StopSweep, testing::Values(Samples()[0], Samples()[2]),
                         [](const testing::TestParamInfo<Sample>& p) { return SampleName(p.param); });

}  // namespace
