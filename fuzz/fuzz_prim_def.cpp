// ReadPrimDef on a fuzzed Prim.def, then TLV analyses of format 1 answers
// (tag 80), which the Prim.def blocks split.
#include <cstddef>
#include <cstdint>

#include "support/DefinitionFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    TavroServer::clsInterpretationDefs defs = TavroFuzz::DefaultDefinitions();
    const std::string path = TavroFuzz::WriteScratchFile("Prim.def", TavroFuzz::AsText(data, size));
    (void)defs.ReadPrimDef(path);
    (void)defs.DefinitionIssues();
    TavroFuzz::AnalyseSamples(defs);
    return 0;
}
