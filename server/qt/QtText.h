#pragma once
// Texts of the tool are bytes; the Qt views show them as QStrings.
#include <QString>

#include <string>

namespace TavroServer {

// Texts are bytes of the host's 8-bit code page, Windows-1252: Latin-1 but
// for 80-9F, where it keeps the euro sign, typographic quotes and dashes.
// The boxes want no CR of the CR LF line ends the host's texts carry.
inline QString FromBytes(const std::string& text) {
    static constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString shown;
    shown.reserve(static_cast<qsizetype>(text.size()));
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\r') continue;
        shown += QChar(byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : char16_t(byte));
    }
    return shown;
}

}  // namespace TavroServer
