// The lines of a host log on their way to the scan: text held whole handed
// out in runs of whole lines, and the blocks the preparing thread makes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hostlog/FileLineCount.h"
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

// A file written for one test, removed after it.
class TempFile {
public:
    explicit TempFile(const std::string& text)
        : m_Path(std::filesystem::temp_directory_path() / ("tavro-lines-" + std::to_string(::getpid()) + ".txt")) {
        std::FILE* file = std::fopen(m_Path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
        std::fclose(file);
        m_Fd = ::open(m_Path.c_str(), O_RDONLY);
    }
    ~TempFile() {
        ::close(m_Fd);
        std::filesystem::remove(m_Path);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    int Fd() const { return m_Fd; }

private:
    std::filesystem::path m_Path;
    int m_Fd = -1;
};

// The parts read at once give the count and the bytes of one read of the
// whole: a CR LF across the place where one part ends is one line end, a file
// grown or shortened since its size was taken is read to its end, and the
// limit stops the read.
TEST(HostLogFileLineCount, PartsReadAtOnceCountAsTheWhole) {
    // Large enough for three parts, with a CR LF across the end of each of the first two.
    std::string parted = TextEndingLinesWith("\r\n", 50 * kMiB);
    for (std::size_t part = 1; part < 3; ++part) {
        const std::size_t end = parted.size() / 3 * part;
        parted[end - 1] = '\r';
        parted[end] = '\n';
    }
    struct Case {
        const char* name;
        std::string text;
        std::uintmax_t size;   // as the caller last knew it
        std::uintmax_t limit;  // the most to read
    };
    const std::uintmax_t noLimit = std::uintmax_t{1} << 40;
    const Case cases[] = {
        {"empty", "", 0, noLimit},
        {"one line without an end", "abc", 3, noLimit},
        {"lone CRs and a last line without an end", "a\rb\r\rc\r\nd", 10, noLimit},
        {"parts with CR LF across their ends", parted, parted.size(), noLimit},
        {"line feeds in parts", TextEndingLinesWith("\n", 40 * kMiB) + "last", 0, noLimit},
        {"grown since its size was taken", parted, parted.size() - 3 * kMiB - 1, noLimit},
        {"size unknown", TextEndingLinesWith("\n", 3 * kMiB), 0, noLimit},
        {"shorter than its size was", TextEndingLinesWith("\r", 40 * kMiB), 41 * kMiB, noLimit},
        {"stopped by the limit inside a CR LF", parted, parted.size(), parted.size() / 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(c.text);
        const FileLineCount count = CountFileLines(file.Fd(), c.size, c.limit);
        const std::string_view read = std::string_view(c.text).substr(0, c.limit);
        EXPECT_EQ(count.error, 0);
        EXPECT_EQ(count.bytes, read.size());
        EXPECT_EQ(count.lines, CountLines(read));
        EXPECT_EQ(::lseek(file.Fd(), 0, SEEK_CUR), 0) << "the offset moved";
    }
    const int folder = ::open(std::filesystem::temp_directory_path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    EXPECT_EQ(CountFileLines(folder, 0, noLimit).error, EISDIR);
    ::close(folder);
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
