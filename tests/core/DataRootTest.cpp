#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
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

// An earlier copy that a full disk or a killed run left empty or cut in the
// middle of a line is copied again; a file the user shortened at a line's end,
// or changed, is theirs. A file that cannot be written is an error naming it,
// after the others are copied.
TEST(DataRoot, SeedingCopiesAgainWhatWasCutShortAndSaysWhatFailed) {
    fs::path defaults = TempDir("defaults-cut");
    fs::path termDef = TempDir("root-cut") / "TermDef";
    const std::string whole = "9000 Done\n6A82 File not found\n";
    for (const char* name : {"Empty.def", "Cut.def", "Shortened.def", "Changed.def", "Fine.def", "Folder.def"})
        std::ofstream(defaults / name) << whole;
    fs::create_directories(termDef / "Folder.def");
    std::ofstream(termDef / "Empty.def").close();
    std::ofstream(termDef / "Cut.def") << "9000 Done\n6A8";
    std::ofstream(termDef / "Shortened.def") << "9000 Done\n";
    std::ofstream(termDef / "Changed.def") << "9000 Mine\n";

    try {
        Tavro::SeedTermDef(termDef, defaults);
        ADD_FAILURE() << "a file that cannot be written is an error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Folder.def"), std::string::npos) << e.what();
    }
    auto text = [&](const char* name) {
        std::ifstream in(termDef / name);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(text("Empty.def"), whole);
    EXPECT_EQ(text("Cut.def"), whole);
    EXPECT_EQ(text("Fine.def"), whole);
    EXPECT_EQ(text("Shortened.def"), "9000 Done\n");
    EXPECT_EQ(text("Changed.def"), "9000 Mine\n");
    // No temporary file is left beside them.
    for (const auto& entry : fs::directory_iterator(termDef))
        EXPECT_EQ(entry.path().filename().string().find("tmp"), std::string::npos) << entry.path();
}

// The defaults are the regular files of their folder, a symbolic link
// followed: a link to a file is copied as that file's text, and a folder, a
// link to a folder, a link to nothing and a pipe are no default at all.
TEST(DataRoot, SeedingFollowsLinksAndSkipsWhatIsNoFile) {
    fs::path defaults = TempDir("defaults-links");
    fs::path termDef = TempDir("root-links") / "TermDef";
    std::ofstream(defaults / "Tags.def") << "default tags\n";
    fs::create_directories(defaults / "Folder.def");
    fs::create_symlink(defaults / "Tags.def", defaults / "Linked.def");
    fs::create_symlink(defaults / "Folder.def", defaults / "LinkedFolder.def");
    fs::create_symlink(defaults / "Gone.def", defaults / "Dangling.def");
    ASSERT_EQ(::mkfifo((defaults / "Pipe.def").c_str(), 0600), 0);

    auto copied = Tavro::SeedTermDef(termDef, defaults);
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied, (std::vector<std::string>{"Linked.def", "Tags.def"}));
    std::ifstream in(termDef / "Linked.def");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "default tags");
    EXPECT_FALSE(fs::is_symlink(termDef / "Linked.def"));
    for (const char* absent : {"Folder.def", "LinkedFolder.def", "Dangling.def", "Pipe.def"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(termDef / absent))) << absent;
    // Seeding again finds every copy whole and copies nothing.
    EXPECT_TRUE(Tavro::SeedTermDef(termDef, defaults).empty());
}

}  // namespace
