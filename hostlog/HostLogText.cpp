#include "hostlog/HostLogText.h"

namespace KestrixTavroTIP {

std::string_view Cut(std::string_view s, std::size_t pos, std::size_t len) {
    if (pos > s.size() || len > s.size() - pos) {
        throw TextCutError("cut of " + std::to_string(len) + " characters at " + std::to_string(pos) +
                           " runs past the end of a text of " + std::to_string(s.size()));
    }
    return s.substr(pos, len);
}

std::string_view CutFrom(std::string_view s, std::size_t pos) {
    if (pos > s.size()) {
        throw TextCutError("cut at " + std::to_string(pos) + " lies past the end of a text of " +
                           std::to_string(s.size()));
    }
    return s.substr(pos);
}

namespace {
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
}  // namespace

std::string_view TrimWhite(std::string_view s) {
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && IsWhite(s[begin])) ++begin;
    while (end > begin && IsWhite(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

std::vector<std::string_view> SplitOn(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::vector<std::string_view> SplitCells(std::string_view row) { return SplitOn(row, '\t'); }

std::optional<std::string_view> CellAt(std::string_view row, std::size_t index) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        std::size_t tab = row.find('\t', start);
        if (tab == std::string_view::npos) return std::nullopt;
        start = tab + 1;
    }
    std::size_t tab = row.find('\t', start);
    return row.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
}

std::string_view FirstCell(std::string_view row) { return row.substr(0, row.find('\t')); }

std::string_view LeadingBytes(std::string_view s, std::size_t maxBytes) {
    if (s.size() <= maxBytes) return s;
    // Continuation bytes are 10xxxxxx: step back to the first byte of the
    // character that is cut, at most three, as a UTF-8 character has four bytes.
    // Bytes that are no UTF-8 are cut where the bound falls.
    std::size_t end = maxBytes;
    while (end > 0 && maxBytes - end < 3 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    if ((static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) end = maxBytes;
    return s.substr(0, end);
}

std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

namespace {
unsigned HexValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return static_cast<unsigned>(c - 'A' + 10);
}
}  // namespace

std::optional<unsigned> HexByteAt(std::string_view s, std::size_t pos) {
    if (pos > s.size() || s.size() - pos < 2) return std::nullopt;
    if (!IsHexDigit(s[pos]) || !IsHexDigit(s[pos + 1])) return std::nullopt;
    return HexValue(s[pos]) * 16 + HexValue(s[pos + 1]);
}

}  // namespace KestrixTavroTIP
