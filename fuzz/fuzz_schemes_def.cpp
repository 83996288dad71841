// A fuzzed Schemes.def read with the default TagInter.def, beside copies of
// the default interpretation files (so that its FILE rules meet real ones),
// then TLV analyses with no application, a Mastercard and a Visa one selected.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "support/DefinitionFuzz.h"

namespace {

// A folder of its own with the default files, made once per process.
const std::filesystem::path& SchemesDir() {
    static const std::filesystem::path dir = [] {
        const std::filesystem::path d = TavroFuzz::ScratchDir() / "schemes";
        std::filesystem::create_directories(d);
        for (const auto& entry : std::filesystem::directory_iterator(TAVRO_DEFAULT_DEFS_DIR))
            std::filesystem::copy_file(entry.path(), d / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::filesystem::path& dir = SchemesDir();
    TavroFuzz::WriteScratchFile(std::string("schemes/") + TavroServer::clsInterpretationDefs::kSchemesFileName,
                                TavroFuzz::AsText(data, size));
    TavroServer::clsInterpretationDefs defs = TavroFuzz::DefaultDefinitions();
    defs.SetInterpretationFileDir(dir);
    (void)defs.ReadTagInterDef((dir / "TagInter.def").string());
    (void)defs.DefinitionIssues();
    for (const char* aid : {"", "A0000000041010", "A0000000031010"}) {
        defs.SelectApplication(aid);
        TavroFuzz::AnalyseSamples(defs);
    }
    return 0;
}
