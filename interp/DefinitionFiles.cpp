#include "interp/DefinitionFiles.h"

#include <string_view>

#include "interp/TextHelpers.h"
#include "interp/clsInterpretationDefs.h"

namespace TavroServer {

DefinitionPaths DefaultDefinitionPaths(const std::string& dirText) {
    return DefinitionPaths{dirText + "Command.def", dirText + "CommData.def", dirText + "Prim.def",
                           dirText + "SW1SW2.def",  dirText + "TagInter.def", dirText + "Tags.def",
                           dirText + "TagsDesc.def"};
}

DefinitionPaths ApplyDefFilesList(const std::string& list, const std::string& dirText) {
    DefinitionPaths paths = DefaultDefinitionPaths(dirText);
    for (const std::string& line : TextHelpers::SplitLines(list)) {
        if (!TextHelpers::Contains(line, "=")) continue;
        const std::string_view name = TextHelpers::BeforeFirst(line, '=');
        std::string* target = name == "Command.def"    ? &paths.CommandDef
                              : name == "CommData.def" ? &paths.CommDataDef
                              : name == "Prim.def"     ? &paths.PrimDef
                              : name == "SW1SW2.def"   ? &paths.SW1SW2Def
                              : name == "TagInter.def" ? &paths.TagInterDef
                              : name == "Tags.def"     ? &paths.TagsDef
                              : name == "TagsDesc.def" ? &paths.TagsDescDef
                                                       : nullptr;
        if (target) *target = std::string(TextHelpers::FieldAfterFirst(line, '='));
    }
    return paths;
}

int32_t ReadDefinitionFiles(clsInterpretationDefs& defs, const DefinitionPaths& paths) {
    if (int32_t r = defs.ReadCommandDef(paths.CommandDef)) return r;
    if (int32_t r = defs.ReadSW1SW2Def(paths.SW1SW2Def)) return r;
    if (int32_t r = defs.ReadTagsDef(paths.TagsDef)) return r;
    if (int32_t r = defs.ReadTagsDescDef(paths.TagsDescDef)) return r;
    if (int32_t r = defs.ReadTagInterDef(paths.TagInterDef)) return r;
    return defs.ReadPrimDef(paths.PrimDef);
}

}  // namespace TavroServer
