// "-" and /dev/stdin wherever a command reads a file, with the bytes coming
// through a pipe: the answer must be that of the same file named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TavroProcess.h"

namespace {

using TavroTest::ReadWhole;
using TavroTest::RunTavro;

const std::string kSample = TAVRO_SOURCE_DIR "/samples/scripts/sample1-pse-dda-online.txt";
const std::string kHostLog = TAVRO_SOURCE_DIR "/samples/hostlogs/acquirer-session.html";
const std::string kKey = "0123456789ABCDEF";

std::string Enciphered() {
    const auto r = RunTavro({"encrypt", kSample}, {}, {"TAVRO_SCRIPT_KEY=" + kKey});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// A whole cycle's card log file and its script, for interpret.
const std::string kSample2 = TAVRO_SOURCE_DIR "/samples/scripts/sample2-t0-enciphered-pin.txt";
const std::string kSample2Record =
    TAVRO_SOURCE_DIR "/tests/simcard/golden/sample2-t0-enciphered-pin.07.09.T0.CardLogFile.txt";
const std::vector<std::string> kSample2Card = {"--card-log-file", "--version", "07.09", "--atr", "3B600000"};

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct InputCase {
    const char* name;
    std::vector<std::string> before;  // the command and its options, up to the file
    std::vector<std::string> after;   // what follows the file
    std::string input;                // the file given; empty: the sample script enciphered
    std::string text = {};            // the file's text itself, in place of input
};

class StandardInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(StandardInput, GivesTheAnswerOfTheFileNamed) {
    const InputCase& c = GetParam();
    const std::string text = !c.text.empty() ? c.text : c.input.empty() ? Enciphered() : ReadWhole(c.input);
    const auto file = std::filesystem::temp_directory_path() / "input.txt";
    std::ofstream(file, std::ios::binary) << text;
    // A key file must be its owner's alone.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    auto with = [&](const std::string& path) {
        std::vector<std::string> args = c.before;
        args.push_back(path);
        args.insert(args.end(), c.after.begin(), c.after.end());
        return args;
    };
    const std::vector<std::string> env = {"TAVRO_SCRIPT_KEY=" + kKey};
    const auto named = RunTavro(with(file.string()), {}, env);
    ASSERT_EQ(named.status, 0) << named.err;
    for (const char* stdinName : {"-", "/dev/stdin"}) {
        const auto piped = RunTavro(with(stdinName), text, env);
        EXPECT_EQ(piped.status, 0) << stdinName << ": " << piped.err;
        // encode names the script as given; the rest must be the same.
        if (c.before.front() == "encode") {
            EXPECT_NE(piped.out.find(" area: "), std::string::npos) << piped.out;
        } else {
            EXPECT_EQ(piped.out, named.out) << stdinName;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryFileRead, StandardInput,
    ::testing::Values(
        InputCase{"Encrypt", {"encrypt"}, {}, kSample}, InputCase{"Decrypt", {"decrypt", "--strip-fill"}, {}, ""},
        InputCase{"Encode", {"encode"}, {}, kSample}, InputCase{"EncodeEnciphered", {"encode", "--enciphered"}, {}, ""},
        InputCase{"HostLog", {"hostlog"}, {"--json"}, kHostLog},
        InputCase{"InterpretRecord", {"interpret", "--script", kSample2, "--record"}, kSample2Card, kSample2Record},
        InputCase{"InterpretScript",
                  Joined({"interpret", "--record", kSample2Record, "--name", "sample2.txt"},
                         Joined(kSample2Card, {"--script"})),
                  {},
                  kSample2},
        InputCase{"EncryptKeyFile", {"encrypt", "--key-file"}, {kSample}, "", kKey + "\n"},
        InputCase{"DefinitionList",
                  {"lookup", "--defs"},
                  {"tag", "9F26"},
                  "",
                  "Tags.def=" TAVRO_SOURCE_DIR "/defs/TermDef/Tags.def\n"}),
    [](const ::testing::TestParamInfo<InputCase>& p) { return std::string(p.param.name); });

TEST(StandardInputOnce, TwoFilesOfOneCommandCannotBothBeIt) {
    const auto r = RunTavro({"interpret", "--script", "-", "--record", "-"}, "x");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--script and --record cannot both read standard input"), std::string::npos) << r.err;
    // The second would read nothing, and answer as if given an empty file.
    for (const auto& args : std::vector<std::vector<std::string>>{{"tlv", "--defs", "-", "-"},
                                                                  {"encrypt", "--key-file", "-", "-"},
                                                                  {"download", "--test-plan", "-", "-"},
                                                                  {"cycle", "--script-key-file", "-", "-"}}) {
        const auto both = RunTavro(args, "x");
        EXPECT_EQ(both.status, 2) << args.front() << ": " << both.err;
        EXPECT_NE(both.err.find("cannot both read standard input"), std::string::npos) << both.err;
    }
}

// A line of tavro tlv's input is a response: one without end (/dev/zero) is
// refused once past any response's size, instead of growing without bound.
TEST(StandardInputOnce, TlvStopsAtALineLongerThanAnyResponse) {
    const auto r = RunTavro({"tlv", "/dev/zero"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("/dev/zero:1: a line of more than 1048576 bytes is no response"), std::string::npos) << r.err;
}

// A read that fails (here a folder, which opens but cannot be read) is one
// line naming the input and the system's reason, not the stream library's
// words.
TEST(StandardInputOnce, TlvNamesAnInputItCannotRead) {
    const std::string folder = TAVRO_SOURCE_DIR "/samples";
    const auto r = RunTavro({"tlv", folder});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tavro tlv: reading " + folder + " failed after line 0: Is a directory\n");
}

TEST(Decrypt, UnderAWrongKeySaysTheBytesAreNoText) {
    const std::string cipher = Enciphered();
    const std::vector<std::string> wrongKey = {"TAVRO_SCRIPT_KEY=FEDCBA9876543210"};
    // To a file or pipe: the bytes are kept, and the failure is told.
    const auto r = RunTavro({"decrypt", "-"}, cipher, wrongKey);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.out.empty());
    EXPECT_NE(r.err.find("not a script or log text"), std::string::npos) << r.err;
    // Asked for, they are no failure.
    const auto binary = RunTavro({"decrypt", "--binary", "-"}, cipher, wrongKey);
    EXPECT_EQ(binary.status, 0) << binary.err;
    EXPECT_EQ(binary.out, r.out);
    // The right key gives text, with no note.
    const auto right = RunTavro({"decrypt", "-"}, cipher, {"TAVRO_SCRIPT_KEY=" + kKey});
    EXPECT_EQ(right.status, 0) << right.err;
    EXPECT_EQ(right.err, "");
}

TEST(Decrypt, WritesNoBinaryToATerminalUnlessAsked) {
    // script(1) gives tavro a pseudo-terminal for standard output.
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "script(1) is not installed";
    const auto dir = std::filesystem::temp_directory_path();
    std::ofstream(dir / "cipher.txt") << Enciphered();
    const std::string tavro =
        TavroTest::ShellQuoted(TAVRO_BINARY) + " decrypt " + TavroTest::ShellQuoted((dir / "cipher.txt").string());
    const std::string run = "TAVRO_SCRIPT_KEY=FEDCBA9876543210 script -qec " + TavroTest::ShellQuoted(tavro) +
                            " /dev/null >" + TavroTest::ShellQuoted((dir / "tty.txt").string()) + " 2>&1";
    const int raw = std::system(run.c_str());
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    const std::string seen = ReadWhole(dir / "tty.txt");
    EXPECT_NE(seen.find("not written to the terminal (--binary writes them)"), std::string::npos) << seen;
}

}  // namespace
