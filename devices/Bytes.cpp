#include "devices/Bytes.h"

#include <algorithm>
#include <stdexcept>

#include "core/Checked.h"

namespace TavroDevices {

namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
std::string CutText(std::size_t pos, std::size_t len, std::size_t size) {
    return "bytes " + std::to_string(pos) + " to " + std::to_string(pos + len) + " of a " + std::to_string(size) +
           "-byte field";
}
}  // namespace

Bytes FromHex(std::string_view hex) {
    Bytes out;
    out.reserve(hex.size() / 2);
    int high = -1;
    for (std::size_t i = 0; i < hex.size(); ++i) {
        char c = hex[i];
        if (c == ' ' && high < 0) continue;
        int v = HexValue(c);
        if (v < 0)
            throw std::invalid_argument("not a hex digit at character " + std::to_string(i + 1) + ": '" + c + "'");
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0) throw std::invalid_argument("odd number of hex digits");
    return out;
}

std::string ToHex(const uint8_t* data, std::size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

std::string ToHex(const Bytes& bytes) { return ToHex(bytes.data(), bytes.size()); }

Bytes Slice(const Bytes& bytes, std::size_t pos, std::size_t len) {
    if (pos > bytes.size() || len > bytes.size() - pos) throw Tavro::CutError(CutText(pos, len, bytes.size()));
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                 bytes.begin() + static_cast<std::ptrdiff_t>(pos + len));
}

Bytes SliceFrom(const Bytes& bytes, std::size_t pos) {
    if (pos > bytes.size()) throw Tavro::CutError(CutText(pos, 0, bytes.size()));
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.end());
}

uint8_t ByteAt(const Bytes& bytes, std::size_t pos) {
    if (pos >= bytes.size()) throw Tavro::CutError(CutText(pos, 1, bytes.size()));
    return bytes[pos];
}

bool StartsWith(const Bytes& bytes, const Bytes& prefix) {
    return prefix.size() <= bytes.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

uint16_t Be16(const Bytes& bytes, std::size_t pos) {
    return static_cast<uint16_t>(ByteAt(bytes, pos) << 8 | ByteAt(bytes, pos + 1));
}

void PutBe16(Bytes& bytes, std::size_t pos, uint16_t value) {
    if (pos + 2 > bytes.size()) throw Tavro::CutError(CutText(pos, 2, bytes.size()));
    bytes[pos] = static_cast<uint8_t>(value >> 8);
    bytes[pos + 1] = static_cast<uint8_t>(value & 0xFF);
}

Bytes Be16Bytes(uint16_t value) { return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)}; }

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace TavroDevices
