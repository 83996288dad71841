#pragma once
// From the lines of a host log to its pairs, in two steps: the messages the
// lines build (each message runs from its mark to the next mark), and their
// pairing, which follows the messages in the log's order. Building needs no
// more than the lines after a message's mark, so parts of a log that begin at
// a mark can be built apart; pairing is what ties each message to the ones
// before it.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "hostlog/HostLogRow.h"
#include "hostlog/HostPairsList.h"

namespace KestrixTavroTIP {

// A stretch of a builder's text.
struct TextSpan {
    std::size_t at = 0;
    std::size_t size = 0;
};

// The fields a pair takes from its messages' rows.
enum class PairField { TraceNumber, Cryptogram, Pan, Amount, AuthCode, DateTime, PosEntryMode };
constexpr std::size_t kPairFields = 7;

// A message as the lines after its mark built it, its texts in the builder's
// text: no pair is made for a message the pairing drops, and the threads
// that build parts of a log allocate no pairs (a thread's own heap grows a
// page at a time, each growth a system call that stops every other thread's).
struct BuiltMessage {
    MessageKind kind = MessageKind::None;  // of the mark that began it: whose rows it has
    TextSpan rows;                         // each row ended by a line feed
    // The value cells of the rows that carry the pair's fields, the last of
    // each; inside rows. Empty for a field no row gave.
    std::array<TextSpan, kPairFields> fields{};
    // The trace numbers its rows gave before the last one, which is the
    // field's (a message rarely has two): the host's repeat of the message
    // before is known by any of them.
    std::vector<std::string> earlierTraceNumbers;
};

class MessageBuilder {
public:
    // repeatOf: the trace number by which the pairing knows the host's
    // repeat, read at each trace number row so that a repeat is dropped as
    // soon as it shows; the pairing takes each message as it ends, so the
    // text holds no more than the last message ended and the one being
    // built. Null when the pairing comes later (a part of a log built apart):
    // every message is kept whole, the pairing drops repeats by their trace
    // numbers, and the text holds all the messages.
    explicit MessageBuilder(const std::string* repeatOf = nullptr) : m_RepeatOf(repeatOf) {}

    // The message built so far, ended by a mark; the next one has the mark's
    // direction. Its spans hold until the next row is taken.
    BuiltMessage End(MessageKind kind);
    // A line outside any message: the message takes no more rows.
    void Leave() { m_Capturing = MessageKind::None; }
    MessageKind Capturing() const { return m_Capturing; }
    // A line of the message being captured, its markup removed.
    void TakeRow(std::string_view cleaned, const LineMarks& marks);

    const std::string& Text() const { return m_Text; }
    std::string& Text() { return m_Text; }

private:
    void CaptureField(std::size_t rowAt);
    void Drop();

    const std::string* m_RepeatOf;
    std::string m_Text;
    std::size_t m_MessageAt = 0;  // where the rows of the message being built begin
    bool m_ClearBeforeRow = false;
    BuiltMessage m_Building;
    MessageKind m_Capturing = MessageKind::None;
    bool m_TraceNumberTaken = false;
    RowNames m_Names;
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
    explicit MessagePairing(HostPairsList& pairs);

    // The message, its spans in text, ended by a mark of direction kind.
    void Finish(MessageKind kind, const std::string& text, const BuiltMessage& message);
    // The trace number of the message just stored or merged: a message of the
    // same direction right after it with that number is the host's repeat.
    const std::string& RepeatOf() const { return m_RepeatOf; }

private:
    bool IsRepeat(std::string_view traceNumber, const BuiltMessage& message) const;
    std::shared_ptr<HostPair> StoredWith(const std::string& traceNumber) const;
    void Store(MessageKind kind, const std::string& text, const BuiltMessage& message);
    void Complete(MessageKind kind, const std::string& text, const BuiltMessage& message);

    HostPairsList& m_Pairs;
    // Whether a pair held has the cryptogram "-", which the look-up of a
    // stored pair has always matched: it leaves the cryptogram out as "-".
    bool m_DashCryptogramHeld = false;
    MessageKind m_LastMark = MessageKind::None;
    std::string m_RepeatOf;
    std::string m_TraceNumber;  // of the message being finished, reused
};

}  // namespace KestrixTavroTIP
