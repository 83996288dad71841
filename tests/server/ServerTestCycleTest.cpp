// TestCycle: download, wait for the log and upload in one window, with the
// simulator card's operator performing the transaction in between.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "devices/VirtualCardHost.h"
#include "server/CardCycleFixture.h"
#include "server/WindowFixture.h"
#include "server/frmStatusWindow.h"

namespace {

using TavroServer::StatusBoxId;
using TavroServer::StatusWindowEvents;
using TavroTest::RecordingStatusView;
using TavroTest::SampleScript;
using TavroTest::ServerWithWindow;
using TavroTest::ViewRecord;

// The card in the virtual reader with an operator who takes it to the
// terminal after the download and brings it back, without pauses.
struct CardWithOperator {
    CardWithOperator() {
        TavroDevices::OperatorPolicy policy;
        policy.pickUp = std::chrono::milliseconds(0);
        policy.away = std::chrono::milliseconds(0);
        policy.profile = TavroTest::FixedTerminal();
        host = std::make_shared<TavroDevices::VirtualCardHost>("", policy, operatorSleeper);
    }
    std::shared_ptr<Norvane::SmartCard::CardDevice> ReaderDevice() {
        return std::shared_ptr<Norvane::SmartCard::CardDevice>(host, &host->ReaderDevice());
    }
    Tavro::FastSleeper operatorSleeper;
    std::shared_ptr<TavroDevices::VirtualCardHost> host;
};

TEST(TestCycle, DownloadTransactionAndUploadInOneWindow) {
    CardWithOperator card;
    ServerWithWindow s(card.ReaderDevice());
    ASSERT_EQ(s.server->TestCycle(SampleScript()), 0) << s.server->ErrorMessage;
    EXPECT_TRUE(s.boxes->Shown().empty());
    EXPECT_EQ(s.server->ErrorMessage, "");
    ASSERT_EQ(s.records.size(), 1u);
    const ViewRecord& w = s.LastWindow();
    EXPECT_EQ(w.modalRuns, 3) << "download, wait for the log, upload";
    EXPECT_EQ(w.Now(StatusBoxId::Result), "Log Generated");
    EXPECT_THAT(s.server->LogText, testing::HasSubstr("\nT - "));
    EXPECT_THAT(s.server->GetUploadTestFileName(), testing::EndsWith("sample1-pse-dda-online.txt"));
    EXPECT_EQ(s.server->StatusWindow(), nullptr) << "a test cycle never keeps its window";
    // No script name in the title of a test cycle.
    for (const auto& title : w.titles) EXPECT_EQ(title.find(':'), std::string::npos) << title;

    // The same log as a download, the same transaction and an upload one by one.
    auto card2 = std::make_shared<TavroDevices::SimulatorCard>();
    ServerWithWindow s2(TavroTest::ReaderSideOf(card2));
    ASSERT_EQ(s2.server->DownloadScript(SampleScript()), 0);
    ASSERT_NO_FATAL_FAILURE(TavroTest::Transact(*card2));
    ASSERT_EQ(s2.server->UploadLog(), 0);
    EXPECT_EQ(s.server->LogText, s2.server->LogText);
}

TEST(TestCycle, StoppedWhileWaitingForTheLogSkipsTheUploadAndReturnsZero) {
    // No transaction: the card stays in the reader without a log.
    auto card = std::make_shared<TavroDevices::SimulatorCard>();
    ServerWithWindow s(TavroTest::ReaderSideOf(card));
    s.prepare = [](RecordingStatusView& view) {
        view.When(
            [](const ViewRecord& r) {
                return r.modalRuns == 2 && r.Now(StatusBoxId::Action) == "Wait for log on card";
            },
            [](StatusWindowEvents& window) { window.btnStop_Click(); });
    };
    s.server->LogText = "from before";
    EXPECT_EQ(s.server->TestCycle(SampleScript()), 0);
    ASSERT_EQ(s.boxes->Shown().size(), 1u);
    EXPECT_EQ(s.boxes->Shown()[0].text, "User cancelled");
    EXPECT_EQ(s.server->LogText, "");
    EXPECT_EQ(s.server->ErrorMessage, "");
    const ViewRecord& w = s.LastWindow();
    EXPECT_EQ(w.modalRuns, 2) << "the upload is skipped";
    EXPECT_EQ(w.Title(), " Waiting for log");
    EXPECT_FALSE(w.gaveUp);
}

TEST(TestCycle, StopDuringTheDownloadReturnsMinusOne) {
    auto card = std::make_shared<TavroDevices::SimulatorCard>();
    card->MoveTo(TavroDevices::CardPlace::Away);
    ServerWithWindow s(TavroTest::ReaderSideOf(card));
    s.prepare = [](RecordingStatusView& view) {
        view.WhenBox(StatusBoxId::Advice, "Place card in or on reader",
                     [](StatusWindowEvents& window) { window.btnStop_Click(); });
    };
    EXPECT_EQ(s.server->TestCycle(SampleScript()), TavroServer::ServerStatus::UserCancelled);
    ASSERT_EQ(s.boxes->Shown().size(), 1u);
    EXPECT_EQ(s.boxes->Shown()[0].text, "User cancelled");
    EXPECT_EQ(s.LastWindow().modalRuns, 1);
    EXPECT_EQ(s.server->StatusWindow(), nullptr);
}

TEST(TestCycle, FailedDownloadShowsItsStatusWithoutTheText) {
    auto card = std::make_shared<TavroDevices::SimulatorCard>();
    ServerWithWindow s(TavroTest::ReaderSideOf(card));
    ASSERT_EQ(s.server->ServerSettings("0123456789ABCDEF", "", "Kestrix Virtual Reader 0"), 0);
    EXPECT_EQ(s.server->TestCycle(SampleScript()), 7);
    ASSERT_EQ(s.boxes->Shown().size(), 1u);
    EXPECT_EQ(s.boxes->Shown()[0].text, "Download Complete   Status:7");
    EXPECT_EQ(s.server->ErrorMessage, "Script failed decryption. Check script is correctly encrypted.");
    EXPECT_EQ(s.LastWindow().modalRuns, 1);
}

struct CyclePlacement {
    const char* name;
    int parentY, parentWidth, parentHeight;
    bool minimumHeight;
    int top, width, height;
};
void PrintTo(const CyclePlacement& c, std::ostream* os) { *os << c.name; }

class TestCyclePlacement : public testing::TestWithParam<CyclePlacement> {};

TEST_P(TestCyclePlacement, ReachesDownToTheFootOfTheHostsWindow) {
    const CyclePlacement& c = GetParam();
    auto card = std::make_shared<TavroDevices::SimulatorCard>();
    card->MoveTo(TavroDevices::CardPlace::Away);
    ServerWithWindow s(TavroTest::ReaderSideOf(card));
    s.server->parentTavroWindowY = c.parentY;
    s.server->parentTavroWindowWidth = c.parentWidth;
    s.server->parentTavroWindowHeight = c.parentHeight;
    s.server->UseMinimumHeight = c.minimumHeight;
    s.server->currentScript = "/scripts/Earlier.Script.txt";
    s.prepare = [](RecordingStatusView& view) {
        view.When([](const ViewRecord&) { return true; }, [](StatusWindowEvents& window) { window.btnStop_Click(); });
    };
    // Stopped on purpose: the window is what is checked.
    static_cast<void>(s.server->TestCycle(SampleScript()));
    const ViewRecord& w = s.LastWindow();
    EXPECT_EQ(w.top, c.top);
    EXPECT_EQ(w.width, c.width);
    EXPECT_EQ(w.height, c.height);
    // The box shows the server's current script as it stood, not the new one.
    EXPECT_EQ(w.content.at(TavroServer::ContentBox::TestScript), "Earlier.Script");
    EXPECT_EQ(s.server->DownloadScriptName(), SampleScript());
}

INSTANTIATE_TEST_SUITE_P(Cases, TestCyclePlacement,
                         testing::Values(CyclePlacement{"TallHost", 20, 1280, 1024, false, 120, 1280, 874},
                                         CyclePlacement{"JustTallEnough", 0, 1024, 898, false, 100, 1024, 768},
                                         CyclePlacement{"OneShort", 0, 1024, 897, false, 100, 1024, 638},
                                         CyclePlacement{"SmallHost", 0, 800, 600, false, 100, 1024, 638},
                                         CyclePlacement{"Minimum", 20, 1280, 1024, true, 120, 1280, 140}),
                         [](const testing::TestParamInfo<CyclePlacement>& p) { return std::string(p.param.name); });

}  // namespace
