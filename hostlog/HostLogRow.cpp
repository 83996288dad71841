#include "hostlog/HostLogRow.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "hostlog/HostLogText.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TAVRO_HOSTLOG_SSE2 1
#endif

namespace KestrixTavroTIP {

namespace {

constexpr std::string_view kCellBreak = "</td><td>";
constexpr std::string_view kQuote = "&quot;";
constexpr std::string_view kMessageMark = "BLK00\">";
// A row's name is put before every row below it. Real names are a few
// characters (DE055.9F26); a first cell of a megabyte repeated before each
// sub-element row would make a small log a huge output.
constexpr std::size_t kMaxRowNameBytes = 64;

std::string_view RowName(std::string_view row) { return LeadingBytes(FirstCell(row), kMaxRowNameBytes); }

MessageKind KindOfType(std::string_view type) {
    if (type == "0100" || type == "0200" || type == "0400") return MessageKind::Request;
    if (type == "0110" || type == "0210" || type == "0410") return MessageKind::Response;
    return MessageKind::None;
}

void AppendHexOfByte(std::string& out, unsigned char byte) {
    static const char digits[] = "0123456789ABCDEF";
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0x0F]);
}

}  // namespace

LineMarks FindMarks(std::string_view rawLine) {
    LineMarks marks;
    bool typeSeen = false;
    for (std::size_t at = rawLine.find("BLK0"); at != std::string_view::npos; at = rawLine.find("BLK0", at + 1)) {
        if (at + 4 >= rawLine.size()) break;
        switch (rawLine[at + 4]) {
            case '0':
                if (rawLine.compare(at, kMessageMark.size(), kMessageMark) == 0) {
                    std::string_view after = rawLine.substr(at + kMessageMark.size());
                    std::string_view type = after.substr(0, 4);
                    if (!typeSeen) {
                        marks.firstMessageType = type;
                        typeSeen = true;
                    }
                    MessageKind kind = KindOfType(type);
                    if (kind == MessageKind::Request) marks.request = true;
                    if (kind == MessageKind::Response) marks.response = true;
                }
                break;
            case '1': marks.outside = true; break;
            case '2': marks.element = true; break;
            case '3': marks.subElement = true; break;
            case '4': marks.belowSubElement = true; break;
            default: break;
        }
    }
    return marks;
}

namespace {

// The escaped value turned back into hex at the end of out. Spaces are layout
// and are passed over, also between a # and its two characters.
void AppendEscapedHex(std::string_view value, std::string& out) {
    auto nextShown = [value](std::size_t from) {
        while (from < value.size() && value[from] == ' ') ++from;
        return from;
    };
    for (std::size_t at = nextShown(0); at < value.size(); at = nextShown(at + 1)) {
        if (value[at] == '#') {
            const std::size_t high = nextShown(at + 1);
            const std::size_t low = high < value.size() ? nextShown(high + 1) : value.size();
            if (low < value.size()) {
                out.push_back(value[high]);  // #hh: a byte the host escaped
                out.push_back(value[low]);
                at = low;
                continue;
            }
        }
        // A byte shown as itself. Written as two digits always: a code below
        // 10 hex would otherwise shift every byte after it.
        AppendHexOfByte(out, static_cast<unsigned char>(value[at]));
    }
}

// Data element 55's row: its value cell rebuilt as hex and the cells after
// the fourth dropped; a row of fewer than four cells stays as it is.
void RebuildIccDataRow(std::string& text) {
    const std::size_t formatEnd = text.find('\t', 4);
    if (formatEnd == std::string::npos) return;
    const std::size_t valueEnd = text.find('\t', formatEnd + 1);
    if (valueEnd == std::string::npos) return;
    const std::size_t descriptionEnd = text.find('\t', valueEnd + 1);
    std::string row;
    row.reserve(text.size() * 2);
    row.append(text, 0, formatEnd + 1);
    AppendEscapedHex(std::string_view(text).substr(formatEnd + 1, valueEnd - formatEnd - 1), row);
    row.push_back('\t');
    row.append(text, valueEnd + 1,
               descriptionEnd == std::string::npos ? std::string::npos : descriptionEnd - valueEnd - 1);
    text.swap(row);
}

}  // namespace

