// The status window's own logic: its buttons, timer, size rule, stored pane
// proportions and the wait-for-removal worker.
#include <gtest/gtest.h>

#include "cardlib/CWinScard.h"
#include "cardlib/NullReaderBackend.h"
#include "core/MessageBox.h"
#include "core/Settings.h"
#include "core/Sleeper.h"
#include "interp/clsInterpretationDefs.h"
#include "server/WindowFixture.h"
#include "server/frmStatusWindow.h"

namespace {

using TavroServer::ActionState;
using TavroServer::DialogResult;
using TavroServer::Pane;
using TavroServer::Sign;
using TavroServer::StatusBoxId;
using TavroServer::StatusWindowEvents;
using TavroServer::WorkerAction;
using TavroTest::RecordingStatusView;

// A window made directly on a server, with its recording view at hand.
struct Window {
    explicit Window(TavroServer::KestrixTavroServer& server) {
        auto made = std::make_unique<RecordingStatusView>();
        view = made.get();
        window = std::make_unique<TavroServer::frmStatusWindow>(server, std::move(made));
    }
    RecordingStatusView* view;
    std::unique_ptr<TavroServer::frmStatusWindow> window;
};

TEST(StatusWindow, TimerBlinksOnlyTheSignsWhoseFlagIsSet) {
    TavroTest::ServerWithWindow s(TavroTest::FixedCard());
    Window w(*s.server);
    const auto& record = *w.view->Record();
    EXPECT_TRUE(record.timerRunning) << "the timer runs from the window's creation";

    w.window->timer1_Tick();
    EXPECT_FALSE(record.signVisible.at(Sign::TerminalObservation));
    EXPECT_FALSE(record.signVisible.at(Sign::NoScript));

    s.server->ObsRequired = true;
    w.window->timer1_Tick();
    EXPECT_TRUE(record.signVisible.at(Sign::TerminalObservation));
    EXPECT_FALSE(record.signVisible.at(Sign::NoScript));
    s.server->NoScript = true;
    w.window->timer1_Tick();
    EXPECT_FALSE(record.signVisible.at(Sign::TerminalObservation));
    EXPECT_TRUE(record.signVisible.at(Sign::NoScript));
}

// What a card action lends the window, without a server: a reader stack with
// no reader, and the flags as the host would set them.
class LoanWithoutServer : public TavroServer::CardActionLoan {
public:
    Norvane::SmartCard::CWinScard& LentReader() override { return reader; }
    TavroServer::clsInterpretationDefs& Interpretations() override { return defs; }
    bool IsVetraCard() const override { return false; }
    bool CheckForCardPresence() override { return false; }
    bool CardPresentNow() const override { return false; }
    void WaitForCardChange() override {}
    std::shared_ptr<Tavro::Settings> SharedSettings() const override { return settings; }
    Tavro::Sleeper& Sleeper() override { return sleeper; }
    Tavro::MessageBoxPort& MessageBox() override { return boxes; }
    const std::string& HostAppName() const override { return appName; }
    std::atomic<bool>& ObsRequiredFlag() override { return obsRequired; }
    bool NoScriptNow() const override { return noScript; }
    void SetLogOnCard(bool) override {}
    void SetCurrentScript(const std::string&) override {}

