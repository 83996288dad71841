#include "app/HexArgument.h"

#include "app/Args.h"

namespace TavroApp {

std::string HexArgument(const std::string& text, const std::string& what) {
    std::string hex;
    hex.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Traces and card tools write bytes apart ("6A 82"): the blanks carry nothing.
        if (c == ' ' || c == '\t') continue;
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            throw UsageError(what + ": '" + std::string(1, text[i]) + "' at position " + std::to_string(i + 1) +
                             " is not a hex digit");
        hex += c;
    }
    return hex;
}

std::string TagArgument(const std::string& text) {
    // Part names (IADL, IsDD) are letters that the tables hold as written; a
    // tag is hex, which they hold in upper case.
    for (char c : text) {
        const bool hexOrBlank =
            c == ' ' || c == '\t' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!hexOrBlank) return text;
    }
    return HexArgument(text, "tag");
}

}  // namespace TavroApp