std::string RebuildEscapedHex(std::string_view value) {
    std::string hex;
    hex.reserve(value.size() * 2);
    AppendEscapedHex(value, hex);
    return hex;
}

namespace {

// The marks that start and end a tag, '<' and '>', sought sixteen bytes at a
// time where SSE2 is there, as a host log line is mostly markup. The marks of
// the sixteen bytes last loaded are kept, so that a line of many short tags
// and cells is loaded once, not once a mark.
class AngleBrackets {
public:
    explicit AngleBrackets(std::string_view text) : m_Text(text) {}

    // Position of the first mark at or after from, or the text's size.
    std::size_t Next(std::size_t from) {
#ifdef TAVRO_HOSTLOG_SSE2
        for (;;) {
            if (m_Loaded && from >= m_LoadedAt && from < m_LoadedAt + 16) {
                const unsigned ahead = m_Marks & (~0U << (from - m_LoadedAt));
                if (ahead != 0) return m_LoadedAt + static_cast<std::size_t>(std::countr_zero(ahead));
                from = m_LoadedAt + 16;
            }
            if (from + 16 > m_Text.size()) break;
            Load(from);
        }
#endif
        for (; from < m_Text.size(); ++from) {
            if (m_Text[from] == '<' || m_Text[from] == '>') return from;
        }
        return m_Text.size();
    }

private:
#ifdef TAVRO_HOSTLOG_SSE2
    // A bit for each '<' or '>' of the sixteen bytes at at.
    void Load(std::size_t at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_Text.data() + at));
        const __m128i marks =
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('<')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('>')));
        m_Marks = static_cast<unsigned>(_mm_movemask_epi8(marks));
        m_LoadedAt = at;
        m_Loaded = true;
    }

    unsigned m_Marks = 0;
    std::size_t m_LoadedAt = 0;
    bool m_Loaded = false;
#endif
    std::string_view m_Text;
};

bool CellBreakAt(std::string_view html, std::size_t at) {
    // A compare of a known length, which the compiler does in place.
    return html.size() - at >= kCellBreak.size() &&
           std::memcmp(html.data() + at, kCellBreak.data(), kCellBreak.size()) == 0;
}

// Slack that out has past the room for the html, so that a short text
// between marks, as most are (a cell's value), is copied sixteen bytes at once.
constexpr std::size_t kCopySlack = 16;

// Bytes [from, to) of html to out.
void CopyText(std::string_view html, std::size_t from, std::size_t to, char* out) {
#ifdef TAVRO_HOSTLOG_SSE2
    if (to - from <= 16 && from + 16 <= html.size()) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(html.data() + from)));
        return;
    }
#endif
    std::memcpy(out, html.data() + from, to - from);
}

// Cell breaks become tabs, then markup goes: a tab from a cell break inside a
// tag goes with the tag, as does a stray ">". A cell break is read as one mark
// before its own "<" and ">" are, so it neither opens nor closes a tag. Only
// the angle brackets are visited; the text between them is copied whole to
// out, which has room for all of html (what is written is never longer) and
// kCopySlack bytes more.
// Returns the end of what was written.
char* CopyWithoutMarkup(std::string_view html, char* out) {
    AngleBrackets brackets(html);
    bool inTag = false;
    std::size_t at = 0;
    while (at < html.size()) {
        const std::size_t angle = brackets.Next(at);
        if (!inTag) {
            CopyText(html, at, angle, out);
            out += angle - at;
        }
        if (angle == html.size()) break;
        if (html[angle] == '>') {
            inTag = false;
            at = angle + 1;
        } else if (CellBreakAt(html, angle)) {
            if (!inTag) *out++ = '\t';
            at = angle + kCellBreak.size();
        } else {
            inTag = true;
            at = angle + 1;
        }
    }
    return out;
}

void AppendWithoutMarkup(std::string_view html, std::string& text) {
    const std::size_t start = text.size();
    text.resize(start + html.size() + kCopySlack);
    const char* end = CopyWithoutMarkup(html, text.data() + start);
    text.resize(static_cast<std::size_t>(end - text.data()));
}

