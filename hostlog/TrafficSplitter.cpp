#include "hostlog/TrafficSplitter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "hostlog/ChunkedScan.h"
#include "hostlog/FileLineCount.h"
#include "hostlog/HostLogLines.h"
#include "hostlog/HostLogRow.h"
#include "hostlog/HostLogText.h"
#include "hostlog/HostMessages.h"
#include "hostlog/PreparedLines.h"

namespace KestrixTavroTIP {

namespace {

// Far above any session's host log (the benchmark's 200 MB ones included):
// /dev/zero, a pipe that never ends or a huge file is refused, not read until
// std::bad_alloc. Its own bound: this library shares no code with the server's.
constexpr std::uintmax_t kMaxHostLogBytes = std::uintmax_t{1} << 30;

[[noreturn]] void TooLarge(const std::string& path) {
    throw HostLogFileError("host log file '" + path + "' is larger than " + std::to_string(kMaxHostLogBytes) +
                           " bytes, the most a host log may have");
}

[[noreturn]] void CannotRead(const std::string& path, int error) {
    throw HostLogFileError("cannot read host log file '" + path + "': " + std::strerror(error));
}

[[noreturn]] void BecameShorter(const std::string& path) {
    throw HostLogFileError("host log file '" + path + "' became shorter while it was read");
}

// The rest of input that is no regular file (a pipe), in blocks, up to the bound.
std::string ReadWhole(std::FILE* file, const std::string& path) {
    std::string text;
    char buffer[1 << 16];
    while (!std::feof(file) && !std::ferror(file)) {
        std::size_t more = std::fread(buffer, 1, sizeof buffer, file);
        if (more == 0) break;
        if (more > kMaxHostLogBytes - text.size()) TooLarge(path);
        text.append(buffer, more);
    }
    if (std::ferror(file)) CannotRead(path, errno);
    return text;
}

// The lines of a regular file from its start, read without moving its position.
FileLineCount CountLinesOf(std::FILE* file, std::uintmax_t size, std::uintmax_t limit) {
#ifndef _WIN32
    return CountFileLines(fileno(file), size, limit);
#else
    // No positioned reads: one pass through the stream, which the scan rewinds.
    LineBlockReader reader(file, limit, size);
    FileLineCount count;
    for (std::string_view run = reader.Next(); !run.empty(); run = reader.Next()) count.lines += CountLines(run);
    count.bytes = reader.BytesRead();
    if (reader.Failed()) count.error = errno;
    return count;
#endif
}

#ifndef _WIN32
// The bytes of a regular file up to those counted, read by position: the
// parts of a log are read at once from several threads.
class FileBytes : public LogBytes {
public:
    FileBytes(int fd, std::uintmax_t size, const std::string& path) : m_Fd(fd), m_Size(size), m_Path(path) {}
    std::uintmax_t Size() const override { return m_Size; }

    std::string_view LinesAt(std::uintmax_t from, std::size_t want, std::vector<char>& buffer) const override {
        std::size_t filled = 0;
        for (std::size_t more = Bounded(from, std::max<std::size_t>(want, 1));; more = Bounded(from + filled, filled)) {
            if (buffer.size() < filled + more) buffer.resize(filled + more);
            ReadExactly(from + filled, buffer.data() + filled, more);
            const std::string_view fresh(buffer.data() + filled, more);
            filled += more;
            if (from + filled == m_Size) return {buffer.data(), filled};
            // A line longer than what is read so far: read as much again.
            if (const std::size_t lineFeed = fresh.rfind('\n'); lineFeed != std::string_view::npos) {
                return {buffer.data(), filled - more + lineFeed + 1};
            }
        }
    }

private:
    std::size_t Bounded(std::uintmax_t at, std::size_t want) const {
        return static_cast<std::size_t>(std::min<std::uintmax_t>(want, m_Size - at));
    }
    void ReadExactly(std::uintmax_t at, char* into, std::size_t count) const {
        while (count > 0) {
            const ssize_t got = ::pread(m_Fd, into, count, static_cast<off_t>(at));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) CannotRead(m_Path, errno);
            if (got == 0) BecameShorter(m_Path);
            into += got;
            at += static_cast<std::uintmax_t>(got);
            count -= static_cast<std::size_t>(got);
        }
    }

    int m_Fd;
    std::uintmax_t m_Size;
    const std::string& m_Path;
};
#endif

}  // namespace

TrafficSplitter::TrafficSplitter(const std::string& HostLog) : TrafficSplitter(HostLog, MakeDefaultPleaseWaitView()) {}

TrafficSplitter::TrafficSplitter(const std::string& HostLog, std::shared_ptr<PleaseWaitView> view)
    : m_HostLog(HostLog), m_File(std::fopen(HostLog.c_str(), "rb")), m_View(std::move(view)) {
    if (!m_View) m_View = std::make_shared<SilentPleaseWaitView>();
    if (!m_File) CannotRead(HostLog, errno);
    std::error_code noSize;
    if (!std::filesystem::is_regular_file(HostLog, noSize)) {
        m_Text = ReadWhole(m_File.get(), HostLog);
        m_File.reset();
        m_LineCount = CountLines(m_Text);
        return;
    }
    const std::uintmax_t size = std::filesystem::file_size(HostLog, noSize);
    if (!noSize && size > kMaxHostLogBytes) TooLarge(HostLog);
    // One byte past the bound tells a file that grew past it while read.
    const FileLineCount count = CountLinesOf(m_File.get(), noSize ? 0 : size, kMaxHostLogBytes + 1);
    if (count.error != 0) CannotRead(HostLog, count.error);
    if (count.bytes > kMaxHostLogBytes) TooLarge(HostLog);
    m_LineCount = count.lines;
    m_Bytes = count.bytes;
}

