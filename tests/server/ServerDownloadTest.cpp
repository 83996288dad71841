// DownloadScript through the status window: the server's side (placement,
// filling, outcome and status) and the download worker, on the virtual reader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "devices/FixedAnswerCard.h"
#include "devices/SimulatorCard.h"
#include "server/WindowFixture.h"
#include "server/frmStatusWindow.h"
#include "support/ShortSample.h"

namespace {

using TavroServer::ContentBox;
using TavroServer::StatusBoxId;
using TavroTest::FixedCard;
using TavroTest::RecordingStatusView;
using TavroTest::ServerWithWindow;

// A short copy: the card takes the script's full path as its test file name.
std::string PlainScript() { return TavroTest::ShortSample("sample1-pse-dda-online.txt"); }

TEST(DownloadScript, ScriptFailingItsCheckEndsAtOnceWithStatus7) {
    auto card = FixedCard();
    ServerWithWindow s(card);
    // A plain script given with a key fails its decipherment.
    ASSERT_EQ(s.server->ServerSettings("0123456789ABCDEF", "", "Kestrix Virtual Reader 0"), 0);
    const int exchangesBefore = card->ExchangeCount();

    EXPECT_EQ(s.server->DownloadScript(PlainScript()), 7);
    const std::string text = "Script failed decryption. Check script is correctly encrypted.";
    EXPECT_EQ(s.server->ErrorMessage, text);
    ASSERT_EQ(s.boxes->Shown().size(), 1u);
    EXPECT_EQ(s.boxes->Shown()[0].text, "Error on Download   Status:7\n" + text);
    EXPECT_EQ(s.boxes->Shown()[0].icon, Tavro::MessageIcon::Error);
    EXPECT_EQ(card->ExchangeCount(), exchangesBefore) << "no card command for a script that fails its check";
    EXPECT_EQ(s.server->StatusWindow(), nullptr) << "a failed download keeps no window";
    EXPECT_FALSE(s.LastWindow().gaveUp);
}

TEST(DownloadScript, StopWhileWaitingForTheCardCancels) {
    auto card = FixedCard();
    card->SetPresent(false);
    ServerWithWindow s(card);
    s.prepare = [](RecordingStatusView& view) {
        view.WhenBox(StatusBoxId::Advice, "Place card in or on reader",
                     [](TavroServer::StatusWindowEvents& window) { window.btnStop_Click(); });
    };

    EXPECT_EQ(s.server->DownloadScript(PlainScript()), TavroServer::ServerStatus::UserCancelled);
    ASSERT_EQ(s.boxes->Shown().size(), 1u);
    EXPECT_EQ(s.boxes->Shown()[0].text, "User cancelled");
    ASSERT_NE(s.server->StatusWindow(), nullptr) << "a cancelled download keeps its window for the upload";
    EXPECT_EQ(s.server->StatusWindow()->ActionStatus, TavroServer::ActionState::UserCancel);
    EXPECT_EQ(s.LastWindow().Now(StatusBoxId::Action), "Wait for card");
    EXPECT_EQ(s.LastWindow().Title(), "Waiting for card");
    EXPECT_FALSE(s.LastWindow().gaveUp);
}

// No Script is for an upload without card work: Stop during a download is a
// Stop, never the success an unfinished download would be.
TEST(DownloadScript, StopWithNoScriptSetStillCancels) {
    auto card = FixedCard();
    card->SetPresent(false);
    ServerWithWindow s(card);
    s.server->NoScript = true;
    s.prepare = [](RecordingStatusView& view) {
        view.WhenBox(StatusBoxId::Advice, "Place card in or on reader",
                     [](TavroServer::StatusWindowEvents& window) { window.btnStop_Click(); });
    };
    EXPECT_EQ(s.server->DownloadScript(PlainScript()), TavroServer::ServerStatus::UserCancelled);
    EXPECT_EQ(s.server->StatusWindow()->ActionStatus, TavroServer::ActionState::UserCancel);
}

TEST(DownloadScript, ReplayReturnsMinusTwoSilently) {
    auto card = FixedCard();
    card->SetPresent(false);
    ServerWithWindow s(card);
    s.prepare = [](RecordingStatusView& view) {
        view.WhenBox(StatusBoxId::Advice, "Place card in or on reader",
                     [](TavroServer::StatusWindowEvents& window) { window.btnReplay_Click(); });
    };
    EXPECT_EQ(s.server->DownloadScript(PlainScript()), TavroServer::ServerStatus::UserReplay);
    EXPECT_TRUE(s.boxes->Shown().empty());
    EXPECT_NE(s.server->StatusWindow(), nullptr);
}

TEST(DownloadScript, CardCommandFailureGivesTheCardLayersText) {
    // The fixed-answer card knows its version but no download command.
    ServerWithWindow s(FixedCard());
    s.server->ObsRequired = true;
    const int32_t status = s.server->DownloadScript(PlainScript());
    EXPECT_EQ(status, TavroServer::ServerStatus::FreeFormat);
    EXPECT_FALSE(s.server->ErrorMessage.empty());
    ASSERT_EQ(s.boxes->Shown().size(), 1u);
    EXPECT_EQ(s.boxes->Shown()[0].text, "Error on Download   Status:65530\n" + s.server->ErrorMessage);
    const auto& window = s.LastWindow();
    EXPECT_EQ(window.Now(StatusBoxId::Result), s.server->ErrorMessage);
    EXPECT_TRUE(window.NowBold(StatusBoxId::Result));
    // The download clears the observation request and shows its own status sign.
    EXPECT_FALSE(s.server->ObsRequired);
    ASSERT_FALSE(window.statusSigns.empty());
    EXPECT_EQ(window.statusSigns.back().first, TavroServer::kLawnGreen);
    EXPECT_EQ(window.statusSigns.back().second, "Downloading the Test Script");
    EXPECT_EQ(window.Title(), " Downloading script: sample1-pse-dda-online");
}

TEST(DownloadScript, PlacesAndFillsTheWindowFromTheServersFields) {
    auto card = FixedCard();
    card->SetPresent(false);
    ServerWithWindow s(card);
    s.server->parentTavroWindowX = 10;
    s.server->parentTavroWindowY = 20;
    s.server->parentTavroWindowWidth = 1280;
    s.server->parentTavroWindowHeight = 1024;
    s.server->previousScript = "previous";
    s.server->currentTestCase = "TC 01";
    s.server->HostConfig = "host settings";
    s.server->CardRequired = "Visa test card";
    s.prepare = [](RecordingStatusView& view) {
        view.WhenBox(StatusBoxId::Advice, "Place card in or on reader",
                     [](TavroServer::StatusWindowEvents& window) { window.btnStop_Click(); });
    };
    // Stopped on purpose: the window is what is checked.
    static_cast<void>(s.server->DownloadScript("/somewhere/My.Script.txt"));

    const auto& w = s.LastWindow();
    EXPECT_EQ(w.left, 10);
    EXPECT_EQ(w.top, 120);
    EXPECT_EQ(w.width, 1280);
    EXPECT_EQ(w.height, 894);
    EXPECT_EQ(s.server->currentScript, "My.Script");
    EXPECT_EQ(w.content.at(ContentBox::TestScript), "My.Script");
    EXPECT_EQ(w.content.at(ContentBox::PreviousScript), "previous");
    EXPECT_EQ(w.content.at(ContentBox::TestCase), "TC 01");
    EXPECT_EQ(w.content.at(ContentBox::CardRequired), "Visa test card");
    // Only the boxes that hold text are highlighted.
    EXPECT_TRUE(w.highlight.at(ContentBox::HostConfig));
    EXPECT_FALSE(w.highlight.at(ContentBox::TerminalConfig));
    EXPECT_EQ(s.server->DownloadScriptName(), "/somewhere/My.Script.txt");
}

struct PlacementCase {
    const char* name;
    int parentWidth, parentHeight;
    bool minimumWidth, minimumHeight;
    int width, height;
};
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class DownloadWindowPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(DownloadWindowPlacement, FollowsTheHostsWindow) {
    const PlacementCase& c = GetParam();
    auto card = FixedCard();
    card->SetPresent(false);
    ServerWithWindow s(card);
    s.server->parentTavroWindowWidth = c.parentWidth;
    s.server->parentTavroWindowHeight = c.parentHeight;
    s.server->UseMinimumWidth = c.minimumWidth;
    s.server->UseMinimumHeight = c.minimumHeight;
    s.prepare = [](RecordingStatusView& view) {
        view.When([](const TavroTest::ViewRecord&) { return true; },
                  [](TavroServer::StatusWindowEvents& window) { window.btnStop_Click(); });
    };
    // Stopped on purpose: the window is what is checked.
    static_cast<void>(s.server->DownloadScript(PlainScript()));
    EXPECT_EQ(s.LastWindow().width, c.width);
    EXPECT_EQ(s.LastWindow().height, c.height);
}

INSTANTIATE_TEST_SUITE_P(Cases, DownloadWindowPlacement,
                         testing::Values(PlacementCase{"SmallHost", 800, 600, false, false, 1024, 638},
                                         PlacementCase{"Edges", 1024, 768, false, false, 1024, 638},
                                         PlacementCase{"JustBelow", 1023, 767, false, false, 1024, 638},
                                         PlacementCase{"LargeHost", 1600, 1200, false, false, 1600, 1070},
                                         PlacementCase{"Minimums", 1600, 1200, true, true, 748, 140}),
                         [](const testing::TestParamInfo<PlacementCase>& p) { return std::string(p.param.name); });

}  // namespace

