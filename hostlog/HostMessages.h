#pragma once
// From the lines of a host log to its pairs, in two steps: the messages the
// lines build (each message runs from its mark to the next mark), and their
// pairing, which follows the messages in the log's order. Building needs no
// more than the lines after a message's mark, so parts of a log that begin at
// a mark can be built apart; pairing is what ties each message to the ones
// before it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hostlog/HostLogRow.h"
#include "hostlog/HostPairsList.h"

namespace KestrixTavroTIP {

// A message as the lines after its mark built it: its rows in the pair's
// Request0100 or Response0110, by its direction.
struct BuiltMessage {
    std::shared_ptr<HostPair> pair = std::make_shared<HostPair>();
    // The trace numbers its rows gave before the last one, which is the
    // pair's (a message rarely has two): the host's repeat of the message
    // before is known by any of them.
    std::vector<std::string> earlierTraceNumbers;
};

class MessageBuilder {
public:
    // repeatOf: the trace number by which the pairing knows the host's
    // repeat, read at each trace number row so that a repeat is dropped as
    // soon as it shows (the scan of a whole log in order). Null when the
    // pairing comes later: the message is then kept whole and the pairing
    // drops it by its trace numbers.
    explicit MessageBuilder(const std::string* repeatOf = nullptr) : m_RepeatOf(repeatOf) {}

    // The message built so far, ended by a mark; the next one has the mark's direction.
    BuiltMessage End(MessageKind kind);
    // A line outside any message: the rows so far go to the message, which takes no more.
    void Leave();
    MessageKind Capturing() const { return m_Capturing; }
    // A line of the message being captured, its markup removed.
    void TakeRow(std::string_view cleaned, const LineMarks& marks);

private:
    void TakeRows();
    void CaptureField();
    void Drop();

    const std::string* m_RepeatOf;
    BuiltMessage m_Building;
    MessageKind m_Capturing = MessageKind::None;
    bool m_TraceNumberTaken = false;
    RowNames m_Names;
    // The rows of the message being built, each ended by a line feed: given to
    // the pair whole when the message ends, so that each message is one
    // allocation of its own size rather than a string grown row by row.
    std::string m_Rows;
    // The buffer of the row being shaped, reused from line to line.
    std::string m_Row;
};

// One raw line's marks taken by the builder: each message they end goes to
// ended(kind, BuiltMessage), a request mark's before a response mark's and
// the end of the log ending both; watch.Mark(kind, type) before each mark's
// and watch.Outside() after a line outside any message. Returns whether the
// line is a row of the message being captured, for builder.TakeRow.
template <class Ended, class Watch>
bool TakeMarks(MessageBuilder& builder, std::string_view raw, const LineMarks& marks, Ended&& ended, Watch&& watch) {
    const bool endOfLog = raw == "</BODY>";
    for (const MessageKind kind : {MessageKind::Request, MessageKind::Response}) {
        if (!(kind == MessageKind::Request ? marks.request : marks.response) && !endOfLog) continue;
        if (!endOfLog) watch.Mark(kind, marks.firstMessageType);
        ended(kind, builder.End(kind));
    }
    if (marks.outside && !marks.request && !marks.response) {
        builder.Leave();
        watch.Outside();
        return false;
    }
    return builder.Capturing() != MessageKind::None;
}

// The pairing of the messages, in the log's order: a request is stored
// unless a pair with its trace number already is, and a response completes
// the stored pair with its trace number (it is dropped when there is none).
class MessagePairing {
public:
    explicit MessagePairing(HostPairsList& pairs) : m_Pairs(pairs) {}

    // The message ended by a mark of direction kind.
    void Finish(MessageKind kind, BuiltMessage message);
    // The trace number of the message just stored or merged: a message of the
    // same direction right after it with that number is the host's repeat.
    const std::string& RepeatOf() const { return m_RepeatOf; }

private:
    bool IsRepeat(const BuiltMessage& message) const;

    HostPairsList& m_Pairs;
    MessageKind m_LastMark = MessageKind::None;
    std::string m_RepeatOf;
};

}  // namespace KestrixTavroTIP