namespace {

void TakeAll(PreparedLines& lines, const std::function<void(const PreparedLine&, const PreparedBlock&)>& take) {
    for (const PreparedBlock* block = lines.Next(); block; block = lines.Next()) {
        for (const PreparedLine& line : block->lines) take(line, *block);
    }
}

}  // namespace

void TrafficSplitter::ForEachLogLine(const std::function<void(const PreparedLine&, const PreparedBlock&)>& take) {
    if (!m_File) {
        TextLineRuns runs(m_Text);
        PreparedLines lines([&runs] { return runs.Next(); });
        TakeAll(lines, take);
        return;
    }
    // The same bytes as the first read: a log the host goes on writing meanwhile is scanned as it was counted.
    if (std::fseek(m_File.get(), 0, SEEK_SET) != 0) CannotRead(m_HostLog, errno);
    LineBlockReader reader(m_File.get(), m_Bytes, m_Bytes);
    // Read on the preparing thread, which reports errno of its own reads.
    PreparedLines lines([this, &reader] {
        const std::string_view run = reader.Next();
        if (run.empty() && reader.Failed()) CannotRead(m_HostLog, errno);
        if (run.empty() && reader.BytesRead() < m_Bytes) BecameShorter(m_HostLog);
        return run;
    });
    TakeAll(lines, take);
}

std::shared_ptr<HostPair> TrafficSplitter::GetHostPair(const std::string& AC) const {
    return FullHostLogPairs.GetHostPair(AC, "-");
}

namespace {

// 100 * i / lines for i = 0, 1, 2 and on, without a division a line: the
// percent moves a hundred times over a log of a million lines.
class LinePercent {
public:
    explicit LinePercent(std::size_t lines) : m_Lines(lines), m_NextAt(FirstLineOf(1)) {}

    // i never goes down from one call to the next.
    int Of(std::size_t i) {
        while (m_Lines > 0 && i >= m_NextAt) m_NextAt = FirstLineOf(++m_Percent + 1);
        return static_cast<int>(m_Percent);
    }

private:
    // The first i whose 100 * i / lines is percent or more.
    std::size_t FirstLineOf(std::size_t percent) const { return (percent * m_Lines + 99) / 100; }

    std::size_t m_Lines;
    std::size_t m_Percent = 0;
    std::size_t m_NextAt;
};

// The scan of one log: each line in turn, with the window showing where it is.
class LineScan {
public:
    LineScan(frmPleaseWait& window, HostPairsList& pairs, std::size_t lineCount)
        : m_Window(window), m_Percent(lineCount), m_Pairing(pairs) {}

    void Take(const PreparedLine& line, const PreparedBlock& block) {
        const std::size_t i = m_Next++;
        const std::size_t tenth = i % 10;
        m_Window.SetDots(tenth <= 1 ? 0 : tenth - 1);
        m_Window.SetProgress(m_Percent.Of(i));
        m_Window.Refresh();
        const auto ended = [this](MessageKind kind, const BuiltMessage& message) {
            m_Pairing.Finish(kind, m_Builder.Text(), message);
        };
        if (!TakeMarks(m_Builder, line.raw, line.marks, ended, *this)) return;
        m_Window.SetStatus(LineStatus(i));
        m_Window.Refresh();
        m_Builder.TakeRow(block.Cleaned(line), line.marks);
    }

    // What the window shows at a mark and after a line outside any message.
    void Mark(MessageKind kind, std::string_view type) {
        m_Window.SetStatusHead(m_Head.assign(type).append(kind == MessageKind::Request ? " Request" : " Response"));
        m_Window.Refresh();
    }
    void Outside() {
        m_Window.SetStatusHead("Scanning");
        m_Window.SetStatus("Processing");
        m_Window.Refresh();
    }

private:
    // "Line i", written in place: it changes with every line captured.
    std::string_view LineStatus(std::size_t i) {
        static constexpr std::string_view kLine = "Line ";
        std::copy(kLine.begin(), kLine.end(), m_Status.begin());
        const auto written = std::to_chars(m_Status.data() + kLine.size(), m_Status.data() + m_Status.size(), i);
        return {m_Status.data(), static_cast<std::size_t>(written.ptr - m_Status.data())};
    }

    frmPleaseWait& m_Window;
    LinePercent m_Percent;
    std::size_t m_Next = 0;
    MessagePairing m_Pairing;
    // Drops the host's repeats as they show, so that the window shows no line of them.
    MessageBuilder m_Builder{&m_Pairing.RepeatOf()};
    std::string m_Head;
    std::array<char, 32> m_Status{};
};

}  // namespace

void TrafficSplitter::SplitFullLogIntoPairs() {
    frmPleaseWait window(*m_View);
    window.SetTitle("Scanning Host Log for transactions");
    window.SetStatusHead("Scanning");
    window.Show();
    if (ShowsNothing(*m_View) && ScanInParts()) {
        window.Close();
        return;
    }
    LineScan scan(window, FullHostLogPairs, m_LineCount);
    ForEachLogLine([&scan](const PreparedLine& line, const PreparedBlock& block) { scan.Take(line, block); });
    window.Close();
}

bool TrafficSplitter::ScanInParts() {
    if (!m_File) {
        const TextBytes text(m_Text);
        ScanInChunks(text, FullHostLogPairs, DefaultChunkPlan(text.Size()));
        return true;
    }
#ifndef _WIN32
    const FileBytes file(fileno(m_File.get()), m_Bytes, m_HostLog);
    ScanInChunks(file, FullHostLogPairs, DefaultChunkPlan(file.Size()));
    return true;
#else
    return false;  // no positioned reads: the file is read through in order
#endif
}

}  // namespace KestrixTavroTIP
