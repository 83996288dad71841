#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/DataRoot.h"
#include "core/Settings.h"

namespace fs = std::filesystem;

namespace {

fs::path TempDir(const char* name) {
    fs::path dir = fs::temp_directory_path() / (std::string("tavro-core-") + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(DataRoot, EnvironmentThenSettingThenPlatformDefault) {
    Tavro::MemorySettings settings;
    ::setenv("XDG_DATA_HOME", "/xdg", 1);
    ::unsetenv("KESTRIX50_HOME");
    EXPECT_EQ(Tavro::DataRoot(settings), fs::path("/xdg/Kestrix50"));
    settings.Set("DataRoot", "/from/setting");
    EXPECT_EQ(Tavro::DataRoot(settings), fs::path("/from/setting"));
    ::setenv("KESTRIX50_HOME", "/from/env", 1);
    EXPECT_EQ(Tavro::TermDefDir(settings), fs::path("/from/env/TermDef"));
    ::unsetenv("KESTRIX50_HOME");
}

TEST(DataRoot, SeedingCopiesMissingFilesAndNeverOverwrites) {
    fs::path defaults = TempDir("defaults");
    fs::path termDef = TempDir("root") / "TermDef";
    std::ofstream(defaults / "Tags.def") << "default tags\n";
    std::ofstream(defaults / "SW1SW2.def") << "default sw\n";
    fs::create_directories(termDef);
    std::ofstream(termDef / "Tags.def") << "user tags\n";

    auto copied = Tavro::SeedTermDef(termDef, defaults);
    ASSERT_EQ(copied, std::vector<std::string>{"SW1SW2.def"});
    std::ifstream in(termDef / "Tags.def");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "user tags");
}

}  // namespace