namespace {

std::shared_ptr<Norvane::SmartCard::CardDevice> ReaderSideOf(const std::shared_ptr<TavroDevices::SimulatorCard>& card) {
    return std::shared_ptr<Norvane::SmartCard::CardDevice>(card, &card->ReaderSide());
}

TEST(DownloadScript, WholeScriptOntoTheSimulatorCard) {
    auto card = std::make_shared<TavroDevices::SimulatorCard>();
    ServerWithWindow s(ReaderSideOf(card));
    const std::string script = PlainScript();
    ASSERT_EQ(s.server->DownloadScript(script), 0) << s.server->ErrorMessage;
    EXPECT_TRUE(s.boxes->Shown().empty());
    ASSERT_NE(s.server->StatusWindow(), nullptr);
    EXPECT_EQ(s.server->currentScript, script) << "the window gives the full path after a download";
    const auto& w = s.LastWindow();
    EXPECT_EQ(w.Now(StatusBoxId::Result), "Script Downloaded OK");
    auto results = w.History(StatusBoxId::Result);
    EXPECT_NE(std::find(results.begin(), results.end(), "Script Initialised OK"), results.end());
    EXPECT_THAT(s.server->GetLoadedScriptName().Name, testing::EndsWith("sample1-pse-dda-online.txt"));
    // 750 ms after the card was found, 100 ms before the attempt.
    EXPECT_EQ(s.sleeper->TotalMilliseconds(), 850);
}

TEST(DownloadScript, MissingScriptStillGoesToTheCardAndEndsWithStatus5) {
    auto card = std::make_shared<TavroDevices::SimulatorCard>();
    ServerWithWindow s(ReaderSideOf(card));
    EXPECT_EQ(s.server->DownloadScript(TavroTest::ShortSampleFolder() + "no-such-script.txt"), 5);
    ASSERT_EQ(s.boxes->Shown().size(), 1u);
    EXPECT_EQ(s.boxes->Shown()[0].text, "Error on Download   Status:5\nTest Script file not found. Check path");
    EXPECT_THAT(s.server->GetLoadedScriptName().Name, testing::EndsWith("no-such-script.txt"));
}

}  // namespace

