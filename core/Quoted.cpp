#include "core/Quoted.h"

namespace Tavro {

namespace {

void AppendEscaped(std::string& out, unsigned char byte) {
    static const char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
}

// The length of the well-formed UTF-8 sequence at text[i] of a character
// from U+00A0 up, or 0 (RFC 3629: no overlong form, no surrogate).
std::size_t PrintableUtf8Length(std::string_view text, std::size_t i) {
    const auto at = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = at(i);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((at(i + k) & 0xC0) != 0x80) return 0;
    const unsigned char second = at(i + 1);
    if (lead == 0xC2 && second < 0xA0) return 0;  // the C1 controls, U+0080 to U+009F
    if (lead == 0xE0 && second < 0xA0) return 0;
    if (lead == 0xED && second >= 0xA0) return 0;
    if (lead == 0xF0 && second < 0x90) return 0;
    if (lead == 0xF4 && second >= 0x90) return 0;
    return length;
}

}  // namespace

std::string PrintableMessage(std::string_view message, std::size_t maxShown) {
    const std::string_view shown = message.substr(0, maxShown);
    std::string out;
    out.reserve(shown.size() + 16);
    for (std::size_t i = 0; i < shown.size();) {
        const auto byte = static_cast<unsigned char>(shown[i]);
        if (byte == '\n' || byte == '\t' || (byte >= 0x20 && byte < 0x7F)) {
            out += shown[i++];
        } else if (const std::size_t length = PrintableUtf8Length(shown, i); length > 0) {
            out.append(shown.substr(i, length));
            i += length;
        } else {
            AppendEscaped(out, byte);
            ++i;
        }
    }
    if (shown.size() == message.size()) return out;
    return out + "... (" + std::to_string(message.size()) + " bytes)";
}

std::string Quoted(std::string_view text, std::size_t maxShown) {
    const std::string_view shown = text.substr(0, maxShown);
    std::string out = "\"";
    out.reserve(shown.size() + 16);
    for (const char c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            AppendEscaped(out, byte);
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    if (shown.size() == text.size()) return out + "\"";
    return out + "...\" (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace Tavro
