#include "hostlog/TrafficSplitter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "hostlog/HostLogRow.h"
#include "hostlog/HostLogText.h"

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

std::string ReadWholeFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw HostLogFileError("cannot read host log file '" + path + "': " + std::strerror(errno));
    std::string text;
    // One read into a buffer of the file's size; a file that grows, or is no
    // regular file (a pipe), is read on in blocks.
    std::error_code noSize;
    if (std::filesystem::is_regular_file(path, noSize)) {
        std::uintmax_t size = std::filesystem::file_size(path, noSize);
        if (!noSize && size > kMaxHostLogBytes) {
            std::fclose(file);
            TooLarge(path);
        }
        if (!noSize) text.resize(static_cast<std::size_t>(size));
    }
    std::size_t got = std::fread(text.data(), 1, text.size(), file);
    text.resize(got);
    char buffer[1 << 16];
    while (got == text.size() && !std::feof(file) && !std::ferror(file)) {
        std::size_t more = std::fread(buffer, 1, sizeof buffer, file);
        if (more == 0) break;
        if (more > kMaxHostLogBytes - text.size()) {
            std::fclose(file);
            TooLarge(path);
        }
        text.append(buffer, more);
        got = text.size();
    }
    bool failed = std::ferror(file) != 0;
    int error = errno;
    std::fclose(file);
    if (failed) throw HostLogFileError("cannot read host log file '" + path + "': " + std::strerror(error));
    return text;
}

}  // namespace

TrafficSplitter::TrafficSplitter(const std::string& HostLog) : TrafficSplitter(HostLog, MakeDefaultPleaseWaitView()) {}

TrafficSplitter::TrafficSplitter(const std::string& HostLog, std::shared_ptr<PleaseWaitView> view)
    : m_HostLog(HostLog), m_Text(ReadWholeFile(HostLog)), m_View(std::move(view)) {
    if (!m_View) m_View = std::make_shared<SilentPleaseWaitView>();
    // Lines end with LF, CR LF or a lone CR; a last line end does not start another line.
    const char* text = m_Text.data();
    const std::size_t size = m_Text.size();
    // The next line feed is sought again only once the lines have passed it: a
    // file of lone CRs would otherwise be searched to its end for every line.
    std::size_t start = 0;
    std::size_t lineFeed = 0;
    while (start < size) {
        if (start == 0 || lineFeed < start) {
            const void* lf = std::memchr(text + start, '\n', size - start);
            lineFeed = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text) : size;
        }
        if (const void* cr = std::memchr(text + start, '\r', lineFeed - start)) {
            const std::size_t carriageReturn = static_cast<std::size_t>(static_cast<const char*>(cr) - text);
            m_LogLines.push_back({start, carriageReturn - start});
            start = carriageReturn + 1;
            if (start < size && text[start] == '\n') ++start;
            continue;
        }
        m_LogLines.push_back({start, lineFeed - start});
        start = lineFeed + 1;
    }
}

std::shared_ptr<HostPair> TrafficSplitter::GetHostPair(const std::string& AC) const {
    return FullHostLogPairs.GetHostPair(AC, "-");
}

