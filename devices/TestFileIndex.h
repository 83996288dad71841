#pragma once
// The card's own reading of a test file area: an index of expected commands and
// the response records behind it (one length byte, 00 for 256 or more, then the
// response). A first response 61xx or 6Cxx is followed by the second response
// that the card gives on GET RESPONSE or on the repeat with the right Le.
#include <cstddef>
#include <optional>
#include <vector>

#include "devices/Bytes.h"

namespace TavroDevices {

struct TestFileEntry {
    Bytes command;  // input area: the whole command; output area: CLA INS P1 P2 P3
    Bytes firstResponse;
    std::optional<Bytes> secondResponse;  // as stored, with its leading C0
    std::size_t secondOffset = 0;         // area offset of the second response's first byte
};

// Decodes an area; entries cut short by the area's end are left off.
std::vector<TestFileEntry> DecodeArea(const Bytes& area, bool isOutput);

}  // namespace TavroDevices