    Norvane::SmartCard::CWinScard reader{std::make_unique<Norvane::SmartCard::NullReaderBackend>()};
    TavroServer::clsInterpretationDefs defs{std::filesystem::path(TAVRO_DEFAULT_DEFS_DIR)};
    std::shared_ptr<Tavro::MemorySettings> settings = std::make_shared<Tavro::MemorySettings>();
    Tavro::FastSleeper sleeper;
    Tavro::RecordingMessageBox boxes;
    std::string appName = "window test";
    std::atomic<bool> obsRequired{false};
    bool noScript = false;
};

TEST(StatusWindow, TimerBlinksFromTheLentFlagsWithoutAServer) {
    LoanWithoutServer loan;
    auto made = std::make_unique<RecordingStatusView>();
    const auto& record = *made->Record();
    TavroServer::frmStatusWindow window(loan, std::move(made));
    loan.obsRequired = true;
    window.timer1_Tick();
    EXPECT_TRUE(record.signVisible.at(Sign::TerminalObservation));
    EXPECT_FALSE(record.signVisible.at(Sign::NoScript));
    loan.noScript = true;
    window.timer1_Tick();
    EXPECT_FALSE(record.signVisible.at(Sign::TerminalObservation));
    EXPECT_TRUE(record.signVisible.at(Sign::NoScript));
}

TEST(StatusWindow, ForceNeedsTheControlKeyAlone) {
    TavroTest::ServerWithWindow s(TavroTest::FixedCard());
    Window w(*s.server);
    for (TavroServer::KeyModifiers keys :
         {TavroServer::KeyModifiers{false, false, false}, TavroServer::KeyModifiers{true, true, false},
          TavroServer::KeyModifiers{true, false, true}, TavroServer::KeyModifiers{false, true, false}}) {
        w.window->btnForce_Click(keys);
        EXPECT_FALSE(w.window->ForceUploadIfCardPresent);
    }
    w.window->btnForce_Click({true, false, false});
    EXPECT_TRUE(w.window->ForceUploadIfCardPresent);
    // Nothing in the window clears it again.
    w.window->btnForce_Click({false, false, false});
    EXPECT_TRUE(w.window->ForceUploadIfCardPresent);
}

TEST(StatusWindow, ControlsGroupFollowsTheWidthOutsideTheTwoMiddleWidths) {
    TavroTest::ServerWithWindow s(TavroTest::FixedCard());
    Window w(*s.server);
    const auto& record = *w.view->Record();
    struct Step {
        int width;
        int controls;
        bool stretch;
    };
    // 950 and 951 keep what the width before them gave.
    for (Step step : {Step{949, 220, false}, Step{950, 220, false}, Step{951, 220, false}, Step{952, 418, true},
                      Step{951, 418, true}, Step{950, 418, true}, Step{1200, 666, true}}) {
        w.view->ResizeTo(step.width, 700);
        w.window->frmStatusWindow_SizeChanged();
        EXPECT_EQ(record.controlsWidth, step.controls) << step.width;
        EXPECT_EQ(record.controlsStretch, step.stretch) << step.width;
    }
}

struct StoreCase {
    const char* name;
    int divider, size;
    std::string stored;
};
void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

class StoredProportion : public testing::TestWithParam<StoreCase> {};

TEST_P(StoredProportion, WholePercentageWithTheHalfAddedThenRoundedToEven) {
    const StoreCase& c = GetParam();
    TavroTest::ServerWithWindow s(TavroTest::FixedCard());
    Window w(*s.server);
    w.view->SetPaneHeight(Pane::TransInfo, c.size);
    w.view->SetPaneDivider(Pane::TransInfo, c.divider);
    w.window->StoreWindowProportionsInRegistry();
    EXPECT_EQ(s.settings->GetOr("TransInfoSplitRatio", "(none)"), c.stored);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredProportion,
                         testing::Values(StoreCase{"WholeGoesUpToEven", 69, 100, "70"},
                                         StoreCase{"WholeStaysEven", 68, 100, "68"},
                                         StoreCase{"Fraction", 530, 602, "89"}, StoreCase{"Zero", 0, 602, "0"},
                                         // A pane without a size has no proportion: nothing is written.
                                         StoreCase{"NoSize", 10, 0, "(none)"}),
                         [](const testing::TestParamInfo<StoreCase>& p) { return std::string(p.param.name); });

// A window whose panes were never on screen (a console or silent one) keeps
// no proportions: the ones stored for the next shown window stay as they were.
TEST(StatusWindow, AHeadlessWindowLeavesTheStoredProportionsAlone) {
    TavroTest::ServerWithWindow s(TavroTest::FixedCard());
    s.settings->Set("TransInfoSplitRatio", "31");
    Window w(*s.server);
    w.view->panesShown = false;
    w.view->SetPaneHeight(Pane::TransInfo, 602);
    w.view->SetPaneDivider(Pane::TransInfo, 530);
    w.window->StoreWindowProportionsInRegistry();
    w.window->btnStop_Click();
    EXPECT_EQ(s.settings->GetOr("TransInfoSplitRatio", "(none)"), "31");
}

TEST(StatusWindow, LoadPlacesThePanesThenAppliesStoredProportions) {
    TavroTest::ServerWithWindow s(TavroTest::FixedCard());
    s.settings->Set("TestPlanSplitRatio", "50");
    s.settings->Set("HostTermSplitRatio", "0");  // counts as absent
    Window w(*s.server);
    w.view->ResizeTo(1016, 742);
    const int hostTermBefore = w.view->PaneDivider(Pane::HostTerm);
    w.window->frmStatusWindow_Load();

    // 742 - 140 = 602: scTesting 602 high with its divider at 505; scTestingTop
    // 505 high with its divider at 505 - 84.
    EXPECT_EQ(w.view->PaneSize(Pane::TransInfo), 602);
    EXPECT_EQ(w.view->PaneDivider(Pane::TransInfo), 505);
    EXPECT_EQ(w.view->PaneSize(Pane::HostInfo), 505);
    EXPECT_EQ(w.view->PaneDivider(Pane::HostInfo), 421);
    EXPECT_EQ(w.view->PaneDivider(Pane::TestPlan), w.view->PaneSize(Pane::TestPlan) / 2);
    EXPECT_EQ(w.view->PaneDivider(Pane::HostTerm), hostTermBefore);
    EXPECT_TRUE(s.boxes->Shown().empty());
}

TEST(StatusWindow, LoadShowsABadStoredValueAsAResourceError) {
    TavroTest::ServerWithWindow s(TavroTest::FixedCard());
    s.settings->Set("HostInfoSplitRatio", "4x");
    Window w(*s.server);
    w.window->frmStatusWindow_Load();
    ASSERT_EQ(s.boxes->Shown().size(), 1u);
    EXPECT_EQ(s.boxes->Shown()[0].text, "Error accessing resources!");
    EXPECT_NE(s.boxes->Shown()[0].caption.find("HostInfoSplitRatio"), std::string::npos);
}

TEST(StatusWindow, WaitForRemovalEndsWhenTheCardIsTaken) {
    auto card = TavroTest::FixedCard();
    TavroTest::ServerWithWindow s(card);
    ASSERT_TRUE(s.server->CheckForCardPresence());
    Window w(*s.server);
    w.view->WhenBox(StatusBoxId::Advice, "Please remove card and perform transaction in device",
                    [card](StatusWindowEvents&) { card->SetPresent(false); });
    w.window->DoAction(WorkerAction::WaitForCardRelease);
    EXPECT_EQ(w.window->ShowDialog(), DialogResult::OK);
    EXPECT_EQ(w.window->ActionStatus, ActionState::Complete);
    const auto& record = *w.view->Record();
    EXPECT_EQ(record.Now(StatusBoxId::Action), "Wait for card removal");
    EXPECT_EQ(record.Now(StatusBoxId::Result), "OK");
    EXPECT_EQ(record.Now(StatusBoxId::Advice), "");
    EXPECT_FALSE(s.server->m_CardPresent);
    // The completion stores the pane proportions.
    EXPECT_TRUE(s.settings->Get("TestPlanSplitRatio").has_value());
}

TEST(StatusWindow, StopWithNoScriptEndsAsASuccessWithAnEmptyLog) {
    auto card = TavroTest::FixedCard();
    TavroTest::ServerWithWindow s(card);
    ASSERT_TRUE(s.server->CheckForCardPresence());
    Window w(*s.server);
    w.window->m_LogText = "an earlier log";
    s.server->NoScript = true;
    // The card stays: only Stop ends the wait.
    w.view->WhenBox(StatusBoxId::Advice, "Please remove card and perform transaction in device",
                    [](StatusWindowEvents& window) { window.btnStop_Click(); });
    w.window->DoAction(WorkerAction::WaitForCardRelease);
    EXPECT_EQ(w.window->ShowDialog(), DialogResult::OK);
    EXPECT_EQ(w.window->ActionStatus, ActionState::Complete);
    EXPECT_EQ(w.window->m_LogText, "");
    EXPECT_FALSE(w.view->Record()->gaveUp);
}

TEST(StatusWindow, ActionStateSurvivesIntoTheNextActionOfTheSameWindow) {
    auto card = TavroTest::FixedCard();
    TavroTest::ServerWithWindow s(card);
    ASSERT_TRUE(s.server->CheckForCardPresence());
    Window w(*s.server);
    w.view->WhenBox(StatusBoxId::Advice, "Please remove card and perform transaction in device",
                    [](StatusWindowEvents& window) { window.btnStop_Click(); });
    w.window->DoAction(WorkerAction::WaitForCardRelease);
    EXPECT_EQ(w.window->ShowDialog(), DialogResult::Cancel);
    EXPECT_EQ(w.window->ActionStatus, ActionState::UserCancel);

    // A new action starts with a new script object (UserCancel false again);
    // the window's state carries over until the completion sets it.
    card->SetPresent(false);
    s.server->CheckForCardPresence();
    w.window->DoAction(WorkerAction::WaitForCardRelease);
    EXPECT_FALSE(w.window->ScriptProcessor->UserCancel);
    EXPECT_EQ(w.window->ShowDialog(), DialogResult::OK);
    EXPECT_EQ(w.window->ActionStatus, ActionState::Complete);
    EXPECT_EQ(w.view->Record()->modalRuns, 2);
}

}  // namespace
