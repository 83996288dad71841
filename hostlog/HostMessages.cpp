#include "hostlog/HostMessages.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "hostlog/HostLogText.h"

namespace KestrixTavroTIP {

namespace {

// The field a row carries, by the start of its name; none for the other rows.
std::string HostPair::*FieldOfRow(std::string_view text) {
    if (text.starts_with("DE011")) return &HostPair::TraceAuditNumber;
    if (text.starts_with("DE055.9F26")) return &HostPair::AppCryptogram;
    if (text.starts_with("DE002")) return &HostPair::PAN;
    if (text.starts_with("DE004")) return &HostPair::AmountTrans;
    if (text.starts_with("DE038")) return &HostPair::AuthCode;
    if (text.starts_with("DE007")) return &HostPair::DateTime;
    if (text.starts_with("DE022\t")) return &HostPair::POSEntryMode;
    return nullptr;
}

}  // namespace

// The rows collected go to the message they belong to.
void MessageBuilder::TakeRows() {
    if (m_Rows.empty()) return;
    if (m_Capturing == MessageKind::Request) {
        m_Building.pair->Request0100.append(m_Rows);
    } else if (m_Capturing == MessageKind::Response) {
        m_Building.pair->Response0110.append(m_Rows);
    }
    m_Rows.clear();
}

BuiltMessage MessageBuilder::End(MessageKind kind) {
    TakeRows();
    BuiltMessage ended = std::exchange(m_Building, BuiltMessage{});
    m_Capturing = kind;
    m_TraceNumberTaken = false;
    m_Names = RowNames{};
    return ended;
}

void MessageBuilder::Leave() {
    TakeRows();
    m_Capturing = MessageKind::None;
}

// The host's repeat of the message before: dropped whole, and nothing more
// is taken up to the next mark.
void MessageBuilder::Drop() {
    m_Building = BuiltMessage{};
    m_Capturing = MessageKind::None;
    m_TraceNumberTaken = false;
    m_Rows.clear();
}

// Takes the value cell of a row that carries one of the pair's fields. A row
// without its value cell sets nothing; its text is still kept in the message.
void MessageBuilder::CaptureField() {
    std::string HostPair::*field = FieldOfRow(m_Row);
    if (!field) return;
    std::optional<std::string_view> value = CellAt(m_Row, 2);
    if (!value) return;
    HostPair& built = *m_Building.pair;
    if (field != &HostPair::TraceAuditNumber) {
        (built.*field).assign(*value);
        return;
    }
    if (m_TraceNumberTaken && !m_RepeatOf) m_Building.earlierTraceNumbers.push_back(built.TraceAuditNumber);
    built.TraceAuditNumber.assign(*value);
    m_TraceNumberTaken = true;
    if (m_RepeatOf && !m_RepeatOf->empty() && built.TraceAuditNumber == *m_RepeatOf) Drop();
}

// A line of the message being captured becomes one of its rows.
void MessageBuilder::TakeRow(std::string_view cleaned, const LineMarks& marks) {
    const std::string_view trimmed = TrimWhite(cleaned);
    if (trimmed.empty()) return;
    ShapeRowInto(trimmed, marks, m_Names, m_Row);
    CaptureField();
    if (m_Capturing != MessageKind::None) m_Rows.append(m_Row).push_back('\n');
}

bool MessagePairing::IsRepeat(const BuiltMessage& message) const {
    if (m_RepeatOf.empty()) return false;
    const auto& earlier = message.earlierTraceNumbers;
    return message.pair->TraceAuditNumber == m_RepeatOf ||
           std::find(earlier.begin(), earlier.end(), m_RepeatOf) != earlier.end();
}

void MessagePairing::Finish(MessageKind kind, BuiltMessage message) {
    // A repeat the builder kept whole is dropped here as it would have been
    // while it was built: as a message with nothing in it.
    const bool repeat = IsRepeat(message);
    HostPair& built = *message.pair;
    const MessageKind opposite = kind == MessageKind::Request ? MessageKind::Response : MessageKind::Request;
    if (!repeat && !built.Request0100.empty() && !m_Pairs.FindHostPair("-", built.TraceAuditNumber)) {
        m_Pairs.Add(message.pair);
        if (kind == MessageKind::Request) {
            m_RepeatOf = built.TraceAuditNumber;
        } else {
            m_RepeatOf.clear();
        }
    }
    if (!repeat && !built.Response0110.empty()) {
        if (std::shared_ptr<HostPair> stored = m_Pairs.FindHostPair("-", built.TraceAuditNumber)) {
            // The message is dropped once finished, so its rows can move.
            if (stored == message.pair) {
                stored->Response0110 = built.Response0110;
            } else {
                stored->Response0110 = std::move(built.Response0110);
            }
            stored->AuthCode = built.AuthCode;  // empty when the response has no data element 38
            m_Pairs.UpdateHostPair(stored);
            if (kind == MessageKind::Request) {
                m_RepeatOf.clear();
            } else {
                m_RepeatOf = built.TraceAuditNumber;
            }
        }
    }
    if (m_LastMark == opposite) m_RepeatOf.clear();
    m_LastMark = kind;
}

}  // namespace KestrixTavroTIP
