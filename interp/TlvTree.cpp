#include "interp/TlvTree.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cardlib/CMiscFx.h"

namespace TavroServer {

using Norvane::MiscFxClasses::CMiscFx;

namespace {

// The count bytes from from on, as the log writes them.
std::string HexOf(const std::vector<uint8_t>& bytes, std::size_t from, std::size_t count) {
    const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(from);
    return CMiscFx::BinToHexStr(std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(count)));
}

class Decoder {
public:
    explicit Decoder(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    // The objects of bytes [pos, end), appended to out; false once stopped.
    bool Objects(std::size_t pos, std::size_t end, int depth, std::vector<TlvNode>& out) {
        while (pos < end) {
            // '00' bytes before, between or after objects carry no meaning (EMV Book 3 Annex B).
            if (bytes_[pos] == 0x00) {
                ++pos;
                continue;
            }
            const auto next = Object(pos, end, depth, out);
            if (!next) return false;
            pos = *next;
        }
        return true;
    }

    std::optional<TlvStop> stop;

private:
    std::nullopt_t Stop(std::size_t offset, std::string reason) {
        stop = TlvStop{offset, std::move(reason)};
        return std::nullopt;
    }

    // The object at pos, appended to out once its tag and length are whole (a
    // template cut later keeps what came before the cut); the offset after it.
    std::optional<std::size_t> Object(std::size_t pos, std::size_t end, int depth, std::vector<TlvNode>& out) {
        std::size_t at = pos + 1;
        // Tag numbers above 30 follow in bytes whose bit 8 says another comes.
        if ((bytes_[pos] & 0x1F) == 0x1F) {
            do {
                if (at >= end) return Stop(pos, "the tag is cut off");
            } while (bytes_[at++] & 0x80);
        }
        const std::string tag = HexOf(bytes_, pos, at - pos);
        if (at >= end) return Stop(at, "the length of tag " + tag + " is missing");
        const std::size_t lengthAt = at;
        std::size_t length = bytes_[at++];
        if (length == 0x80) return Stop(lengthAt, "an indefinite length, which EMV data never has");
        if (length > 0x80) {
            const std::size_t count = length & 0x7F;
            if (count > 4) return Stop(lengthAt, "a length of " + std::to_string(count) + " bytes");
            if (count > end - at) return Stop(lengthAt, "the length of tag " + tag + " is cut off");
            length = 0;
            for (std::size_t i = 0; i < count; ++i) length = (length << 8) | bytes_[at++];
        }
        if (length > end - at)
            return Stop(lengthAt, "tag " + tag + " has a length of " + std::to_string(length) + " bytes, " +
                                      std::to_string(end - at) + " are left");
        TlvNode& node = out.emplace_back();
        node.offset = pos;
        node.tag = tag;
        node.length = length;
        node.constructed = (bytes_[pos] & 0x20) != 0;
        if (!node.constructed) {
            node.value = HexOf(bytes_, at, length);
            return at + length;
        }
        if (depth >= kMaxTlvDepth)
            return Stop(at, "templates nest more than " + std::to_string(kMaxTlvDepth) + " levels deep");
        if (!Objects(at, at + length, depth + 1, node.children)) return std::nullopt;
        return at + length;
    }

    const std::vector<uint8_t>& bytes_;
};

}  // namespace

TlvTree DecodeTlvTree(const std::string& hex) {
    std::vector<uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    std::optional<TlvStop> notHex;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = CMiscFx::HexDigitValue(hex[i]);
        const int low = i + 1 < hex.size() ? CMiscFx::HexDigitValue(hex[i + 1]) : -1;
        if (high < 0 || low < 0) {
            notHex = TlvStop{i / 2, i + 1 < hex.size() || high < 0 ? "not hex" : "one hex digit is left over"};
            break;
        }
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    TlvTree tree;
    Decoder decoder(bytes);
    decoder.Objects(0, bytes.size(), 0, tree.elements);
    // Data that is not whole bytes of hex is that fault first; what the decoder
    // made of the bytes before it may only show the cut.
    tree.stop = notHex ? notHex : decoder.stop;
    return tree;
}

}  // namespace TavroServer
