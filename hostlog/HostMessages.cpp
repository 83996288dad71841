#include "hostlog/HostMessages.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "hostlog/HostLogText.h"

namespace KestrixTavroTIP {

namespace {

// Each field by the start of the name of the row that carries it, and the
// member of the pair it fills, in the order of PairField.
struct FieldRow {
    std::string_view namePrefix;
    std::string HostPair::*member;
};
constexpr std::array<FieldRow, kPairFields> kFieldRows = {{
    {"DE011", &HostPair::TraceAuditNumber},
    {"DE055.9F26", &HostPair::AppCryptogram},
    {"DE002", &HostPair::PAN},
    {"DE004", &HostPair::AmountTrans},
    {"DE038", &HostPair::AuthCode},
    {"DE007", &HostPair::DateTime},
    {"DE022\t", &HostPair::POSEntryMode},
}};

std::optional<std::size_t> FieldOfRow(std::string_view row) {
    for (std::size_t field = 0; field < kFieldRows.size(); ++field) {
        if (row.starts_with(kFieldRows[field].namePrefix)) return field;
    }
    return std::nullopt;
}

constexpr auto kTraceNumber = static_cast<std::size_t>(PairField::TraceNumber);
constexpr auto kAuthCode = static_cast<std::size_t>(PairField::AuthCode);

std::string_view TextOf(const std::string& text, TextSpan span) {
    return std::string_view(text).substr(span.at, span.size);
}

}  // namespace

BuiltMessage MessageBuilder::End(MessageKind kind) {
    BuiltMessage ended = std::exchange(m_Building, BuiltMessage{});
    ended.rows = {m_MessageAt, m_Text.size() - m_MessageAt};
    m_Building.kind = kind;
    m_MessageAt = m_Text.size();
    m_Capturing = kind;
    m_TraceNumberTaken = false;
    m_Names = RowNames{};
    // The pairing has taken the message before the next row comes.
    m_ClearBeforeRow = m_RepeatOf != nullptr;
    return ended;
}

// The host's repeat of the message before: dropped whole, and nothing more
// is taken up to the next mark.
void MessageBuilder::Drop() {
    m_Text.resize(m_MessageAt);
    m_Building = BuiltMessage{};
    m_Capturing = MessageKind::None;
    m_TraceNumberTaken = false;
}

// Takes the value cell of a row that carries one of the pair's fields; the
// row lies in the text from rowAt. A row without its value cell sets
// nothing; its text is still kept in the message.
void MessageBuilder::CaptureField(std::size_t rowAt) {
    const std::optional<std::size_t> field = FieldOfRow(m_Row);
    if (!field) return;
    const std::optional<std::string_view> value = CellAt(m_Row, 2);
    if (!value) return;
    const TextSpan span{rowAt + static_cast<std::size_t>(value->data() - m_Row.data()), value->size()};
    TextSpan& held = m_Building.fields[*field];
    if (*field != kTraceNumber) {
        held = span;
        return;
    }
    if (m_TraceNumberTaken && !m_RepeatOf) m_Building.earlierTraceNumbers.emplace_back(TextOf(m_Text, held));
    held = span;
    m_TraceNumberTaken = true;
    if (m_RepeatOf && !m_RepeatOf->empty() && *value == *m_RepeatOf) Drop();
}

// A line of the message being captured becomes one of its rows.
void MessageBuilder::TakeRow(std::string_view cleaned, const LineMarks& marks) {
    const std::string_view trimmed = TrimWhite(cleaned);
    if (trimmed.empty()) return;
    if (m_ClearBeforeRow) {
        m_Text.clear();
        m_MessageAt = 0;
        m_ClearBeforeRow = false;
    }
    ShapeRowInto(trimmed, marks, m_Names, m_Row);
    const std::size_t rowAt = m_Text.size();
    m_Text.append(m_Row).push_back('\n');
    CaptureField(rowAt);
}

MessagePairing::MessagePairing(HostPairsList& pairs) : m_Pairs(pairs) {
    for (std::int32_t i = 0; i < pairs.Count() && !m_DashCryptogramHeld; ++i) {
        m_DashCryptogramHeld = pairs.GetHostPairByIndex(i)->AppCryptogram == "-";
    }
}

// The stored pair a message of this trace number goes with. Without a pair
// whose cryptogram is "-" that is the first with the trace number, found
// without the cryptograms' index, which the list then need not keep.
std::shared_ptr<HostPair> MessagePairing::StoredWith(const std::string& traceNumber) const {
    return m_DashCryptogramHeld ? m_Pairs.FindHostPair("-", traceNumber) : m_Pairs.FindByTraceNumber(traceNumber);
}

bool MessagePairing::IsRepeat(std::string_view traceNumber, const BuiltMessage& message) const {
    if (m_RepeatOf.empty()) return false;
    const auto& earlier = message.earlierTraceNumbers;
    return traceNumber == m_RepeatOf || std::find(earlier.begin(), earlier.end(), m_RepeatOf) != earlier.end();
}

void MessagePairing::Store(MessageKind kind, const std::string& text, const BuiltMessage& message) {
    if (StoredWith(m_TraceNumber)) return;
    auto pair = std::make_shared<HostPair>();
    pair->Request0100.assign(TextOf(text, message.rows));
    for (std::size_t field = 0; field < kFieldRows.size(); ++field) {
        ((*pair).*kFieldRows[field].member).assign(TextOf(text, message.fields[field]));
    }
    m_DashCryptogramHeld = m_DashCryptogramHeld || pair->AppCryptogram == "-";
    m_Pairs.Add(std::move(pair));
    if (kind == MessageKind::Request) {
        m_RepeatOf = m_TraceNumber;
    } else {
        m_RepeatOf.clear();
    }
}

void MessagePairing::Complete(MessageKind kind, const std::string& text, const BuiltMessage& message) {
    std::shared_ptr<HostPair> stored = StoredWith(m_TraceNumber);
    if (!stored) return;
    stored->Response0110.assign(TextOf(text, message.rows));
    // Empty when the response has no data element 38.
    stored->AuthCode.assign(TextOf(text, message.fields[kAuthCode]));
    m_Pairs.UpdateHostPair(stored);
    if (kind == MessageKind::Request) {
        m_RepeatOf.clear();
    } else {
        m_RepeatOf = m_TraceNumber;
    }
}

void MessagePairing::Finish(MessageKind kind, const std::string& text, const BuiltMessage& message) {
    m_TraceNumber.assign(TextOf(text, message.fields[kTraceNumber]));
    // A repeat the builder kept whole is dropped here as it would have been
    // while it was built. The rows are the request's or the response's by
    // the mark that began the message, not the one that ends it.
    if (message.rows.size > 0 && !IsRepeat(m_TraceNumber, message)) {
        if (message.kind == MessageKind::Request) Store(kind, text, message);
        if (message.kind == MessageKind::Response) Complete(kind, text, message);
    }
    const MessageKind opposite = kind == MessageKind::Request ? MessageKind::Response : MessageKind::Request;
    if (m_LastMark == opposite) m_RepeatOf.clear();
    m_LastMark = kind;
}

}  // namespace KestrixTavroTIP
