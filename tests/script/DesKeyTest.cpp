// Keys for tavro's commands: from a file or the environment, checked, never echoed.
#include "script/DesKey.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace TavroServer {
namespace {

constexpr const char* kEnv = "TAVRO_DESKEY_TEST_KEY";

class DesKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv(kEnv);
        dir_ = std::filesystem::temp_directory_path() /
               ("tavro-deskey-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        ::unsetenv(kEnv);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path Write(const std::string& text) {
        auto p = dir_ / "key.txt";
        std::ofstream(p, std::ios::binary) << text;
        // Key files are their owner's alone, or they are refused.
        std::filesystem::permissions(p, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        return p;
    }
    // The message of the DesKeyError that loading throws.
    std::string Failure(const std::optional<std::filesystem::path>& file) {
        try {
            LoadDesKey(file, kEnv);
        } catch (const DesKeyError& e) {
            return e.what();
        }
        return "(no error)";
    }
    std::filesystem::path dir_;
};

TEST_F(DesKeyTest, FileWinsOverEnvironmentAndLosesItsLineEnd) {
    ::setenv(kEnv, "FEDCBA9876543210", 1);
    EXPECT_EQ(LoadDesKey(Write("0123456789abcdef\r\n"), kEnv), "0123456789abcdef");
    EXPECT_EQ(LoadDesKey(std::nullopt, kEnv), "FEDCBA9876543210");
}

TEST_F(DesKeyTest, RefusalsNameTheSourceButNeverTheKey) {
    EXPECT_NE(Failure(std::nullopt).find(kEnv), std::string::npos);
    ::setenv(kEnv, "", 1);
    EXPECT_NE(Failure(std::nullopt).find("no key"), std::string::npos);

    ::setenv(kEnv, "0123456789ABCDE", 1);
    std::string message = Failure(std::nullopt);
    EXPECT_NE(message.find("15 characters"), std::string::npos) << message;
    EXPECT_EQ(message.find("0123456789ABCDE"), std::string::npos) << message;

    const auto file = Write("SECRETSECRETSECRETX\n");
    message = Failure(file);
    EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    EXPECT_NE(message.find("19 characters"), std::string::npos) << message;
    EXPECT_EQ(message.find("SECRET"), std::string::npos) << message;

    // Sixteen characters that are not all hex, from either source: refused,
    // naming where the key came from and never what it is.
    for (const char* key : {"ZZZZZZZZZZZZZZZZ", "0123456789ABCDEG", "0123456789 BCDEF"}) {
        ::setenv(kEnv, key, 1);
        message = Failure(std::nullopt);
        EXPECT_NE(message.find(std::string("in ") + kEnv + " is not hex"), std::string::npos) << message;
        EXPECT_EQ(message.find(key), std::string::npos) << message;
        const auto hexless = Write(std::string(key) + "\n");
        message = Failure(hexless);
        EXPECT_NE(message.find("in " + hexless.string() + " is not hex"), std::string::npos) << message;
        EXPECT_EQ(message.find(key), std::string::npos) << message;
    }

    EXPECT_NE(Failure(dir_ / "missing").find("cannot open key file"), std::string::npos);
    EXPECT_NE(Failure(dir_).find("folder"), std::string::npos);
}

}  // namespace
}  // namespace TavroServer
