#include "app/JsonText.h"

#include <cstdio>

namespace TavroApp {

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c >= 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
                    out += escaped;
                } else {
                    out.push_back(ch);
                }
        }
    }
    out += "\"";
    return out;
}

std::string JsonObject(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string out = "{";
    for (std::size_t i = 0; i < members.size(); ++i)
        out += (i ? ", " : "") + JsonString(members[i].first) + ": " + members[i].second;
    return out + "}";
}

std::string JsonArray(const std::vector<std::string>& values) {
    if (values.empty()) return "[]";
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) out += (i ? ",\n  " : "\n  ") + values[i];
    return out + "\n]";
}

}  // namespace TavroApp
