#pragma once
// The card's test file as a script describes it, worked out without a card: the
// two response areas with their indexes, the offset records for the card's own
// cryptogram and signature work, the test mode byte and the outcome templates.
// clsJavaCard sends what these functions build; `tavro encode` shows it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "simcard/TextHolder.h"

namespace TavroServer {

// Sizes of the test file on the card, in bytes.
inline constexpr std::size_t kTestFileIndexBytes = 128;
inline constexpr std::size_t kMaxInputIndexBytes = 112;
inline constexpr std::size_t kMaxOutputIndexBytes = 98;  // 14 entries of 7 bytes
inline constexpr std::size_t kMaxInputAreaBytes = 1024;
inline constexpr std::size_t kMaxOutputAreaBytes = 2048;
inline constexpr std::size_t kTestFileBlockBytes = 192;
inline constexpr std::size_t kMaxTestFileNameChars = 63;
// One half of the 240-byte outcome area: the text, 00, FF filler, and a final 00.
inline constexpr std::size_t kMaxTemplateLineChars = 118;

inline constexpr const char* kExpectLinePrefix = "* > EXPECT TERMINAL COMMAND DATA >";

// Whether the command definitions call a command (by CLA and INS, two hex
// digits each) an input command: one that carries data to the card.
using CommandKindLookup = std::function<bool(const std::string& CLA, const std::string& INS)>;

struct TestFileIndexEntry {
    bool bInput = false;
    std::string csCommand;              // hex as written to the index (whole command, or the header)
    std::uint32_t nResponseOffset = 0;  // offset of its first response record in its area
    std::size_t nScriptLine = 0;        // 1-based line of its expect line
};

struct TestFileEncoding {
    // Empty when the script encodes; else the failure text JavaWriteTestFile gives.
    std::string FailureText;

    std::string csInputIndex;      // hex, unpadded
    std::string csInputResponses;  // hex: the response records of the input commands
    std::string csOutputIndex;
    std::string csOutputResponses;
    std::string csInputResponseArea;  // padded index + responses: what is written
    std::string csOutputResponseArea;
    bool bPSE = false;  // byte 127 of the input area is 1F
    std::string csGenACDataOffset = std::string(32, '0');
    std::string csIntAuthDataOffset = std::string(14, '0');
    std::vector<TestFileIndexEntry> Entries;  // both indexes in script order

    bool Failed() const { return !FailureText.empty(); }
};

// Every line of the script but the last is read. csTestFile is only checked for
// its length. Never throws: a malformed line gives "JavaWriteTestFile: " and a
// description naming the line.
TestFileEncoding EncodeTestFile(const TextHolder& script, const std::string& csTestFile,
                                const CommandKindLookup& isInput);

// The block commands that write one area: whole blocks of 192 bytes with P2 =
// block number, then the rest with its own Lc; with bAlwaysFinal the final
// command goes even when nothing remains (Lc 00, no data).
struct AreaBlockCommand {
    std::string csCommand;
    unsigned nBlock = 0;
    bool bFinal = false;
};
std::vector<AreaBlockCommand> AreaBlockCommands(const std::string& base, const std::string& area, bool bAlwaysFinal);

// The P1 of the name command, from the script's option lines (tested untrimmed).
std::uint8_t TestModeByte(const TextHolder& script);

// "D070000000" + the name's characters as hex + "00", with P1 = mode and Lc =
// the name's length. Throws std::length_error for a name over 255 characters.
std::string TestFileNameCommand(const std::string& csTestFile, std::uint8_t mode);

// The last TVR and TSI template lines of the script, empty when there is none.
struct OutcomeTemplates {
    std::string TVR;
    std::size_t nTVRLine = 0;  // 1-based, 0 when none
    std::string TSI;
    std::size_t nTSILine = 0;
};
OutcomeTemplates FindOutcomeTemplates(const TextHolder& script);

// The failure text for a template line that does not fit its half of the
// outcome area (the command's first ten characters, " Sending csTVRData" or
// " Sending csTSIData", the line's number, length and text), or empty.
std::string OutcomeTemplatesProblem(const OutcomeTemplates& templates);

// base ("D072000078" or "D072007878") + the line as hex + "00", F filler to 248
// digits, then "00": 120 data bytes. The caller checks kMaxTemplateLineChars.
std::string OutcomeCommand(const std::string& base, const std::string& line);

}  // namespace TavroServer