namespace {

// The scan's state between lines.
struct ScanState {
    std::shared_ptr<HostPair> building = std::make_shared<HostPair>();
    MessageKind capturing = MessageKind::None;
    MessageKind lastMark = MessageKind::None;
    // The trace number of the message just stored or merged: a message of the
    // same direction right after it with that number is the host's repeat.
    std::string skipTraceNumber;
    RowNames names;
    // The rows of the message being built, each ended by a line feed: given to
    // the pair whole when the message ends, so that each message is one
    // allocation of its own size rather than a string grown row by row.
    std::string rows;
    // The buffers of the row being read, reused from line to line.
    std::string cleaned;
    std::string row;
};

// The rows collected go to the message they belong to.
void TakeRows(ScanState& state) {
    if (state.rows.empty()) return;
    if (state.capturing == MessageKind::Request) {
        state.building->Request0100.append(state.rows);
    } else if (state.capturing == MessageKind::Response) {
        state.building->Response0110.append(state.rows);
    }
    state.rows.clear();
}

// At a message mark the message built so far is finished: a request is
// stored unless a pair with its trace number already is, and a response
// completes the stored pair with its trace number (it is dropped when there is
// none). kind is the direction of the mark that ends it.
void FinishMessage(ScanState& state, HostPairsList& pairs, MessageKind kind) {
    TakeRows(state);
    HostPair& built = *state.building;
    const MessageKind opposite = kind == MessageKind::Request ? MessageKind::Response : MessageKind::Request;
    if (!built.Request0100.empty() && !pairs.FindHostPair("-", built.TraceAuditNumber)) {
        pairs.Add(state.building);
        if (kind == MessageKind::Request) {
            state.skipTraceNumber = built.TraceAuditNumber;
        } else {
            state.skipTraceNumber.clear();
        }
    }
    if (!built.Response0110.empty()) {
        if (std::shared_ptr<HostPair> stored = pairs.FindHostPair("-", built.TraceAuditNumber)) {
            // The message built is dropped below, so its rows can move.
            if (stored == state.building) {
                stored->Response0110 = built.Response0110;
            } else {
                stored->Response0110 = std::move(built.Response0110);
            }
            stored->AuthCode = built.AuthCode;  // empty when the response has no data element 38
            pairs.UpdateHostPair(stored);
            if (kind == MessageKind::Request) {
                state.skipTraceNumber.clear();
            } else {
                state.skipTraceNumber = built.TraceAuditNumber;
            }
        }
    }
    if (state.lastMark == opposite) state.skipTraceNumber.clear();
    state.lastMark = kind;
    state.building = std::make_shared<HostPair>();
    state.capturing = kind;
    state.names = RowNames{};
}

// Takes the value cell of a row that carries one of the pair's fields. A row
// without its value cell sets nothing; its text is still kept in the message.
void CaptureField(ScanState& state, std::string_view text) {
    std::optional<std::string_view> value = CellAt(text, 2);
    if (!value) return;
    HostPair& built = *state.building;
    if (text.starts_with("DE011")) {
        built.TraceAuditNumber.assign(*value);
        if (!state.skipTraceNumber.empty() && built.TraceAuditNumber == state.skipTraceNumber) {
            // The host's repeat of the message before: dropped whole.
            state.building = std::make_shared<HostPair>();
            state.capturing = MessageKind::None;
            state.rows.clear();
        }
    } else if (text.starts_with("DE055.9F26")) {
        built.AppCryptogram.assign(*value);
    } else if (text.starts_with("DE002")) {
        built.PAN.assign(*value);
    } else if (text.starts_with("DE004")) {
        built.AmountTrans.assign(*value);
    } else if (text.starts_with("DE038")) {
        built.AuthCode.assign(*value);
    } else if (text.starts_with("DE007")) {
        built.DateTime.assign(*value);
    } else if (text.starts_with("DE022\t")) {
        built.POSEntryMode.assign(*value);
    }
}

}  // namespace

void TrafficSplitter::SplitFullLogIntoPairs() {
    frmPleaseWait window(*m_View);
    window.SetTitle("Scanning Host Log for transactions");
    window.SetStatusHead("Scanning");
    window.Show();

    ScanState state;
    const std::size_t lineCount = m_LogLines.size();
    std::string head;
    std::string status;
    for (std::size_t i = 0; i < lineCount; ++i) {
        const std::string_view line = Line(i);
        const std::size_t tenth = i % 10;
        window.SetDots(tenth <= 1 ? 0 : tenth - 1);
        window.SetProgress(static_cast<int>(100 * i / lineCount));
        window.Refresh();

        const LineMarks marks = FindMarks(line);
        const bool endOfLog = line == "</BODY>";
        // A request mark is dealt with before a response mark on the same line;
        // the end of the log finishes both.
        for (const MessageKind kind : {MessageKind::Request, MessageKind::Response}) {
            const bool request = kind == MessageKind::Request;
            if (!(request ? marks.request : marks.response) && !endOfLog) continue;
            if (!endOfLog) {
                window.SetStatusHead(head.assign(marks.firstMessageType).append(request ? " Request" : " Response"));
                window.Refresh();
            }
            FinishMessage(state, FullHostLogPairs, kind);
        }
        if (marks.outside && !marks.request && !marks.response) {
            TakeRows(state);
            state.capturing = MessageKind::None;
            window.SetStatusHead("Scanning");
            window.SetStatus("Processing");
            window.Refresh();
            continue;
        }
        if (state.capturing == MessageKind::None) continue;
        window.SetStatus(status.assign("Line ").append(std::to_string(i)));
        window.Refresh();

        CleanUpInto(line, state.cleaned);
        const std::string_view trimmed = TrimWhite(state.cleaned);
        if (trimmed.empty()) continue;
        state.row.assign(trimmed);
        state.row = ShapeRow(std::move(state.row), marks, state.names);
        CaptureField(state, state.row);
        if (state.capturing != MessageKind::None) state.rows.append(state.row).push_back('\n');
    }
    window.Close();
}

}  // namespace KestrixTavroTIP
