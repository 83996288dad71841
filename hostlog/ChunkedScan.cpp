#include "hostlog/ChunkedScan.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "hostlog/HostLogLines.h"
#include "hostlog/HostLogRow.h"
#include "hostlog/HostMessages.h"

namespace KestrixTavroTIP {

namespace {

// A part's own bytes are read a block at a time; past its end, where the
// next part's start is looked for, a little at a time.
constexpr std::size_t kReadBytes = std::size_t{1} << 20;
constexpr std::size_t kReadPastEndBytes = std::size_t{1} << 16;
// Below this a part is not worth the search for its start.
constexpr std::uintmax_t kLeastPartBytes = std::uintmax_t{1} << 18;
constexpr std::size_t kMostThreads = 8;
constexpr std::size_t kPartsPerThread = 32;

std::size_t WantFrom(std::uintmax_t at, std::uintmax_t end) {
    return at < end ? static_cast<std::size_t>(std::min<std::uintmax_t>(kReadBytes, end - at)) : kReadPastEndBytes;
}

bool IsMessageMark(const LineMarks& marks) { return marks.request || marks.response; }

// The line that begins at start of run, without its line end.
std::string_view LineAt(std::string_view run, std::size_t start) {
    const std::size_t end = run.find_first_of("\r\n", start);
    return run.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// The first position in [from, end) where a part may begin: a line after a
// line feed that carries a message mark; end when there is none.
std::uintmax_t FindPartStart(const LogBytes& bytes, std::uintmax_t from, std::uintmax_t end,
                             std::vector<char>& buffer) {
    if (from == 0) return 0;
    // Read from the byte before: it tells whether from itself begins a line.
    std::uintmax_t at = from - 1;
    bool atLineStart = false;
    while (at < end) {
        const std::string_view run = bytes.LinesAt(at, WantFrom(at, end), buffer);
        std::size_t start = 0;
        if (!atLineStart) {
            start = run.find('\n');
            if (start == std::string_view::npos) return end;  // the log's last line
            ++start;
        }
        while (start < run.size()) {
            if (at + start >= end) return end;
            if (IsMessageMark(FindMarks(LineAt(run, start)))) return at + start;
            const std::size_t lineFeed = run.find('\n', start);
            if (lineFeed == std::string_view::npos) return end;
            start = lineFeed + 1;
        }
        at += run.size();
        atLineStart = true;  // a run ends with a line feed, or at the log's end
    }
    return end;
}

// What a part's scan leaves for the pairing.
struct PartScan {
    std::string text;                                         // of the messages' spans
    std::vector<std::pair<MessageKind, BuiltMessage>> ended;  // each message a mark ended, in order
    BuiltMessage open;                                        // the one still built where the part ends
    bool hasLines = false;
    std::exception_ptr failure;
};

// The window is not drawn while parts are scanned.
struct NoWatch {
    void Mark(MessageKind, std::string_view) {}
    void Outside() {}
};

// The scan's buffers, kept from part to part by a thread.
struct PartBuffers {
    std::vector<char> bytes;
    std::string cleaned;
};

// The lines from start up to the first line at or past end where the next part begins.
PartScan ScanPart(const LogBytes& bytes, std::uintmax_t start, std::uintmax_t end, PartBuffers& buffers,
                  std::string text) {
    PartScan scan;
    MessageBuilder builder;
    builder.Text() = std::move(text);
    const auto ended = [&scan](MessageKind kind, BuiltMessage message) {
        scan.ended.emplace_back(kind, std::move(message));
    };
    bool stopped = false;
    for (std::uintmax_t at = start; !stopped && at < bytes.Size();) {
        const std::string_view run = bytes.LinesAt(at, WantFrom(at, end), buffers.bytes);
        ForEachLine(run, [&](std::string_view line) {
            if (stopped) return;
            const LineMarks marks = FindMarks(line);
            const std::uintmax_t lineAt = at + static_cast<std::uintmax_t>(line.data() - run.data());
            // A run after the first begins after a line feed.
            const bool afterLineFeed = line.data() == run.data() || line.data()[-1] == '\n';
            if (lineAt >= end && lineAt > start && afterLineFeed && IsMessageMark(marks)) {
                stopped = true;
                return;
            }
            scan.hasLines = true;
            if (!TakeMarks(builder, line, marks, ended, NoWatch{})) return;
            CleanUpInto(line, buffers.cleaned);
            builder.TakeRow(buffers.cleaned, marks);
        });
        at += run.size();
    }
    scan.open = builder.End(MessageKind::None);
    scan.text = std::move(builder.Text());
    return scan;
}

// The parts of a log, scanned by the threads in turn as each takes the next,
// and by the caller when it waits for a part no thread has taken. A thread
// scans no further ahead of the pairing than a part for each thread and two
// more, and the texts of paired parts are reused: a log is held about once,
// as pairs.
class PartScans {
public:
    PartScans(const LogBytes& bytes, const ChunkPlan& plan)
        : m_Bytes(bytes),
          m_PartBytes(std::max<std::uintmax_t>(plan.partBytes, 1)),
          m_Parts(static_cast<std::size_t>((bytes.Size() + m_PartBytes - 1) / m_PartBytes)),
          m_Ahead(std::max<std::size_t>(plan.threads, 1) + 2),
          m_Scans(m_Parts),
          m_Done(m_Parts, false) {}

    // Scans parts until none is left or the scans stop.
    void Work() {
        PartBuffers buffers;
        for (std::optional<std::size_t> part = Claim(); part; part = Claim()) ScanOne(*part, buffers);
    }
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stopping = true;
        }
        m_Room.notify_all();
    }

