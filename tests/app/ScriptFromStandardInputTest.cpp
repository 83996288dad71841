// tavro download and cycle with the script from standard input: the card
// takes the script by its path, so the stream becomes a private copy under a
// name the card can take, and nothing of it is left when the command ends.
// And "-" as the file a command writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TavroProcess.h"

namespace {

namespace fs = std::filesystem;
using TavroTest::ReadWhole;
using TavroTest::RunTavro;

const std::string kSample = TAVRO_SOURCE_DIR "/samples/scripts/sample1-pse-dda-online.txt";

// What the copies left in the temporary folder: nothing, once a command ends.
std::vector<std::string> CopiesLeft() {
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
        if (entry.path().filename().string().rfind("tavro-", 0) == 0 && entry.is_directory())
            left.push_back(entry.path().string());
    return left;
}

fs::path CardState() { return fs::path(std::getenv("XDG_DATA_HOME")) / "Kestrix50" / "SimulatorCard.state"; }

TEST(ScriptFromStandardInput, ACycleRunsTheCopyUnderItsNameAndLeavesNothing) {
    const std::string script = ReadWhole(kSample);
    const auto cycle = RunTavro({"cycle", "--name", "mine.txt", "-"}, script);
    ASSERT_EQ(cycle.status, 0) << cycle.err;
    // The card kept the copy's path, which the log names; the virtual card's
    // operator followed the script through it while the cycle ran.
    const std::string nameLine = "Terminal Test Script Name is " + fs::temp_directory_path().string() + "/tavro-";
    const auto at = cycle.out.find(nameLine);
    ASSERT_NE(at, std::string::npos) << cycle.out.substr(0, 300);
    EXPECT_EQ(cycle.out.substr(at + nameLine.size() + 6, 10), "/mine.txt\n");
    EXPECT_NE(cycle.out.find("\n* GENERATE AC"), std::string::npos) << "the whole transaction is logged";
    EXPECT_TRUE(CopiesLeft().empty());

    // /dev/stdin is a stream as well; without --name the copy is stdin.txt.
    const auto download = RunTavro({"download", "/dev/stdin"}, script);
    ASSERT_EQ(download.status, 0) << download.err;
    EXPECT_EQ(download.out.rfind("Script downloaded: " + fs::temp_directory_path().string() + "/tavro-", 0), 0u)
        << download.out;
    EXPECT_EQ(download.out.substr(download.out.size() - 11), "/stdin.txt\n") << download.out;
    EXPECT_TRUE(CopiesLeft().empty());
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    std::string input;  // standard input; empty: none
    std::vector<std::string> env;
    int status;
    std::string reason;
};

class ScriptFromStandardInputRefused : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ScriptFromStandardInputRefused, BeforeAnyCardWorkAndLeavingNothing) {
    const RefusalCase& c = GetParam();
    const auto r = RunTavro(c.args, c.input, c.env);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_FALSE(fs::exists(CardState()));
    EXPECT_TRUE(CopiesLeft().empty());
}

const std::string kScript = ReadWhole(kSample);

INSTANTIATE_TEST_SUITE_P(
    Refusals, ScriptFromStandardInputRefused,
    ::testing::Values(
        RefusalCase{"NameWithAFolder",
                    {"download", "--name", "../x.txt", "-"},
                    kScript,
                    {},
                    2,
                    "--name ../x.txt: a file name, without a folder"},
        RefusalCase{"NameOfAFileGivenByPath",
                    {"download", "--name", "x.txt", kSample},
                    "",
                    {},
                    2,
                    "--name goes with a SCRIPT read from standard input (-)"},
        RefusalCase{"CopyPathLongerThanTheCardKeeps",
                    {"cycle", "-"},
                    kScript,
                    {"TMPDIR=/tmp/" + std::string(40, 'x')},
                    2,
                    "characters, and the card keeps its test file name to 63: give a shorter --name, or a shorter "
                    "TMPDIR"},
        RefusalCase{"NothingOnStandardInput",
                    {"download", "-"},
                    "",
                    {},
                    7,
                    "tavro download: script '-': it has no script markers"},
        RefusalCase{"AStreamWithoutEnd",
                    {"download", "/dev/zero"},
                    "",
                    {},
                    1,
                    "script file /dev/zero is larger than 8388608 bytes"}),
    [](const ::testing::TestParamInfo<RefusalCase>& p) { return std::string(p.param.name); });

// "-" for a file a command writes is standard output, as curl -o - and tar -f -
// take it: never a file of that name.
TEST(StandardOutput, DashIsStandardOutputForTheFilesCommandsWrite) {
    const auto cycle = RunTavro({"cycle", "--out", "-", kSample});
    ASSERT_EQ(cycle.status, 0) << cycle.err;
    EXPECT_EQ(cycle.out.rfind("* KestrixTavro : AcceptanceTest Log File", 0), 0u) << cycle.out.substr(0, 200);
    EXPECT_FALSE(fs::exists("-"));

    const std::string plan = std::string(TAVRO_SOURCE_DIR) + "/samples/plans/contact-acceptance.toml";
    const auto run = RunTavro({"campaign", "run", "--case", "2CM.001.00", plan});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto junit = RunTavro({"campaign", "report", "last", "--junit", "-"});
    ASSERT_EQ(junit.status, 0) << junit.err;
    EXPECT_EQ(junit.out.rfind("<?xml", 0), 0u) << junit.out.substr(0, 200);
    const auto both = RunTavro({"campaign", "report", "last", "--junit", "-", "--html", "-"});
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("cannot both write to standard output"), std::string::npos) << both.err;
    EXPECT_FALSE(fs::exists("-"));
}

}  // namespace
