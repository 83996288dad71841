#pragma once
// Definition files written into a fresh folder for one test.
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "interp/clsInterpretationDefs.h"

namespace InterpTest {

class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("tavro-interp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    // Writes text exactly as given (line breaks included).
    std::string Write(const std::string& name, const std::string& text) const {
        std::ofstream out(path_ / name, std::ios::binary);
        out << text;
        return File(name);
    }

private:
    std::filesystem::path path_;
};

// The starter dictionary of the interpretation tests.
inline std::filesystem::path StarterDir() { return TAVRO_INTERP_DATA_DIR; }

inline void LoadStarter(TavroServer::clsInterpretationDefs& defs) {
    const std::string d = StarterDir().string() + "/";
    ASSERT_EQ(defs.ReadCommandDef(d + "Command.def"), 0);
    ASSERT_EQ(defs.ReadSW1SW2Def(d + "SW1SW2.def"), 0);
    ASSERT_EQ(defs.ReadTagsDef(d + "Tags.def"), 0);
    ASSERT_EQ(defs.ReadTagsDescDef(d + "TagsDesc.def"), 0);
    ASSERT_EQ(defs.ReadTagInterDef(d + "TagInter.def"), 0);
    ASSERT_EQ(defs.ReadPrimDef(d + "Prim.def"), 0);
}

}  // namespace InterpTest

namespace InterpTest {

// Definition files given by name (Command.def, SW1SW2.def, Tags.def,
// TagsDesc.def, TagInter.def, Prim.def, interpretation files) written into one
// folder; the ones given are read, the interpretation files from the same folder.
struct DefsUnderTest {
    TempDir dir;
    TavroServer::clsInterpretationDefs defs{dir.Path()};

    DefsUnderTest() = default;
    DefsUnderTest(std::initializer_list<std::pair<std::string, std::string>> files) {
        for (const auto& [name, text] : files) dir.Write(name, text);
        for (const auto& [name, text] : files) {
            const std::string p = dir.File(name);
            if (name == "Command.def") defs.ReadCommandDef(p);
            else if (name == "SW1SW2.def") defs.ReadSW1SW2Def(p);
            else if (name == "Tags.def") defs.ReadTagsDef(p);
            else if (name == "TagsDesc.def") defs.ReadTagsDescDef(p);
            else if (name == "TagInter.def") defs.ReadTagInterDef(p);
            else if (name == "Prim.def") defs.ReadPrimDef(p);
        }
    }
};

}  // namespace InterpTest
