#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/Settings.h"

namespace {

// The store is the user's QSettings file under XDG_CONFIG_HOME (a folder of
// this test process's own). Key material leaves it readable by its owner only.
TEST(UserSettings, KeepsValuesAndMakesAFileWithAKeyOwnerOnly) {
    const std::filesystem::path file = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) /
                                       Tavro::kSettingsOrganisation /
                                       (std::string(Tavro::kSettingsApplication) + ".conf");
    {
        auto settings = Tavro::MakeUserSettings();
        EXPECT_FALSE(settings->Get("DataRoot"));
        settings->Set("DataRoot", "/data/root");
        settings->SetSecret("CardLogFileKey", "0123456789ABCDEF");
    }
    auto again = Tavro::MakeUserSettings();
    EXPECT_EQ(again->GetOr("DataRoot", ""), "/data/root");
    EXPECT_EQ(again->GetOr("CardLogFileKey", ""), "0123456789ABCDEF");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

std::filesystem::path SettingsFile() {
    return std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / Tavro::kSettingsOrganisation /
           (std::string(Tavro::kSettingsApplication) + ".conf");
}

std::string SettingsFailure() {
    try {
        Tavro::MakeUserSettings();
    } catch (const Tavro::SettingsError& e) {
        return e.what();
    }
    return "";
}

// Any value, not only a key, makes a file of the owner's alone: the file will
// hold keys later.
TEST(UserSettings, AFileMadeForAnyValueIsOwnerOnly) {
    std::filesystem::remove_all(SettingsFile().parent_path());
    Tavro::MakeUserSettings()->Set("DataRoot", "/data/root");
    struct stat st {};
    ASSERT_EQ(::stat(SettingsFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A settings file that is there but cannot be read, or that others can read,
// stops the work: its values would otherwise silently fall back to defaults,
// the public built-in log key among them.
TEST(UserSettings, AFileThatCannotBeReadOrThatOthersReachIsAnError) {
    namespace fs = std::filesystem;
    const fs::path file = SettingsFile();
    struct Case {
        const char* what;
        void (*make)(const fs::path& file);
        const char* said;
    };
    const Case cases[] = {
        {"readable by all",
         [](const fs::path& f) {
             std::ofstream(f) << "[General]\nDataRoot=/x\n";
             fs::permissions(f, static_cast<fs::perms>(0644));
         },
         "can be read or written by other users (mode 0644)"},
        {"a folder where the file should be", [](const fs::path& f) { fs::create_directories(f); }, "is not a file"},
        {"a file where its folder should be",
         [](const fs::path& f) {
             fs::remove_all(f.parent_path());
             std::ofstream(f.parent_path()) << "";
         },
         "cannot be read: Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        c.make(file);
        const std::string said = SettingsFailure();
        EXPECT_NE(said.find("the settings file " + file.string()), std::string::npos) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
    fs::remove_all(file.parent_path());
    EXPECT_EQ(SettingsFailure(), "") << "no file yet is a fresh start";
}

}  // namespace
