// The status window as a Qt dialog on the offscreen platform, driven by the
// real window logic on a server whose virtual reader holds a fixed-answer card.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <atomic>
#include <thread>

#include "server/WindowFixture.h"
#include "server/frmStatusWindow.h"
#include "server/qt/QtMessageBox.h"
#include "server/qt/QtStatusView.h"
#include "server/qt/QtStatusWindow.h"
#include "views/ViewServer.h"

namespace {

using namespace std::chrono_literals;
using TavroServer::ActionState;
using TavroServer::ContentBox;
using TavroServer::DialogResult;
using TavroServer::QtStatusView;
using TavroServer::WorkerAction;

template <typename T>
T* Control(QWidget* window, const char* name) {
    T* control = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

QString GroupTitle(QWidget* window, const char* name) {
    auto* group = Control<QGroupBox>(window, name);
    return group ? group->title() : QString();
}

// The colour a widget shows at its left edge, half way down (clear of its text).
QColor ShownColour(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    return image.pixelColor(3, image.height() / 2);
}

// The boxes show the CR LF line ends of the server's texts as line feeds.
std::string WithoutCr(std::string text) {
    std::erase(text, '\r');
    return text;
}

// A window on a server, with its Qt view at hand.
struct QtWindow {
    explicit QtWindow(TavroServer::KestrixTavroServer& server, std::chrono::milliseconds tick = 750ms) {
        auto made = std::make_unique<QtStatusView>(tick);
        view = made.get();
        window = std::make_unique<TavroServer::frmStatusWindow>(server, std::move(made));
    }
    QWidget* W() const { return view->Window(); }
    // Runs check inside the modal run, then lets the operator press Stop.
    void WhileShown(std::function<void()> check) {
        view->Post([this, check = std::move(check)] {
            check();
            QTest::mouseClick(Control<QPushButton>(W(), "btnStop"), Qt::LeftButton);
        });
    }
    QtStatusView* view;
    std::unique_ptr<TavroServer::frmStatusWindow> window;
};

TEST(StatusWindowQt, HasEveryControlWithItsCaption) {
    QtStatusView view;
    QWidget* w = view.Window();
    EXPECT_EQ(w->windowTitle(), "  Card Interface Controls");
    EXPECT_TRUE(w->windowFlags() & Qt::Tool);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);  // it acts as STOP
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_EQ(w->size(), QSize(1016, 742));
    EXPECT_EQ(w->minimumSize(), QSize(748, 140));
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(248, 248, 248));

    EXPECT_EQ(GroupTitle(w, "grpCurrentTest"), "Current Test ");
    EXPECT_EQ(GroupTitle(w, "grpControls"), "Controls");
    EXPECT_EQ(GroupTitle(w, "grpTestPlan"), "Test Plan");
    EXPECT_EQ(GroupTitle(w, "grpCardRequired"), "Test Card Required");
    EXPECT_EQ(GroupTitle(w, "grpTestScriptDetails"), "Test Script Details");
    EXPECT_EQ(GroupTitle(w, "grpTerminalConfig"), "Test Prerequisites - Terminal Configuration");
    EXPECT_EQ(GroupTitle(w, "grpHostConfig"), "Test Prerequisites - Host Configuration");
    EXPECT_EQ(GroupTitle(w, "grpTransactionDetails"), "Transaction Details");
    for (auto [name, caption] : {std::pair{"lblTestCase", "Test Case"},
                                 {"lblTestScript", "Test Script"},
                                 {"lblPreviousScript", "Previous Script"},
                                 {"lblAction", "Action:"},
                                 {"lblResult", "Result:"},
                                 {"lblAdvice", "Advice:"}})
        if (auto* label = Control<QLabel>(w, name)) {
            EXPECT_EQ(label->text(), caption) << name;
        }

    auto* status = Control<QPushButton>(w, "btnStatus");
    EXPECT_EQ(status->text(), "Downloading the Test Script");
    EXPECT_FALSE(status->isEnabled());
    EXPECT_TRUE(status->isFlat());
    auto* obs = Control<QPushButton>(w, "btnTerminalObs");
    EXPECT_EQ(obs->text(), "Terminal Observation Required");
    EXPECT_FALSE(obs->isVisibleTo(w));
    auto* noScript = Control<QPushButton>(w, "btnNoScript");
    EXPECT_EQ(noScript->text(), "No Script. Press STOP when ready");
    EXPECT_FALSE(noScript->isVisibleTo(w));
    EXPECT_EQ(ShownColour(status), QColor(220, 220, 220));
    EXPECT_EQ(ShownColour(obs), QColor(255, 0, 0));
    EXPECT_EQ(ShownColour(noScript), QColor(65, 105, 225));

