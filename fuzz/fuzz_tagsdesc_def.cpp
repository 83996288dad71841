// ReadTagsDescDef on a fuzzed TagsDesc.def, then tag descriptions.
#include <cstddef>
#include <cstdint>

#include "support/DefinitionFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    TavroServer::clsInterpretationDefs defs = TavroFuzz::DefaultDefinitions();
    const std::string path = TavroFuzz::WriteScratchFile("TagsDesc.def", TavroFuzz::AsText(data, size));
    (void)defs.ReadTagsDescDef(path);
    (void)defs.DefinitionIssues();
    for (const char* tag : {"9F26", "50", "", "00"}) (void)defs.GetTagDesc(std::string(tag));
    for (int32_t tag : {0x9F26, 0x50, 0, -1}) (void)defs.GetTagDesc(tag);
    TavroFuzz::AnalyseSamples(defs);
    return 0;
}
