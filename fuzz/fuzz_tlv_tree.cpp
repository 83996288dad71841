// DecodeTlvTree, the TLV tree of tavro tlv --json. Malformed data ends the
// tree with a stop (offset and reason); nothing may throw, and every offset
// lies within the data.
//
// Input: the response data as bytes (given to the decoder as hex, so that the
// fuzzer works on TLV structure); the same input is also decoded as text, for
// the digits that are not hex.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "interp/TlvTree.h"

namespace {

void CheckOffsets(const std::vector<TavroServer::TlvNode>& nodes, std::size_t bytes) {
    for (const auto& node : nodes) {
        if (node.offset >= bytes || node.length > bytes) std::abort();
        CheckOffsets(node.children, bytes);
    }
}

void Decode(const std::string& hex) {
    const TavroServer::TlvTree tree = TavroServer::DecodeTlvTree(hex);
    const std::size_t bytes = (hex.size() + 1) / 2;
    CheckOffsets(tree.elements, bytes);
    if (tree.stop && (tree.stop->offset > bytes || tree.stop->reason.empty())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(2 * size);
    for (std::size_t i = 0; i < size; ++i) {
        hex.push_back(kDigits[data[i] >> 4]);
        hex.push_back(kDigits[data[i] & 0x0F]);
    }
    Decode(hex);
    Decode(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
