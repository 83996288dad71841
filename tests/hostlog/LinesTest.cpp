// The lines of a host log on their way to the scan: text held whole handed
// out in runs of whole lines, and the blocks the preparing thread makes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hostlog/HostLogLines.h"
#include "hostlog/HostLogRow.h"
#include "hostlog/PreparedLines.h"

namespace {

using namespace KestrixTavroTIP;

constexpr std::size_t kMiB = std::size_t{1} << 20;

std::vector<std::string> LinesOf(std::string_view text) {
    std::vector<std::string> lines;
    ForEachLine(text, [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

// A text of about size bytes whose line ends fall at and around every place
// a run of a mebibyte may end.
std::string TextEndingLinesWith(std::string_view end, std::size_t size) {
    std::string text;
    for (std::size_t length = 1; text.size() < size; length = length % 97 + 1) {
        text.append(length, 'x').append(end);
    }
    return text;
}

TEST(HostLogTextRuns, RunsOfWholeLinesGiveTheLinesOfTheWhole) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"one short line without an end", "abc"},
        {"line feeds", TextEndingLinesWith("\n", 3 * kMiB)},
        {"CR LF", TextEndingLinesWith("\r\n", 3 * kMiB)},
        {"lone CRs, no line feed at all", TextEndingLinesWith("\r", 3 * kMiB)},
        {"empty lines", TextEndingLinesWith("\n\n\r\n", 3 * kMiB)},
        {"a last line without an end", TextEndingLinesWith("\n", 2 * kMiB) + "last"},
        {"a line longer than a run", std::string(kMiB - 1, 'a') + "\r\n" + std::string(2 * kMiB, 'b') + "\n"},
        {"a line feed just at a run's end", std::string(kMiB - 1, 'a') + "\n" + "b\n"},
        {"CR LF across a run's end", std::string(kMiB - 1, 'a') + "\r\n" + "b\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextLineRuns runs(c.text);
        std::string joined;
        std::vector<std::string> lines;
        std::size_t count = 0;
        for (std::string_view run = runs.Next(); !run.empty(); run = runs.Next(), ++count) {
            if (joined.size() + run.size() < c.text.size()) {
                ASSERT_EQ(run.back(), '\n') << "run " << count << " ends inside a line";
            }
            joined.append(run);
            for (std::string& line : LinesOf(run)) lines.push_back(std::move(line));
        }
        EXPECT_EQ(joined, c.text);
        EXPECT_EQ(lines, LinesOf(c.text));
        EXPECT_EQ(CountLines(c.text), lines.size());
        // Lines end at a line feed only, as in a file's runs: lone CRs make one run.
        if (c.text.size() > 2 * kMiB && c.text.find('\n') != std::string::npos) {
            EXPECT_GE(count, 2u) << "held as one run";
        }
    }
}

TEST(HostLogPreparedLines, BlocksHoldEachLineWithItsMarksAndCleanedText) {
    const std::vector<std::string> runs = {
        "<tr class=\"BLK02\"><td>002</td><td>n</td><td>47</td></tr>\r\nplain\n",
        "<td colspan=\"4\" class=\"BLK00\">0100 Request</td>\n\n",
        "</BODY>",
    };
    std::size_t next = 0;
    PreparedLines prepared([&] { return next < runs.size() ? std::string_view(runs[next++]) : std::string_view(); });
    std::vector<std::string> expected, seen;
    for (const std::string& run : runs) {
        for (const std::string& line : LinesOf(run)) {
            const LineMarks marks = FindMarks(line);
            expected.push_back(line + "|" + CleanUp(line) + "|" + std::string(marks.firstMessageType) +
                               std::to_string(marks.request) + std::to_string(marks.element));
        }
    }
    for (const PreparedBlock* block = prepared.Next(); block; block = prepared.Next()) {
        for (const PreparedLine& line : block->lines) {
            seen.push_back(std::string(line.raw) + "|" + std::string(block->Cleaned(line)) + "|" +
                           std::string(line.marks.firstMessageType) + std::to_string(line.marks.request) +
                           std::to_string(line.marks.element));
        }
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(prepared.Next(), nullptr);
}

// A read that fails comes after the blocks read before it, never in their
// place, and is not lost; a scan that stops early ends the thread too.
TEST(HostLogPreparedLines, AFailureFollowsTheBlocksBeforeItAndAnEarlyStopEnds) {
    int calls = 0;
    PreparedLines failing([&calls]() -> std::string_view {
        if (++calls == 1) return "first\n";
        throw std::runtime_error("read failed");
    });
    const PreparedBlock* block = failing.Next();
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->lines.size(), 1u);
    EXPECT_EQ(block->lines[0].raw, "first");
    EXPECT_THROW(failing.Next(), std::runtime_error);

    const std::string line = "<td>a</td>\n";
    {
        PreparedLines endless([&line] { return std::string_view(line); });
        ASSERT_NE(endless.Next(), nullptr);
    }  // left after one block of an endless input: the destructor returns
}

}  // namespace