    std::size_t Parts() const { return m_Parts; }
    // The scan of this part once it is done, the parts before it taken.
    PartScan Take(std::size_t part) {
        std::unique_lock<std::mutex> lock(m_Mutex);
        const bool unclaimed = m_Next == part;
        if (unclaimed) ++m_Next;
        // Each part taken makes room for one more part: one thread to wake, if one waits.
        m_Taken = part + 1;
        if (m_WaitingForRoom > 0) m_Room.notify_one();
        if (unclaimed) {
            lock.unlock();
            ScanOne(part, m_CallerBuffers);
            lock.lock();
        }
        m_Awaited = part;
        m_PartDone.wait(lock, [this, part] { return m_Done[part]; });
        return std::move(m_Scans[part]);
    }
    // The text of a part paired, for a part to come.
    void Reuse(std::string text) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Texts.push_back(std::move(text));
    }

private:
    // The next part to scan once there is room for it; none when all are
    // claimed or the scans stop. Claimed under the lock, so that any thread
    // woken for the room can take the part the room is for.
    std::optional<std::size_t> Claim() {
        std::unique_lock<std::mutex> lock(m_Mutex);
        ++m_WaitingForRoom;
        m_Room.wait(lock, [this] { return m_Stopping || m_Next >= m_Parts || m_Next < m_Taken + m_Ahead; });
        --m_WaitingForRoom;
        if (m_Stopping || m_Next >= m_Parts) return std::nullopt;
        return m_Next++;
    }