    EXPECT_EQ(Control<QPushButton>(w, "btnStop")->toolTip(), "STOP all card interaction");
    auto* replay = Control<QPushButton>(w, "btnReplay");
    EXPECT_EQ(replay->toolTip(), "Return to Previous Script");
    EXPECT_FALSE(replay->isEnabled());
    auto* force = Control<QPushButton>(w, "btnForce");
    EXPECT_EQ(force->text(), "Force");
    EXPECT_EQ(force->toolTip(), "CTRL-click to Force log Upload");
    EXPECT_DOUBLE_EQ(force->font().pointSizeF(), 6.5);
    EXPECT_FALSE(force->font().bold());
    EXPECT_FALSE(Control<QLineEdit>(w, "txtPreviousScript")->isEnabled());
    for (const char* name : {"txtTestCase", "txtTestScript", "txtAction", "txtResult"})
        EXPECT_TRUE(Control<QLineEdit>(w, name)->isReadOnly()) << name;
    for (const char* name :
         {"txtAdvice", "txtTestScriptDetails", "txtTerminalConfig", "txtHostConfig", "txtTransactionDetails"})
        EXPECT_TRUE(Control<QPlainTextEdit>(w, name)->isReadOnly()) << name;
    EXPECT_TRUE(Control<QTextEdit>(w, "txtTestPlan")->isReadOnly());
    auto* details = Control<QPlainTextEdit>(w, "txtTestScriptDetails");
    EXPECT_EQ(details->font().family(), "Arial");
    EXPECT_EQ(details->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(details->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    auto* terminal = Control<QPlainTextEdit>(w, "txtTerminalConfig");
    EXPECT_TRUE(terminal->font().bold());
    EXPECT_DOUBLE_EQ(terminal->font().pointSizeF(), 10);
    auto* card = Control<QPushButton>(w, "btnCardRequired");
    EXPECT_EQ(card->text(), "Required Card");
    EXPECT_TRUE(card->font().bold());
    EXPECT_EQ(Control<QGroupBox>(w, "grpCardRequired")->height(), 80);

    EXPECT_EQ(Control<QSplitter>(w, "scTesting")->orientation(), Qt::Vertical);
    EXPECT_EQ(Control<QSplitter>(w, "scTestingTop")->orientation(), Qt::Vertical);
    EXPECT_EQ(Control<QSplitter>(w, "scTestingTestplan")->orientation(), Qt::Horizontal);
    EXPECT_EQ(Control<QSplitter>(w, "scTestingPrereqs")->orientation(), Qt::Horizontal);
    EXPECT_EQ(Control<QTimer>(w, "timer1")->interval(), 750);
}

// Load: the icons, gold behind the boxes that hold text, the panes' rule;
// then the worker's texts in the boxes, the pane proportions stored.
TEST(StatusWindowQt, LoadAndTheWorkersTexts) {
    auto card = TavroTest::FixedCard();
    card->SetPresent(false);
    TavroTest::ServerWithWindow s(card);
    QtWindow q(*s.server);
    q.window->Place(10, 110, 1016, 742);
    q.window->SetContent(ContentBox::TerminalConfig, "Terminal: floor limit 0");
    q.window->SetContent(ContentBox::HostConfig, "Host: online");
    q.window->SetContent(ContentBox::TransactionDetails, "");
    q.window->DoAction(WorkerAction::WaitForCardRelease);
    EXPECT_EQ(q.window->ShowDialog(), DialogResult::OK);

    QWidget* w = q.W();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(Control<QPushButton>(w, "btnStop")->icon().isNull());
    EXPECT_FALSE(Control<QPushButton>(w, "btnReplay")->icon().isNull());
    const QColor gold(255, 215, 0);
    EXPECT_EQ(Control<QPlainTextEdit>(w, "txtTerminalConfig")->palette().color(QPalette::Base), gold);
    EXPECT_EQ(Control<QPlainTextEdit>(w, "txtHostConfig")->palette().color(QPalette::Base), gold);
    EXPECT_EQ(Control<QPlainTextEdit>(w, "txtTransactionDetails")->palette().color(QPalette::Base),
              QApplication::palette().color(QPalette::Light));

    // h = 742 - 140 = 602: the outer divider at 505, the inner at 505 - 84.
    EXPECT_EQ(q.view->PaneSize(TavroServer::Pane::TransInfo), 602);
    EXPECT_EQ(q.view->PaneDivider(TavroServer::Pane::TransInfo), 505);
    EXPECT_EQ(q.view->PaneDivider(TavroServer::Pane::HostInfo), 421);
    EXPECT_EQ(Control<QSplitter>(w, "scTestingTop")->height(), 505);
    EXPECT_EQ(s.settings->GetOr("TransInfoSplitRatio", ""), "84");

    EXPECT_EQ(Control<QLineEdit>(w, "txtAction")->text(), "Wait for card removal");
    EXPECT_EQ(Control<QLineEdit>(w, "txtResult")->text(), "OK");
    EXPECT_EQ(Control<QPlainTextEdit>(w, "txtAdvice")->toPlainText(), "");
}

TEST(StatusWindowQt, StoredProportionsPlaceTheDividers) {
    auto card = TavroTest::FixedCard();
    card->SetPresent(false);
    TavroTest::ServerWithWindow s(card);
    s.settings->Set("TestPlanSplitRatio", "50");
    s.settings->Set("HostTermSplitRatio", "0");  // "0" counts as absent
    QtWindow q(*s.server);
    q.window->DoAction(WorkerAction::WaitForCardRelease);
    q.window->ShowDialog();
    const int width = q.view->PaneSize(TavroServer::Pane::TestPlan);
    EXPECT_EQ(q.view->PaneDivider(TavroServer::Pane::TestPlan), 50 * width / 100);
    // Where the window's designer put it.
    EXPECT_EQ(q.view->PaneDivider(TavroServer::Pane::HostTerm), 503);
}

TEST(StatusWindowQt, ForceNeedsACtrlClickAlone) {
    TavroTest::ServerWithWindow s(TavroTest::FixedCard());
    ASSERT_TRUE(s.server->CheckForCardPresence());  // the worker waits for its removal
    QtWindow q(*s.server);
    q.window->DoAction(WorkerAction::WaitForCardRelease);
    std::vector<bool> flags;
    q.WhileShown([&] {
        auto* force = Control<QPushButton>(q.W(), "btnForce");
        QTest::mouseClick(force, Qt::LeftButton);
        flags.push_back(q.window->ForceUploadIfCardPresent);
        QTest::mouseClick(force, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
        flags.push_back(q.window->ForceUploadIfCardPresent);
        QTest::mouseClick(force, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier);
        flags.push_back(q.window->ForceUploadIfCardPresent);
        QTest::mouseClick(force, Qt::LeftButton, Qt::ControlModifier);
        flags.push_back(q.window->ForceUploadIfCardPresent);
        // Escape leaves the window open.
        QTest::keyClick(q.W(), Qt::Key_Escape);
        EXPECT_TRUE(q.W()->isVisible());
    });
    EXPECT_EQ(q.window->ShowDialog(), DialogResult::Cancel);
    EXPECT_EQ(flags, (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(q.window->ActionStatus, ActionState::UserCancel);
}

// The window's close button (a close request from the window system) acts
// as STOP: the wait ends as the operator's cancel, as a click on STOP would.
TEST(StatusWindowQt, TheCloseButtonActsAsStop) {
    TavroTest::ServerWithWindow s(TavroTest::FixedCard());
    ASSERT_TRUE(s.server->CheckForCardPresence());  // the worker waits for its removal
    QtWindow q(*s.server);
    q.window->DoAction(WorkerAction::WaitForCardRelease);
    q.view->Post([&] { q.W()->close(); });
    EXPECT_EQ(q.window->ShowDialog(), DialogResult::Cancel);
    EXPECT_EQ(q.window->ActionStatus, ActionState::UserCancel);
}

TEST(StatusWindowQt, SignsBlinkWithTheTimer) {
    TavroTest::ServerWithWindow s(TavroTest::FixedCard());
    ASSERT_TRUE(s.server->CheckForCardPresence());
    s.server->ObsRequired = true;
    QtWindow q(*s.server, 10ms);
    q.window->DoAction(WorkerAction::WaitForCardRelease);
    int changes = 0;
    int samples = 0;
    bool noScriptSeen = false;
    QTimer sampler;
    q.view->Post([&] {
        auto* obs = Control<QPushButton>(q.W(), "btnTerminalObs");
        auto* noScript = Control<QPushButton>(q.W(), "btnNoScript");
        bool last = obs->isVisible();
        QObject::connect(&sampler, &QTimer::timeout, [&, obs, noScript, last]() mutable {
            noScriptSeen = noScriptSeen || noScript->isVisible();
            if (obs->isVisible() != last) {
                last = !last;
                ++changes;
            }
            if (changes >= 4 || ++samples > 2000) {
                sampler.stop();
                QTest::mouseClick(Control<QPushButton>(q.W(), "btnStop"), Qt::LeftButton);
            }
        });
        sampler.start(2);
    });
    EXPECT_EQ(q.window->ShowDialog(), DialogResult::Cancel);
    EXPECT_GE(changes, 4);
    EXPECT_FALSE(noScriptSeen) << "NoScript is not set: its sign stays hidden";
}

// A download whose card refuses the commands: the failure's text in bold in
// the Result box, the download's title and status sign.
TEST(StatusWindowQt, FailedDownloadShowsItsTextInBold) {
    TavroTest::ServerWithWindow s(TavroTest::FixedCard());
    QtWindow q(*s.server);
    q.window->m_ScriptName = TavroTest::ShortSample("sample1-pse-dda-online.txt");
    q.window->m_CurrentScript = "sample1-pse-dda-online";
    q.window->DoAction(WorkerAction::DownloadScriptToCard);
    EXPECT_EQ(q.window->ShowDialog(), DialogResult::OK);
    ASSERT_NE(q.window->Status, 0);

    QWidget* w = q.W();
    auto* result = Control<QLineEdit>(w, "txtResult");
    EXPECT_EQ(result->text().toStdString(), WithoutCr(q.window->ErrorText));
    EXPECT_TRUE(result->font().bold());
    EXPECT_FALSE(Control<QLineEdit>(w, "txtAction")->font().bold());
    EXPECT_EQ(w->windowTitle(), " Downloading script: sample1-pse-dda-online");
    auto* status = Control<QPushButton>(w, "btnStatus");
    EXPECT_EQ(status->text(), "Downloading the Test Script");
    EXPECT_EQ(ShownColour(status), QColor(124, 252, 0));
}

TEST(StatusWindowQt, ControlsGroupFollowsTheWidthRule) {
    TavroTest::ServerWithWindow s(TavroTest::FixedCard());
    ASSERT_TRUE(s.server->CheckForCardPresence());
    QtWindow q(*s.server);
    std::vector<int> widths;
    q.WhileShown([&] {
        auto* controls = Control<QGroupBox>(q.W(), "grpControls");
        for (int width : {900, 951, 1200, 950, 1016}) {
            q.W()->resize(width, 700);
            widths.push_back(controls->width());
        }
        // Stretching keeps the group's right edge where the window's is.
        EXPECT_EQ(controls->geometry().right(), q.W()->width() - 7);
    });
    q.window->DoAction(WorkerAction::WaitForCardRelease);
    q.window->ShowDialog();
    // 951 and 950 set nothing: the fixed group stays 220, the stretching one
    // keeps following the window's right edge (1200 - 534 - 250).
    EXPECT_EQ(widths, (std::vector<int>{220, 220, 666, 416, 482}));
}

// The filled window as the operator sees it. With TAVRO_SCREENSHOT_DIR set
// the picture is saved there.
TEST(StatusWindowQt, FilledWindowShowsTheTestPlanFromItsRtf) {
    auto card = TavroTest::FixedCard();
    TavroTest::ServerWithWindow s(card);
    ASSERT_TRUE(s.server->CheckForCardPresence());
    s.server->ObsRequired = true;
    QtWindow q(*s.server);
    q.window->Place(0, 100, 1024, 742);
    q.window->SetContent(ContentBox::TestCase, "2CM.001.00 Online approval");
    q.window->SetContent(ContentBox::TestScript, "sample1-pse-dda-online");
    q.window->SetContent(ContentBox::PreviousScript, "sample0-previous");
    q.window->SetContent(ContentBox::TestPlan,
                         "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 {\\b Objective}\\par Check the terminal goes "
                         "\\i online\\i0  for a purchase.\\par\\par {\\b Steps}\\par 1. Insert the card\\par 2. "
                         "Amount 12\\'2c00 \\'80\\par}");
    q.window->SetContent(ContentBox::CardRequired, "Visa CVN 10");
    q.window->SetContent(ContentBox::TestScriptDetails, "Script: sample1\r\nKeys: test\r\nAID A0000000031010");
    q.window->SetContent(ContentBox::TerminalConfig, "Floor limit 0\r\nTAC online FFFFFFFFFF");
    q.window->SetContent(ContentBox::HostConfig, "");
    q.window->SetContent(ContentBox::TransactionDetails, "Purchase 12.00 EUR");
    q.window->DoAction(WorkerAction::WaitForCardRelease);
    q.WhileShown([&] {
        auto* plan = Control<QTextEdit>(q.W(), "txtTestPlan");
        EXPECT_EQ(plan->document()->toPlainText(),
                  QString::fromLatin1("Objective\nCheck the terminal goes online for a purchase.\n\nSteps\n"
                                      "1. Insert the card\n2. Amount 12,00 ") +
                      QChar(0x20AC));  // the euro sign of Windows-1252
        const QTextBlock first = plan->document()->firstBlock();
        EXPECT_EQ(first.begin().fragment().charFormat().fontWeight(), QFont::Bold);
        const QTextBlock second = first.next();
        bool italicSeen = false;
        for (auto it = second.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().fontItalic()) {
                EXPECT_EQ(it.fragment().text(), "online");
                italicSeen = true;
            }
        EXPECT_TRUE(italicSeen);
        EXPECT_EQ(Control<QPlainTextEdit>(q.W(), "txtTestScriptDetails")->toPlainText(),
                  "Script: sample1\nKeys: test\nAID A0000000031010");
        EXPECT_EQ(ShownColour(Control<QPushButton>(q.W(), "btnCardRequired")), QColor(255, 235, 205));
        if (const QByteArray dir = qgetenv("TAVRO_SCREENSHOT_DIR"); !dir.isEmpty()) {
            q.W()->grab().save(QString::fromLocal8Bit(dir) + "/status-window.png");
            q.view->SetSignVisible(TavroServer::Sign::TerminalObservation, true);
            q.view->SetSignVisible(TavroServer::Sign::NoScript, true);
            // The smallest window: only the two groups, the Controls group narrow.
            q.W()->resize(748, 140);
            q.W()->grab().save(QString::fromLocal8Bit(dir) + "/status-window-minimum.png");
        }
    });
    EXPECT_EQ(q.window->ShowDialog(), DialogResult::Cancel);
}

// Closes the message box that comes up next, noting what it showed.
struct BoxCloser {
    BoxCloser() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            text = box->text();
            caption = box->windowTitle();
            icon = box->icon();
            buttons = box->standardButtons();
            box->button(buttons & QMessageBox::Ok ? QMessageBox::Ok : QMessageBox::No)->click();
            ++closed;
        });
        timer.start(5);
    }
    QTimer timer;
    QString text, caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    int closed = 0;
};

TEST(StatusWindowQt, MessageBoxesHaveTheirCaptionButtonsAndIcon) {
    TavroServer::QtMessageBox boxes;
    {
        BoxCloser closer;
        boxes.Show("Error on Download   Status:5\r\nTest Script file not found. Check path", "KestrixTavro",
                   Tavro::MessageButtons::OK, Tavro::MessageIcon::Error);
        EXPECT_EQ(closer.closed, 1);
        EXPECT_EQ(closer.text, "Error on Download   Status:5\nTest Script file not found. Check path");
        EXPECT_EQ(closer.caption, "KestrixTavro");
        EXPECT_EQ(closer.icon, QMessageBox::Critical);
        EXPECT_EQ(closer.buttons, QMessageBox::Ok);
    }
    {
        // From a worker: the box comes up on the window's thread and the worker waits for it.
        BoxCloser closer;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            boxes.Show("Card is not a Vetra card", "Wrong card", Tavro::MessageButtons::YesNo,
                       Tavro::MessageIcon::Warning);
            done = true;
        });
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        worker.join();
        EXPECT_EQ(closer.closed, 1);
        EXPECT_EQ(closer.text, "Card is not a Vetra card");
        EXPECT_EQ(closer.caption, "Wrong card");
        EXPECT_EQ(closer.icon, QMessageBox::Warning);
        EXPECT_EQ(closer.buttons, QMessageBox::Yes | QMessageBox::No);
    }
}

// The whole download through the server, in a Qt window, its outcome in a
// Qt message box on the host's thread.
TEST(StatusWindowQt, ServerDownloadInTheQtWindowWithItsMessageBox) {
    auto settings = std::make_shared<Tavro::MemorySettings>();
    auto server = TavroTest::ServerWithViews(TavroServer::InstallQtViews, settings);
    BoxCloser closer;
    const int32_t status = server->DownloadScript(TavroTest::SampleScript());
    ASSERT_NE(status, 0) << "the fixed-answer card takes no download";
    EXPECT_EQ(closer.closed, 1);
    EXPECT_EQ(closer.text.toStdString(),
              "Error on Download   Status:" + std::to_string(status) + "\n" + WithoutCr(server->ErrorMessage));
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible()) << top->objectName().toStdString() << " is still open";
    EXPECT_FALSE(settings->GetOr("TransInfoSplitRatio", "").empty()) << "the window stored its proportions";
}

}  // namespace

// Widgets need a QApplication; test discovery runs this binary without the
// test environment, so the platform defaults to offscreen here.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
