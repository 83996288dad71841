// The please-wait window as a Qt window, on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include "HostLogFixture.h"
#include "hostlog/PleaseWaitQtView.h"

namespace {

using KestrixTavroTIP::PleaseWaitQtView;
using KestrixTavroTIP::PleaseWaitTexts;

template <typename T>
T* Control(QWidget* window, const char* name) {
    T* control = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

TEST(HostLogPleaseWaitWindow, HasItsControlsAndShowsTheTexts) {
    auto now = std::chrono::steady_clock::time_point{};
    PleaseWaitQtView view([&] { return now; });
    EXPECT_EQ(view.Window(), nullptr);

    PleaseWaitTexts texts;
    view.Show(texts);
    QWidget* window = view.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(227, 78));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_TRUE(window->windowFlags() & Qt::Tool);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_EQ(window->windowTitle(), " Scanning Host Log for Transactions");

    auto* head = Control<QLabel>(window, "StatusHead");
    auto* status = Control<QLabel>(window, "Status");
    auto* dots = Control<QLabel>(window, "Dots");
    auto* bar = Control<QProgressBar>(window, "ProgressBar");
    ASSERT_TRUE(head && status && dots && bar);
    EXPECT_EQ(head->geometry(), QRect(12, 9, 204, 18));
    EXPECT_EQ(status->geometry(), QRect(9, 27, 164, 13));
    EXPECT_EQ(bar->geometry(), QRect(20, 47, 188, 13));
    EXPECT_EQ(dots->pos(), QPoint(174, 27));
    EXPECT_EQ(head->alignment(), Qt::AlignHCenter | Qt::AlignTop);
    EXPECT_EQ(status->alignment(), Qt::AlignCenter);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(head->text(), " Head text");
    EXPECT_EQ(status->text(), "Processing");
    EXPECT_EQ(dots->text(), "...");

    texts.Title = "Scanning Host Log for transactions";
    texts.StatusHead = "0200 Request";
    texts.Status = "Line 12";
    texts.Dots = "....";
    texts.ProgressBar = 40;
    view.Repaint(texts);  // within 50 ms of the last paint: held back
    EXPECT_EQ(head->text(), " Head text");
    now += std::chrono::milliseconds(60);
    view.Repaint(texts);
    EXPECT_EQ(window->windowTitle(), "Scanning Host Log for transactions");
    EXPECT_EQ(head->text(), "0200 Request");
    EXPECT_EQ(status->text(), "Line 12");
    EXPECT_EQ(dots->text(), "....");
    EXPECT_EQ(dots->width(), dots->sizeHint().width());
    EXPECT_EQ(bar->value(), 40);

    view.Close();
    EXPECT_EQ(view.Window(), nullptr);
    view.Close();
}

// The scan holds the thread: the view handles the window system's events
// when it paints, or a real display shows a blank box for the whole scan.
TEST(HostLogPleaseWaitWindow, HandlesWindowEventsWhileTheScanRuns) {
    auto now = std::chrono::steady_clock::time_point{};
    PleaseWaitQtView view([&] { return now; });
    PleaseWaitTexts texts;
    view.Show(texts);
    int handled = 0;
    QMetaObject::invokeMethod(
        qApp, [&] { ++handled; }, Qt::QueuedConnection);
    texts.ProgressBar = 10;
    view.Repaint(texts);  // held back: no paint, no events
    EXPECT_EQ(handled, 0);
    now += std::chrono::milliseconds(60);
    view.Repaint(texts);
    EXPECT_EQ(handled, 1);
    view.Close();
}

QWidget* ShownPleaseWaitWindow() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "frmPleaseWait" && top->isVisible()) return top;
    return nullptr;
}

// The splitter's own view, from the module beside the library, as a host
// with a QApplication gets it.
TEST(HostLogPleaseWaitWindow, SplitterUsesTheWindowWhenAQApplicationRuns) {
    auto view = KestrixTavroTIP::MakeDefaultPleaseWaitView();
    {
        KestrixTavroTIP::frmPleaseWait form(*view);
        form.Show();
        QWidget* window = ShownPleaseWaitWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), " Scanning Host Log for Transactions");
    }
    EXPECT_EQ(ShownPleaseWaitWindow(), nullptr);

    HostLogTest::TempFile file(HostLogTest::Lines(HostLogTest::Join(
        {HostLogTest::Request("0100", "000001"), HostLogTest::Response("0110", "000001", "OK"), {HostLogTest::kEnd}})));
    KestrixTavroTIP::TrafficSplitter splitter(file.Path());
    splitter.SplitFullLogIntoPairs();
    EXPECT_EQ(splitter.FullHostLogPairs.Count(), 1);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());  // closed and gone after the scan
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
