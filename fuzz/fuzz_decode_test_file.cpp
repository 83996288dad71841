// DecodeTestFileData on a test file area as the upload reads it back from the
// card. An area shorter than its index says throws Tavro::CutError, which the
// upload's guard reports; nothing else may escape.
//
// Input: the first line is the area: "O" at its start for the output area,
// else the input area, then its hex digits (the area came as card bytes, so
// only its hex digits are kept). Each further line is the card's reply
// (hex digits, SW1 SW2 last) to a "D022000000" that an Internal Authenticate
// entry sends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Checked.h"
#include "interp/clsInterpretationDefs.h"
#include "simcard/clsJavaCard.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input = TavroFuzz::AsText(data, size);
    const std::size_t lineEnd = input.find('\n');
    const std::string areaLine = input.substr(0, lineEnd);
    const bool bOutput = areaLine.starts_with("O");
    const std::string area = TavroFuzz::HexDigitsOnly(areaLine);
    const std::string replies = lineEnd == std::string::npos ? std::string() : input.substr(lineEnd + 1);

    TavroFuzz::FuzzReader made = TavroFuzz::MakeFuzzReader(TavroFuzz::RepliesFromLines(replies), TavroFuzz::kT1);
    TavroServer::clsJavaCard card(*made.reader, false);
    card.bNewJavaCard = true;
    try {
        (void)card.DecodeTestFileData(area, bOutput);
    } catch (const Tavro::CutError&) {
        // The documented failure: the area ends before its index does.
    }
    return 0;
}
