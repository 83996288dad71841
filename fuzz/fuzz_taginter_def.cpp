// ReadTagInterDef on a fuzzed TagInter.def, then TLV analyses that interpret
// the tags it names. The interpretation files that its FILE entries name are
// the default dictionary's, so that a fuzzed entry meets real ones.
#include <cstddef>
#include <cstdint>

#include "support/DefinitionFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    TavroServer::clsInterpretationDefs defs = TavroFuzz::DefaultDefinitions();
    const std::string path = TavroFuzz::WriteScratchFile("TagInter.def", TavroFuzz::AsText(data, size));
    (void)defs.ReadTagInterDef(path);
    (void)defs.DefinitionIssues();
    TavroFuzz::AnalyseSamples(defs);
    return 0;
}
