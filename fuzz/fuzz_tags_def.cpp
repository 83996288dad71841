// ReadTagsDef on a fuzzed Tags.def, then tag names and a TLV analysis that
// names every tag it meets.
#include <cstddef>
#include <cstdint>

#include "support/DefinitionFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    TavroServer::clsInterpretationDefs defs = TavroFuzz::DefaultDefinitions();
    const std::string path = TavroFuzz::WriteScratchFile("Tags.def", TavroFuzz::AsText(data, size));
    (void)defs.ReadTagsDef(path);
    (void)defs.DefinitionIssues();
    for (const char* tag : {"9F26", "50", "", "8C", "CVR0"}) {
        (void)defs.GetTagName(std::string(tag));
        (void)defs.GetTag(std::string(tag));
    }
    for (int32_t tag : {0x9F26, 0x50, 0, -1}) {
        (void)defs.GetTagName(tag);
        (void)defs.GetTag(tag);
    }
    TavroFuzz::AnalyseSamples(defs);
    return 0;
}
