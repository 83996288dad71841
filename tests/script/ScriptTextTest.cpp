// Reading a script file and finding its markers.
#include "script/ScriptText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace TavroServer {
namespace {

TEST(ScriptMarkers, FoundAnywhereCaseSensitively) {
    EXPECT_TRUE(StartMarkerPresent("***** Kestrix Terminal Test Script *****\n"));
    EXPECT_TRUE(StartMarkerPresent("junk before ***** Kestrix Terminal Test Script v2"));
    EXPECT_FALSE(StartMarkerPresent("***** KESTRIX Terminal Test Script"));
    EXPECT_FALSE(StartMarkerPresent("**** Kestrix Terminal Test Script"));
    EXPECT_FALSE(StartMarkerPresent(""));
    EXPECT_TRUE(EndMarkerPresent("x\n*** End of Terminal Test Script ***"));
    EXPECT_TRUE(EndMarkerPresent("  *** End of Terminal Test Script ****"));
    EXPECT_FALSE(EndMarkerPresent("*** End of Terminal Test Script **"));
    EXPECT_FALSE(EndMarkerPresent("*** end of terminal test script ***"));
    // The markers are apart: one does not satisfy the other.
    EXPECT_FALSE(EndMarkerPresent("***** Kestrix Terminal Test Script"));
}

TEST(ScriptLineEnds, CrLfAndLoneCrBecomeLf) {
    const std::pair<std::string, std::string> cases[] = {
        {"a\r\nb", "a\nb"}, {"a\rb", "a\nb"},     {"\r\r\n", "\n\n"}, {"\n\r", "\n\n"},
        {"end\r", "end\n"}, {"\r\n\r\n", "\n\n"}, {"plain", "plain"}, {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(NormaliseLineEnds(in), out) << in;
}

class ScriptFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("tavro-scripttext-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path Write(const std::string& name, const std::string& bytes) {
        auto p = dir_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::filesystem::path dir_;
};

TEST_F(ScriptFileTest, ReadsEveryByteAndNormalisesLineEnds) {
    std::string bytes = "line\r\nA\xFF\x80";
    bytes.push_back('\0');
    bytes += "\rlast";
    std::string expected = "line\nA\xFF\x80";
    expected.push_back('\0');
    expected += "\nlast";
    EXPECT_EQ(ReadScriptFile(Write("s.txt", bytes)), expected);
    EXPECT_EQ(ReadScriptFile(Write("empty.txt", "")), "");
}

TEST_F(ScriptFileTest, UnreadableFileIsRefusedWithItsPath) {
    const auto missing = dir_ / "missing.txt";
    try {
        ReadScriptFile(missing);
        FAIL() << "no error";
    } catch (const ScriptFileError& e) {
        EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
    }
    EXPECT_THROW(ReadScriptFile(dir_), ScriptFileError);
}

}  // namespace
}  // namespace TavroServer