namespace {

TEST(DownloadScript, VetraEditionAsksForTheVetraCardAndTriesAgain) {
    auto card = std::make_shared<TavroDevices::SimulatorCard>();  // a standard edition card
    ServerWithWindow s(ReaderSideOf(card), true);
    auto swapped = std::make_shared<bool>(false);
    s.prepare = [card, swapped](RecordingStatusView& view) {
        view.WhenBox(StatusBoxId::Advice, "Please remove card", [card, swapped](TavroServer::StatusWindowEvents&) {
            card->MoveTo(TavroDevices::CardPlace::Away);
            TavroDevices::CardState vetra;
            vetra.variant.edition = TavroDevices::Edition::Vetra;
            card->SetState(vetra);
            *swapped = true;
        });
        view.When(
            [swapped](const TavroTest::ViewRecord& r) {
                return *swapped && r.Now(StatusBoxId::Advice) == "Place Vetra Card in or on reader";
            },
            [card](TavroServer::StatusWindowEvents&) { card->MoveTo(TavroDevices::CardPlace::Reader); });
    };

    ASSERT_EQ(s.server->DownloadScript(PlainScript()), 0) << s.server->ErrorMessage;
    // The wrong card's message, then nothing more: the second attempt succeeds.
    ASSERT_EQ(s.boxes->Shown().size(), 1u);
    EXPECT_EQ(s.boxes->Shown()[0].text,
              TavroServer::clsScriptError::GetErrorText(TavroServer::ScriptError::VETRACARD_REQUIRED));
    EXPECT_EQ(s.LastWindow().Now(StatusBoxId::Result), "Script Downloaded OK");
    EXPECT_TRUE(*swapped);
    EXPECT_FALSE(s.LastWindow().gaveUp);
}

}  // namespace