    void ScanOne(std::size_t part, PartBuffers& buffers) {
        PartScan scan;
        try {
            const std::uintmax_t from = m_PartBytes * part;
            const std::uintmax_t end = std::min(m_Bytes.Size(), from + m_PartBytes);
            const std::uintmax_t start = FindPartStart(m_Bytes, from, end, buffers.bytes);
            if (start < end) scan = ScanPart(m_Bytes, start, end, buffers, ReusedText());
        } catch (...) {
            scan.failure = std::current_exception();
        }
        bool awaited = false;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Scans[part] = std::move(scan);
            m_Done[part] = true;
            awaited = m_Awaited == part;
        }
        if (awaited) m_PartDone.notify_one();
    }

    std::string ReusedText() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Texts.empty()) return {};
        std::string text = std::move(m_Texts.back());
        m_Texts.pop_back();
        text.clear();
        return text;
    }

    const LogBytes& m_Bytes;
    const std::uintmax_t m_PartBytes;
    const std::size_t m_Parts;
    const std::size_t m_Ahead;
    std::atomic<std::size_t> m_Next{0};  // the part to be claimed next
    PartBuffers m_CallerBuffers;
    std::mutex m_Mutex;                  // all below
    std::condition_variable m_Room;      // for the threads, when m_Taken moves or the scans stop
    std::condition_variable m_PartDone;  // for the caller, when the part it waits for is done
    std::size_t m_Taken = 0;             // parts handed to the pairing, or being waited for
    std::size_t m_Awaited = static_cast<std::size_t>(-1);
    std::size_t m_WaitingForRoom = 0;
    bool m_Stopping = false;
    std::vector<PartScan> m_Scans;
    std::vector<bool> m_Done;
    std::vector<std::string> m_Texts;
};

// The parts' messages in the log's order. The first message a part's first
// mark ends is the one the part before left open: the part itself has no
// line before that mark.
void PairInOrder(PartScans& scans, HostPairsList& pairs) {
    MessagePairing pairing(pairs);
    std::optional<PartScan> before;  // the last part with lines, whose open message the next one ends
    for (std::size_t part = 0; part < scans.Parts(); ++part) {
        PartScan scan = scans.Take(part);
        if (scan.failure) std::rethrow_exception(scan.failure);
        if (!scan.hasLines) continue;
        for (std::size_t i = 0; i < scan.ended.size(); ++i) {
            const auto& [kind, message] = scan.ended[i];
            if (i == 0 && before) {
                pairing.Finish(kind, before->text, before->open);
            } else {
                pairing.Finish(kind, scan.text, message);
            }
        }
        scan.ended = {};
        if (before) scans.Reuse(std::move(before->text));
        before = std::move(scan);
    }
}

// Joins the threads, after telling them to stop, however the pairing ends.
class Workers {
public:
    explicit Workers(PartScans& scans) : m_Scans(scans) {}
    ~Workers() {
        m_Scans.Stop();
        for (std::thread& thread : m_Threads) thread.join();
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Up to count threads; fewer when the system has no more to give.
    void Start(std::size_t count) {
        try {
            for (std::size_t i = 0; i < count; ++i) m_Threads.emplace_back([this] { m_Scans.Work(); });
        } catch (const std::system_error&) {
            // The caller scans what the threads there are leave.
        }
    }

private:
    PartScans& m_Scans;
    std::vector<std::thread> m_Threads;
};

}  // namespace

std::string_view TextBytes::LinesAt(std::uintmax_t from, std::size_t want, std::vector<char>&) const {
    const std::string_view rest = m_Text.substr(static_cast<std::size_t>(from));
    if (rest.size() <= want) return rest;
    const std::size_t lineFeed = rest.find('\n', std::max<std::size_t>(want, 1) - 1);
    return rest.substr(0, lineFeed == std::string_view::npos ? rest.size() : lineFeed + 1);
}

ChunkPlan DefaultChunkPlan(std::uintmax_t size) {
    ChunkPlan plan;
    // The pairing on the caller's thread paces the scan: half the machine's
    // threads keep ahead of it, and more would only take cores from it on a
    // busy machine.
    plan.threads = std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, kMostThreads);
    const std::uintmax_t parts = plan.threads * kPartsPerThread;
    plan.partBytes = std::max(kLeastPartBytes, (size + parts - 1) / parts);
    return plan;
}

void ScanInChunks(const LogBytes& bytes, HostPairsList& pairs, const ChunkPlan& plan) {
    PartScans scans(bytes, plan);
    // The caller scans the parts no thread has taken: with one thread, all of them.
    Workers workers(scans);
    if (plan.threads > 1 && scans.Parts() > 1) workers.Start(std::min(plan.threads, scans.Parts()));
    PairInOrder(scans, pairs);
}

}  // namespace KestrixTavroTIP
