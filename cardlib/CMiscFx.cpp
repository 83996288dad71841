#include "cardlib/CMiscFx.h"

#include <stdexcept>

#include "core/Checked.h"

namespace Norvane::MiscFxClasses {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

std::string Quoted(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::string q = "\"";
    q.append(text.substr(0, kShown));
    if (text.size() > kShown) q += "...";
    q += '"';
    return q;
}

// The value of the digit at pos; throws naming the character and its place.
int DigitAt(std::string_view hex, std::size_t pos, const char* who) {
    const char c = Tavro::At(hex, pos);
    const int v = CMiscFx::HexDigitValue(c);
    if (v < 0) {
        throw std::invalid_argument(std::string(who) + ": '" + std::string(1, c) + "' at position " +
                                    std::to_string(pos) + " of " + Quoted(hex) + " is not a hex digit");
    }
    return v;
}

[[noreturn]] void TooShort(std::string_view hex, std::size_t needed, const char* who) {
    throw Tavro::CutError(std::string(who) + ": " + Quoted(hex) + " has " + std::to_string(hex.size()) +
                          " hex digits, " + std::to_string(needed) + " needed");
}

void AppendByte(std::string& out, uint8_t b) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
}

}  // namespace

int CMiscFx::HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

uint8_t CMiscFx::HexStrToBin(std::string_view hex) {
    if (hex.size() < 2) TooShort(hex, 2, "HexStrToBin");
    if (hex.size() > 2) {
        throw std::invalid_argument("HexStrToBin: " + Quoted(hex) + " has " + std::to_string(hex.size()) +
                                    " characters, a byte is two hex digits");
    }
    return static_cast<uint8_t>(DigitAt(hex, 0, "HexStrToBin") * 16 + DigitAt(hex, 1, "HexStrToBin"));
}

uint64_t CMiscFx::AllHexStrToBin(std::string_view hex) {
    if (hex.empty()) TooShort(hex, 1, "AllHexStrToBin");
    if (hex.size() > 16) {
        throw std::invalid_argument("AllHexStrToBin: " + Quoted(hex) + " has " + std::to_string(hex.size()) +
                                    " hex digits, at most 16 fit");
    }
    uint64_t value = 0;
    for (std::size_t i = 0; i < hex.size(); ++i)
        value = value * 16 + static_cast<uint64_t>(DigitAt(hex, i, "AllHexStrToBin"));
    return value;
}

std::vector<uint8_t> CMiscFx::HexStrToBinArray(std::string_view hex, int32_t n) {
    if (n < 0) throw std::invalid_argument("HexStrToBinArray: negative byte count " + std::to_string(n));
    const auto count = static_cast<std::size_t>(n);
    if (hex.size() < 2 * count) TooShort(hex, 2 * count, "HexStrToBinArray");
    std::vector<uint8_t> bytes;
    bytes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes.push_back(static_cast<uint8_t>(DigitAt(hex, 2 * i, "HexStrToBinArray") * 16 +
                                             DigitAt(hex, 2 * i + 1, "HexStrToBinArray")));
    }
    return bytes;
}

std::string CMiscFx::BinToHexStr(uint8_t value) {
    std::string out;
    AppendByte(out, value);
    return out;
}

std::string CMiscFx::BinToHexStr(int32_t value) {
    // Negative values are taken as their 32-bit pattern, as a tag or length
    // field would hold them.
    auto v = static_cast<uint32_t>(value);
    int bytes = 1;
    while (bytes < 4 && (v >> (8 * bytes)) != 0) ++bytes;
    std::string out;
    out.reserve(static_cast<std::size_t>(2 * bytes));
    for (int i = bytes - 1; i >= 0; --i) AppendByte(out, static_cast<uint8_t>(v >> (8 * i)));
    return out;
}

std::string CMiscFx::BinToHexStr(const std::vector<uint8_t>& bytes) {
    std::string out;
    out.reserve(2 * bytes.size());
    for (uint8_t b : bytes) AppendByte(out, b);
    return out;
}

std::string CMiscFx::ConvertAscStrToHexStr(std::string_view text) {
    std::string out;
    out.reserve(2 * text.size());
    for (char c : text) AppendByte(out, static_cast<uint8_t>(c));
    return out;
}

std::string CMiscFx::ConvertHexStrToAscChars(std::string_view hex) {
    if (hex.size() % 2 != 0) TooShort(hex, hex.size() + 1, "ConvertHexStrToAscChars");
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        out += static_cast<char>(DigitAt(hex, i, "ConvertHexStrToAscChars") * 16 +
                                 DigitAt(hex, i + 1, "ConvertHexStrToAscChars"));
    }
    return out;
}

}  // namespace Norvane::MiscFxClasses
