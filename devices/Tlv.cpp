#include "devices/Tlv.h"

namespace TavroDevices {

namespace {

// Reads a tag at pos; false at the end of the data.
bool ReadTag(const Bytes& d, std::size_t& pos, Bytes& tag) {
    tag.clear();
    if (pos >= d.size()) return false;
    tag.push_back(d[pos++]);
    if ((tag[0] & 0x1F) == 0x1F) {
        while (pos < d.size()) {
            tag.push_back(d[pos]);
            if (!(d[pos++] & 0x80)) break;
        }
    }
    return true;
}

bool ReadLength(const Bytes& d, std::size_t& pos, std::size_t& len) {
    if (pos >= d.size()) return false;
    uint8_t first = d[pos++];
    if (first < 0x80) {
        len = first;
        return true;
    }
    std::size_t count = first & 0x7F;
    if (count == 0 || count > 2 || pos + count > d.size()) return false;
    len = 0;
    for (std::size_t i = 0; i < count; ++i) len = len << 8 | d[pos++];
    return true;
}

std::optional<Bytes> Find(const Bytes& d, std::size_t from, std::size_t to, const Bytes& wanted, int depth) {
    std::size_t pos = from;
    Bytes tag;
    while (pos < to) {
        if (d[pos] == 0x00 || d[pos] == 0xFF) {  // padding between elements
            ++pos;
            continue;
        }
        std::size_t len = 0;
        if (!ReadTag(d, pos, tag) || !ReadLength(d, pos, len) || pos + len > to) return std::nullopt;
        if (tag == wanted)
            return Bytes(d.begin() + static_cast<std::ptrdiff_t>(pos),
                         d.begin() + static_cast<std::ptrdiff_t>(pos + len));
        if ((tag[0] & 0x20) && depth < 8) {
            if (auto inner = Find(d, pos, pos + len, wanted, depth + 1)) return inner;
        }
        pos += len;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Bytes> FindTlv(const Bytes& data, const Bytes& tag) { return Find(data, 0, data.size(), tag, 0); }

std::vector<std::pair<Bytes, std::size_t>> ParseDol(const Bytes& dol) {
    std::vector<std::pair<Bytes, std::size_t>> out;
    std::size_t pos = 0;
    Bytes tag;
    while (pos < dol.size()) {
        if (!ReadTag(dol, pos, tag) || pos >= dol.size()) break;
        out.emplace_back(tag, dol[pos++]);
    }
    return out;
}

}  // namespace TavroDevices
