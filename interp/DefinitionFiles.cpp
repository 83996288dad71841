#include "interp/DefinitionFiles.h"

#include <exception>
#include <utility>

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
    for (const std::string_view line : TextHelpers::SplitLineViews(list)) {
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
    return ReadDefinitionFiles(defs, paths, DefinitionTables::All);
}

int32_t ReadDefinitionFiles(clsInterpretationDefs& defs, const DefinitionPaths& paths, DefinitionTables tables) {
    // Every file is read, also after one that fails: a missing SW1SW2.def must
    // not leave the tags unnamed. The outcome is the first failure's, in the
    // order of the reads: its result, or the exception of a file that could
    // not be read.
    using Read = int32_t (clsInterpretationDefs::*)(const std::string&);
    const bool all = tables == DefinitionTables::All;
    const std::pair<Read, const std::string*> reads[] = {
        {all ? &clsInterpretationDefs::ReadCommandDef : &clsInterpretationDefs::CheckCommandDef, &paths.CommandDef},
        {all ? &clsInterpretationDefs::ReadSW1SW2Def : &clsInterpretationDefs::CheckSW1SW2Def, &paths.SW1SW2Def},
        {&clsInterpretationDefs::ReadTagsDef, &paths.TagsDef},
        {all ? &clsInterpretationDefs::ReadTagsDescDef : &clsInterpretationDefs::CheckTagsDescDef, &paths.TagsDescDef},
        {&clsInterpretationDefs::ReadTagInterDef, &paths.TagInterDef},
        {&clsInterpretationDefs::ReadPrimDef, &paths.PrimDef},
    };
    int32_t first = 0;
    std::exception_ptr firstError;
    for (const auto& [read, path] : reads) {
        try {
            const int32_t r = (defs.*read)(*path);
            if (first == 0 && !firstError) first = r;
        } catch (...) {
            if (first == 0 && !firstError) firstError = std::current_exception();
        }
    }
    if (firstError) std::rethrow_exception(firstError);
    return first;
}

}  // namespace TavroServer
