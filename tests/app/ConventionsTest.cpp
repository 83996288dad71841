// The habits of pcsc-tools and OpenSC users that tavro keeps: --version,
// options named as such when unknown, old option names that keep working.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TavroProcess.h"

namespace {

using TavroTest::RunTavro;

TEST(Conventions, VersionNamesTheProgramAndEachLibrary) {
    const auto r = RunTavro({"--version"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line : {"tavro ", "\nKestrixTavroServer ", "\nTrafficSplitter ", "\nQt "})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << " in " << r.out;
    EXPECT_EQ(r.err, "");
}

struct UnknownOptionCase {
    const char* name;
    std::vector<std::string> args;
    std::string reason;
};

class UnknownOption : public ::testing::TestWithParam<UnknownOptionCase> {};

TEST_P(UnknownOption, IsNamedAsAnOption) {
    const auto r = RunTavro(GetParam().args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(GetParam().reason), std::string::npos) << r.err;
    // Never taken for a script or a key.
    EXPECT_EQ(r.err.find("key"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnknownOption,
    ::testing::Values(UnknownOptionCase{"ShortOnCycle", {"cycle", "-o", "x.log"}, "unknown option -o"},
                      UnknownOptionCase{"ShortOnDownload", {"download", "-v", "s.txt"}, "unknown option -v"},
                      UnknownOptionCase{
                          "LongOnLookup", {"lookup", "--colour", "tag", "9F26"}, "unknown option --colour"},
                      UnknownOptionCase{"ShortOnTlv", {"tlv", "-x", "9F2600"}, "unknown option -x"}),
    [](const ::testing::TestParamInfo<UnknownOptionCase>& p) { return std::string(p.param.name); });

// A word of the command line is outside text too: a message that names it
// cannot retitle or recolour the user's terminal, nor be cut off by a NUL.
TEST(Conventions, AWordThatWouldDriveTheTerminalIsWrittenOut) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"lookup", "tag", "9F26", "\x1b]0;owned\x07"},
                                               {"hostlog", "--index", "\x1b[2J", "log.html"},
                                               {"no-such-\x1b[31mcommand"}}) {
        const auto r = RunTavro(args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("\\x1B"), std::string::npos) << r.err;
    }
}

TEST(Conventions, TheOldKeyFileNameStillWorks) {
    const auto dir = std::filesystem::temp_directory_path();
    const auto key = dir / "script.key", plain = dir / "plain.txt";
    std::ofstream(key) << "0123456789ABCDEF\n";
    // A key file that others may read is refused.
    std::filesystem::permissions(key, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::ofstream(plain) << "text";
    const auto now = RunTavro({"encrypt", "--script-key-file", key.string(), plain.string()});
    ASSERT_EQ(now.status, 0) << now.err;
    const auto old = RunTavro({"encrypt", "--key-file", key.string(), plain.string()});
    ASSERT_EQ(old.status, 0) << old.err;
    EXPECT_EQ(old.out, now.out);
}

TEST(Conventions, AStandaloneDashIsAFileNotAnOption) {
    // "-" is standard input wherever a file is read; Args never refuses it.
    const auto r = RunTavro({"lookup", "tag", "-"});
    EXPECT_EQ(r.err.find("unknown option"), std::string::npos) << r.err;
}

}  // namespace
