// The please-wait window during a scan: what it shows, and the terminal view.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "HostLogFixture.h"
#include "hostlog/PleaseWaitConsoleView.h"

namespace {

using namespace HostLogTest;
using KestrixTavroTIP::PleaseWaitTexts;

struct RecordingView : KestrixTavroTIP::PleaseWaitView {
    std::vector<PleaseWaitTexts> shown, painted;
    int closed = 0;
    void Show(const PleaseWaitTexts& t) override { shown.push_back(t); }
    void Repaint(const PleaseWaitTexts& t) override { painted.push_back(t); }
    void Close() override { ++closed; }
};

TEST(HostLogPleaseWait, ShowsTheScanLineByLine) {
    auto log = Join({{"<BODY>"}, Request("0100", "000001"), Response("0110", "000001", "OK"), {Outside("gap"), kEnd}});
    TempFile file(Lines(log));
    auto view = std::make_shared<RecordingView>();
    KestrixTavroTIP::TrafficSplitter splitter(file.Path(), view);
    splitter.SplitFullLogIntoPairs();

    ASSERT_EQ(view->shown.size(), 1u);
    EXPECT_EQ(view->shown[0].Title, "Scanning Host Log for transactions");
    EXPECT_EQ(view->shown[0].StatusHead, "Scanning");
    EXPECT_EQ(view->shown[0].Status, "Processing");
    EXPECT_EQ(view->closed, 1);

    // Line i shows 100 * i / n percent and (i mod 10) - 1 dots.
    const std::size_t n = log.size();
    using Step = std::pair<int, std::string>;
    std::vector<Step> expected, seen;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t tenth = i % 10;
        Step step{static_cast<int>(100 * i / n), std::string(tenth <= 1 ? 0 : tenth - 1, '.')};
        if (expected.empty() || expected.back() != step) expected.push_back(step);
    }
    for (const auto& t : view->painted) {
        Step step{t.ProgressBar, t.Dots};
        if (seen.empty() || seen.back() != step) seen.push_back(step);
    }
    EXPECT_EQ(seen, expected);

    std::vector<std::string> heads, statuses;
    for (const auto& t : view->painted) {
        if (heads.empty() || heads.back() != t.StatusHead) heads.push_back(t.StatusHead);
        if (statuses.empty() || statuses.back() != t.Status) statuses.push_back(t.Status);
    }
    EXPECT_EQ(heads, (std::vector<std::string>{"Scanning", "0100 Request", "0110 Response", "Scanning"}));
    EXPECT_EQ(statuses.front(), "Processing");
    EXPECT_EQ(statuses[1], "Line 1");  // the request's mark line, the first captured
    EXPECT_EQ(statuses.back(), "Line " + std::to_string(n - 1));
}

// Over logs of fewer and of more lines than a hundred, line i shows 100 * i / n percent.
TEST(HostLogPleaseWait, ThePercentIsThatOfTheLinesScanned) {
    for (const std::size_t outsideRows : {3, 97, 98, 99, 100, 101, 1234}) {
        std::vector<std::string> lines{"<BODY>"};
        lines.insert(lines.end(), outsideRows, Outside("gap"));
        lines.push_back(kEnd);
        TempFile file(Lines(lines));
        auto view = std::make_shared<RecordingView>();
        KestrixTavroTIP::TrafficSplitter splitter(file.Path(), view);
        splitter.SplitFullLogIntoPairs();
        const std::size_t n = lines.size();
        std::vector<int> expected, seen;
        for (std::size_t i = 0; i < n; ++i) {
            if (expected.empty() || expected.back() != static_cast<int>(100 * i / n))
                expected.push_back(static_cast<int>(100 * i / n));
        }
        for (const auto& t : view->painted) {
            if (seen.empty() || seen.back() != t.ProgressBar) seen.push_back(t.ProgressBar);
        }
        EXPECT_EQ(seen, expected) << n << " lines";
    }
}

TEST(HostLogPleaseWait, ViewChoice) {
    using KestrixTavroTIP::ChoosePleaseWaitView;
    using Kind = KestrixTavroTIP::PleaseWaitViewKind;
    EXPECT_EQ(ChoosePleaseWaitView(true, true), Kind::Window);
    EXPECT_EQ(ChoosePleaseWaitView(true, false), Kind::Window);
    EXPECT_EQ(ChoosePleaseWaitView(false, true), Kind::Console);
    EXPECT_EQ(ChoosePleaseWaitView(false, false), Kind::Silent);
}

TEST(HostLogPleaseWait, ConsoleBarRedrawsWhenThePercentMovesAndWipesItselfAtTheEnd) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    ASSERT_NE(out, nullptr);
    auto now = std::chrono::steady_clock::time_point{};
    {
        KestrixTavroTIP::PleaseWaitConsoleView view(out, [&] { return now; });
        PleaseWaitTexts texts;
        texts.Title = "Scanning Host Log for transactions";
        texts.StatusHead = "Scanning";
        view.Show(texts);
        texts.Status = "Line 1";
        view.Repaint(texts);  // same percent, no time passed: not drawn
        texts.ProgressBar = 50;
        texts.StatusHead = "0100 Request";
        view.Repaint(texts);
        texts.Status = "Line 2";
        now += std::chrono::milliseconds(150);
        view.Repaint(texts);  // same percent, but a while later
        view.Close();
    }
    std::fclose(out);
    std::string written(buffer, size);
    std::free(buffer);

    const std::string first =
        "Scanning Host Log for transactions [" + std::string(30, ' ') + "]   0%  Scanning  Processing";
    const std::string second = "Scanning Host Log for transactions [" + std::string(15, '#') + std::string(15, ' ') +
                               "]  50%  0100 Request  Line 1";
    const std::string third = "Scanning Host Log for transactions [" + std::string(15, '#') + std::string(15, ' ') +
                              "]  50%  0100 Request  Line 2";
    // The second line is shorter than the first: blanks cover what is left.
    std::string expected = "\r" + first + "\r" + second + std::string(first.size() - second.size(), ' ') + "\r" +
                           third + "\r" + std::string(third.size(), ' ') + "\r";
    EXPECT_EQ(written, expected);
}

}  // namespace
