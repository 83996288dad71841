#pragma once
// One decoded entry of a test file area read back from the card: the command the
// terminal was expected to send, with the card's first answer and, when that
// answer was 61xx or 6Cxx, the answer to the terminal's follow-up.
#include <cstdint>
#include <string>

namespace TavroServer {

class CommandResponsePair {
public:
    std::string Command;            // hex; log generation overwrites it once the entry is used up
    int32_t CommandLen = 0;         // bytes; 5 for every output entry
    std::string FirstResponse;      // hex
    int32_t FirstResponseLen = 0;   // bytes, as stored
    std::string SecondResponse;     // hex, or empty
    int32_t SecondResponseLen = 0;  // bytes; 0 when there is none

    bool operator==(const CommandResponsePair&) const = default;
};

}  // namespace TavroServer
