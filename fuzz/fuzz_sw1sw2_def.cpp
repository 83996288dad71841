// ReadSW1SW2Def on a fuzzed SW1SW2.def, then status word texts.
#include <cstddef>
#include <cstdint>

#include "support/DefinitionFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    TavroServer::clsInterpretationDefs defs = TavroFuzz::DefaultDefinitions();
    const std::string path = TavroFuzz::WriteScratchFile("SW1SW2.def", TavroFuzz::AsText(data, size));
    (void)defs.ReadSW1SW2Def(path);
    (void)defs.DefinitionIssues();
    for (const char* sw : {"9000", "6A82", "6283", "61", "", "6C00", "63C2"}) (void)defs.GetSW1SW2(std::string(sw));
    for (int32_t sw : {0x9000, 0x6A82, 0x6100, 0x0000, -1, 0x10000}) (void)defs.GetSW1SW2(sw);
    return 0;
}