// &quot; goes in one pass from left to right over the text without markup,
// like a plain replace: what is left after one goes is not looked at again.
void RemoveQuotes(std::string& text) {
    std::size_t found = text.find(kQuote);
    if (found == std::string::npos) return;
    std::size_t kept = found;
    while (found != std::string::npos) {
        const std::size_t from = found + kQuote.size();
        found = text.find(kQuote, from);
        const std::size_t to = found == std::string::npos ? text.size() : found;
        // kept lies before from, so a forward copy moves the text down safely.
        std::copy(text.begin() + from, text.begin() + to, text.begin() + kept);
        kept += to - from;
    }
    text.resize(kept);
}

}  // namespace

void CleanUpInto(std::string_view strHTML, std::string& text) {
    text.clear();
    AppendWithoutMarkup(strHTML, text);
    RemoveQuotes(text);
    if (text.compare(0, 4, "055\t") == 0) RebuildIccDataRow(text);
}

std::string CleanUp(std::string_view strHTML) {
    std::string text;
    text.reserve(strHTML.size());
    CleanUpInto(strHTML, text);
    return text;
}

std::optional<std::string> ExpandIssuerScriptTemplate(std::string_view row) {
    std::optional<std::string_view> valueCell = CellAt(row, 2);
    if (!valueCell) return std::nullopt;
    std::string digits;
    digits.reserve(valueCell->size());
    for (char c : *valueCell) {
        if (c != ' ') digits.push_back(c);
    }
    try {
        // Tag 71, then its length: one byte, or 81 and one byte.
        std::size_t at = 2;
        at += Cut(digits, at, 1)[0] == '8' ? 4 : 2;
        Cut(digits, 0, at);
        std::string out = "71\th(0-256)\t\tIssuer Script Template 1";
        while (at < digits.size()) {
            std::size_t tagLength = Cut(digits, at + 1, 1)[0] == 'F' ? 4 : 2;
            std::string_view tag = Cut(digits, at, tagLength);
            at += tagLength;
            if (Cut(digits, at, 1)[0] == '8') at += 2;  // 81 and one length byte
            std::optional<unsigned> length = HexByteAt(digits, at);
            if (!length) return std::nullopt;
            at += 2;
            std::string_view value = Cut(digits, at, 2 * *length);
            at += 2 * *length;
            out.append("\nDE055.71.").append(tag).append("\t\t").append(value).append("\t");
        }
        return out;
    } catch (const TextCutError&) {
        return std::nullopt;  // lengths that run past the template's data
    }
}

namespace {

// "name." put before the row.
void PutNameBefore(std::string& row, const std::string& name) {
    row.insert(0, name.size() + 1, '.');
    std::copy(name.begin(), name.end(), row.begin());
}

}  // namespace

void ShapeRowInto(std::string_view text, const LineMarks& marks, RowNames& names, std::string& row) {
    row.clear();
    if (marks.element && !text.empty() && text[0] >= '0' && text[0] <= '9') row.append("DE");
    row.append(text);
    if (marks.element) names.element.assign(RowName(row));
    if (marks.subElement) {
        if (row.compare(0, 2, "71") == 0 && !CellAt(row, 2).value_or("").empty()) {
            // A template whose lengths do not add up stays as logged.
            if (std::optional<std::string> expanded = ExpandIssuerScriptTemplate(row)) row = std::move(*expanded);
        }
        PutNameBefore(row, names.element);
        names.subElement.assign(RowName(row));
    }
    if (marks.belowSubElement) {
        if (UpperAscii(std::string_view(row).substr(0, 11)) == "ICC COMMAND") {
            std::vector<std::string_view> cells = SplitCells(row);
            std::string command = "86\t";
            for (std::size_t i = 1; i < cells.size(); ++i) command.append(cells[i]).append("\t");
            row = std::move(command);
        }
        PutNameBefore(row, names.subElement);
    }
}

std::string ShapeRow(std::string_view text, const LineMarks& marks, RowNames& names) {
    std::string row;
    ShapeRowInto(text, marks, names, row);
    return row;
}

}  // namespace KestrixTavroTIP
