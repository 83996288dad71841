// The host's list of definition file paths ("<file name>=<path>" lines) that
// SetDefFiles takes: lines it does not know are ignored; nothing may throw.
#include <cstddef>
#include <cstdint>
#include <string>

#include "interp/DefinitionFiles.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const TavroServer::DefinitionPaths paths =
        TavroServer::ApplyDefFilesList(TavroFuzz::AsText(data, size), "C:\\Kestrix50\\TermDef\\");
    TavroFuzz::Show("ApplyDefFilesList", false, paths.CommandDef + " " + paths.TagInterDef);
    return 0;
}
