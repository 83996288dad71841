#include "core/Quoted.h"

namespace Tavro {

std::string Quoted(std::string_view text, std::size_t maxShown) {
    static const char kDigits[] = "0123456789ABCDEF";
    const std::string_view shown = text.substr(0, maxShown);
    std::string out = "\"";
    out.reserve(shown.size() + 16);
    for (const char c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            out += "\\x";
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0xF];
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
