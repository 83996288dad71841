#pragma once
// BER-TLV data decoded into its tree (ISO/IEC 8825-1; EMV Book 3 Annex B), for
// output that is read by programs. The log's text analysis stays with
// clsInterpretationDefs::AnalyseTLV; this decoder keeps the nesting of
// constructed objects and says where data stops being TLV.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace TavroServer {

struct TlvNode {
    std::size_t offset = 0;  // of the tag's first byte in the data
    std::string tag;         // upper-case hex
    std::size_t length = 0;  // of the value, in bytes
    bool constructed = false;
    std::string value;              // upper-case hex of a primitive object's value
    std::vector<TlvNode> children;  // of a constructed object
};

// Where the data stopped being TLV: the byte offset and why.
struct TlvStop {
    std::size_t offset = 0;
    std::string reason;
};

struct TlvTree {
    std::vector<TlvNode> elements;  // those decoded whole, before any stop
    std::optional<TlvStop> stop;
};

// Constructed objects nested deeper than this are not decoded further: no
// card template nests more than a few levels, and the stack stays bounded.
constexpr int kMaxTlvDepth = 32;

// The tree of hex data (either case). Never throws on malformed data.
TlvTree DecodeTlvTree(const std::string& hex);

}  // namespace TavroServer
