// The upload's reads against a card whose replies come from the input:
// JavaReadTestFileName, JavaReadCardLogData, JavaReadTestFileData and
// JavaReadTestOutcome, in the upload's order. A reply they cannot use is a
// failure (true and a text in ErrorMessage); nothing may throw.
//
// Input: a first line of words: "T0" for a card under T=0 (else T=1), "NEW"
// for the newer record layout, "VETRA" for the Vetra edition. Then one reply
// a line, data and SW1 SW2 in hex, in the order the commands go; only the hex
// digits count. When the replies run out the card has left the reader.
// fuzz/tools/record_upload.cpp writes such inputs from a real upload.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "interp/clsInterpretationDefs.h"
#include "simcard/clsJavaCard.h"
#include "support/FuzzSupport.h"

namespace {

bool HasWord(const std::string& line, const std::string& word) {
    for (const std::string& w : TavroFuzz::SplitSections(line, " "))
        if (w == word) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input = TavroFuzz::AsText(data, size);
    const std::size_t lineEnd = input.find('\n');
    const std::string header = input.substr(0, lineEnd);
    const std::string replies = lineEnd == std::string::npos ? std::string() : input.substr(lineEnd + 1);

    TavroFuzz::FuzzReader made = TavroFuzz::MakeFuzzReader(TavroFuzz::RepliesFromLines(replies),
                                                           HasWord(header, "T0") ? TavroFuzz::kT0 : TavroFuzz::kT1);
    TavroServer::clsInterpretationDefs defs{TavroFuzz::ScratchDir()};
    TavroServer::clsJavaCard card(*made.reader, HasWord(header, "VETRA"));
    card.Interpretations = &defs;
    card.bNewLogging = HasWord(header, "NEW");
    // Every read runs, whether the one before failed or not, so that each
    // meets replies of its own.
    struct Step {
        const char* name;
        bool (TavroServer::clsJavaCard::*read)();
    };
    for (const Step& step : {Step{"JavaReadTestFileName", &TavroServer::clsJavaCard::JavaReadTestFileName},
                             Step{"JavaReadCardLogData", &TavroServer::clsJavaCard::JavaReadCardLogData},
                             Step{"JavaReadTestFileData", &TavroServer::clsJavaCard::JavaReadTestFileData},
                             Step{"JavaReadTestOutcome", &TavroServer::clsJavaCard::JavaReadTestOutcome}}) {
        const bool failed = (card.*step.read)();
        TavroFuzz::Show(step.name, failed, card.ErrorMessage);
    }
    return 0;
}
