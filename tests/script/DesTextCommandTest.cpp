// tavro encrypt and tavro decrypt from the outside: exit status, output, and
// keys that never show on standard error.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "script/NorvaneCrypto.h"
#include "support/FileText.h"

namespace {

using TavroTest::FileText;

namespace fs = std::filesystem;

class DesTextCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tavro-destext-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        // Owner-only, as a key file must be.
        fs::permissions(dir_ / name, fs::perms::owner_read | fs::perms::owner_write);
        return dir_ / name;
    }

    // Runs tavro with the arguments (already quoted) and an optional key in the
    // environment; keeps standard output and error.
    int Run(const std::string& args, const std::string& envKey = {}) {
        std::string command;
        if (!envKey.empty()) command = "TAVRO_SCRIPT_KEY=" + envKey + " ";
        else command = "env -u TAVRO_SCRIPT_KEY ";
        command += std::string("'") + TAVRO_BINARY + "' " + args + " >'" + (dir_ / "out").string() + "' 2>'" +
                   (dir_ / "err").string() + "'";
        const int status = std::system(command.c_str());
        out_ = FileText(dir_ / "out");
        err_ = FileText(dir_ / "err");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

    fs::path dir_;
    std::string out_, err_;
};

constexpr const char* kKey = "0123456789ABCDEF";

TEST_F(DesTextCommandTest, EncryptThenDecryptGivesTheFileBack) {
    const std::string text = "***** Kestrix Terminal Test Script\r\nline\r\n*** End of Terminal Test Script ***\r\n";
    const auto plain = Write("plain.txt", text);
    ASSERT_EQ(Run("encrypt " + Quoted(plain), kKey), 0) << err_;
    EXPECT_EQ(out_, TavroServer::NorvaneCrypto::EncryptText(text, kKey) + "\n");
    const auto cipher = Write("cipher.txt", out_);

    ASSERT_EQ(Run("decrypt " + Quoted(cipher), kKey), 0) << err_;
    const std::string lf = "***** Kestrix Terminal Test Script\nline\n*** End of Terminal Test Script ***\n";
    EXPECT_EQ(out_, lf + std::string(8 - lf.size() % 8 - 1, '\0'));
    // The key from a file, and the fill dropped.
    const auto keyFile = Write("key.txt", std::string(kKey) + "\n");
    ASSERT_EQ(Run("decrypt --strip-fill --key-file " + Quoted(keyFile) + " " + Quoted(cipher)), 0) << err_;
    EXPECT_EQ(out_, lf);
}

TEST_F(DesTextCommandTest, KeysAreRefusedWithoutBeingShown) {
    const auto plain = Write("plain.txt", "text");
    EXPECT_EQ(Run("encrypt " + Quoted(plain)), 1);
    EXPECT_NE(err_.find("TAVRO_SCRIPT_KEY"), std::string::npos) << err_;
    EXPECT_TRUE(out_.empty());

    EXPECT_EQ(Run("encrypt " + Quoted(plain), "5EC2E75EC2E75EC"), 1);
    EXPECT_NE(err_.find("15 characters"), std::string::npos) << err_;
    EXPECT_EQ(err_.find("5EC2E7"), std::string::npos) << err_;

    // A key typed on the command line is refused, and not echoed either.
    EXPECT_EQ(Run("encrypt " + Quoted(plain) + " 5EC2E75EC2E75EC2", kKey), 2);
    EXPECT_EQ(err_.find("5EC2E7"), std::string::npos) << err_;
    EXPECT_EQ(Run("encrypt --key=5EC2E75EC2E75EC2 " + Quoted(plain), kKey), 2);
    EXPECT_EQ(err_.find("5EC2E7"), std::string::npos) << err_;
    EXPECT_TRUE(out_.empty());
}

TEST_F(DesTextCommandTest, FailuresNameTheFileAndTheReason) {
    const auto bad = Write("bad.txt", std::string(20, 'A'));
    EXPECT_EQ(Run("decrypt " + Quoted(bad), kKey), 1);
    EXPECT_NE(err_.find(bad.string()), std::string::npos) << err_;
    EXPECT_NE(err_.find("8-byte"), std::string::npos) << err_;
    EXPECT_TRUE(out_.empty());
    EXPECT_EQ(Run("encrypt " + Quoted(dir_ / "missing.txt"), kKey), 1);
    EXPECT_NE(err_.find("missing.txt"), std::string::npos) << err_;
    EXPECT_EQ(Run("decrypt", kKey), 2);
    // An empty key file name (say, an unset shell variable) is named as such,
    // by the option's name of today also when its older name --key-file was given.
    EXPECT_EQ(Run("decrypt --key-file= " + Quoted(bad), kKey), 2);
    EXPECT_NE(err_.find("--script-key-file needs a file name"), std::string::npos) << err_;
}

TEST_F(DesTextCommandTest, HelpGoesToStandardOutput) {
    for (const char* command : {"encrypt", "decrypt"}) {
        EXPECT_EQ(Run(std::string(command) + " --help"), 0) << command;
        EXPECT_NE(out_.find("TAVRO_SCRIPT_KEY"), std::string::npos) << command;
        EXPECT_NE(out_.find("--key-file"), std::string::npos) << command;
    }
}

}  // namespace
