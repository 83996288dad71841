// AnalyseTLV with a fuzzed dictionary and fuzzed data. Malformed data ends
// the text with " Failed to interpret TLV message"; nothing may throw.
//
// Input: seven sections separated by a line "====":
//   Tags.def, TagInter.def, interpretation file A.txt, interpretation file
//   B.txt, Prim.def, the command (hex), the response data (hex, without SW1 SW2).
// The command and the data keep only their hex digits: the card layer hands
// over what came as bytes. The dictionary files are taken as they are.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "interp/clsInterpretationDefs.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using TavroFuzz::WriteScratchFile;
    const auto sections = TavroFuzz::SplitSections(TavroFuzz::AsText(data, size), "\n====\n", 7);
    TavroServer::clsInterpretationDefs defs{TavroFuzz::ScratchDir()};
    (void)defs.ReadTagsDef(WriteScratchFile("Tags.def", sections[0]));
    // The interpretation files first: the TagInter.def reader reads them.
    WriteScratchFile("A.txt", sections[2]);
    WriteScratchFile("B.txt", sections[3]);
    (void)defs.ReadTagInterDef(WriteScratchFile("TagInter.def", sections[1]));
    (void)defs.ReadPrimDef(WriteScratchFile("Prim.def", sections[4]));

    const std::string command = TavroFuzz::HexDigitsOnly(sections[5]);
    const std::string tlv = TavroFuzz::HexDigitsOnly(sections[6]);
    (void)defs.AnalyseTLV(tlv, command, tlv + "9000");
    return 0;
}
