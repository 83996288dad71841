#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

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

}  // namespace
