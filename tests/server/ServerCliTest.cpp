// The tavro commands that make a server, run as the program they are: their
// output, their one-line reasons and their exit status.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/FileText.h"
#include "support/ShortSample.h"

namespace {

struct CommandRun {
    int status;
    std::string out, err;
};

class TavroCommand : public testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("tavro-server-cli-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ::setenv("KESTRIX50_HOME", (dir / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        ::setenv("TAVRO_READER_BACKEND", "virtual", 1);
        ::unsetenv("TAVRO_SCRIPT_KEY");
        ::unsetenv("TAVRO_LOG_KEY");
    }
    void TearDown() override {
        ::unsetenv("TAVRO_SCRIPT_KEY");
        ::unsetenv("TAVRO_LOG_KEY");
        ::unsetenv("KESTRIX50_HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("TAVRO_READER_BACKEND");
    }
    CommandRun Tavro(const std::string& arguments) {
        // No keys from a terminal: the console status window reads none. A run
        // that hangs (a wait for a card or log that never comes) is ended, and
        // fails with timeout's status 124, well before the test runner's limit.
        const std::string command = std::string("timeout -k 5 60 '") + TAVRO_PROGRAM + "' " + arguments +
                                    " </dev/null >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, TavroTest::FileText(dir / "out"),
                TavroTest::FileText(dir / "err")};
    }
    std::filesystem::path dir;
    static inline int serial = 0;
};

TEST_F(TavroCommand, EachPrintsTheServersTextOnTheVirtualReader) {
    CommandRun readers = Tavro("readers");
    EXPECT_EQ(readers.status, 0) << readers.err;
    EXPECT_EQ(readers.out,
              "Nr.  Card  Name\n"
              "0    Yes   Kestrix Virtual Reader 0\n"
              "           ATR 3BE000008131FE45EB\n");
    EXPECT_EQ(Tavro("readers --names").out, "Kestrix Virtual Reader 0\n");
    CommandRun atr = Tavro("atr --reader 'Kestrix Virtual Reader 0'");
    EXPECT_EQ(atr.status, 0) << atr.err;
    EXPECT_EQ(atr.out, "3BE000008131FE45EB\n");
    // The reader by its number and by a unique start of its name, as readers lists it.
    for (const char* reader : {"0", "Kestrix", "'Kestrix Virtual'"}) {
        CommandRun byShortName = Tavro(std::string("atr --reader ") + reader);
        EXPECT_EQ(byShortName.status, 0) << reader << ": " << byShortName.err;
        EXPECT_EQ(byShortName.out, "3BE000008131FE45EB\n") << reader;
    }
    CommandRun version = Tavro("version");
    EXPECT_EQ(version.status, 0) << version.err;
    ASSERT_EQ(version.out.size(), 6u) << version.out;
    EXPECT_EQ(version.out[2], '.');
    EXPECT_EQ(Tavro("script-name").status, 0);
    // A first run seeds the data root's definition folder.
    EXPECT_TRUE(std::filesystem::exists(dir / "data" / "TermDef" / "Tags.def"));
}

// A default definition file deleted from the data root comes back on the
// next run, alone; with no defaults to copy from, every command says which
// file is missing.
TEST_F(TavroCommand, DeletedDefinitionFileComesBackAndAMissingOneIsSaid) {
    ASSERT_EQ(Tavro("readers").status, 0);
    const auto sw = dir / "data" / "TermDef" / "SW1SW2.def";
    std::ofstream(dir / "data" / "TermDef" / "Tags.def", std::ios::app) << "* the user's own line\n";
    std::filesystem::remove(sw);
    CommandRun again = Tavro("readers");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(std::filesystem::exists(sw));
    EXPECT_NE(TavroTest::FileText(dir / "data" / "TermDef" / "Tags.def").find("the user's own line"),
              std::string::npos);

    std::filesystem::remove(sw);
    ::setenv("TAVRO_DEFAULT_DEFS", (dir / "no-defaults").c_str(), 1);
    CommandRun missing = Tavro("readers");
    ::unsetenv("TAVRO_DEFAULT_DEFS");
    EXPECT_NE(missing.err.find("definition file " + sw.string() + " not found"), std::string::npos) << missing.err;
}

struct FailureCase {
    const char* name;
    std::string arguments;
    int status;
    std::string reason;  // the start of the last line on standard error
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class TavroCommandFails : public TavroCommand, public testing::WithParamInterface<FailureCase> {
protected:
    void ExpectOneLineSayingWhy() {
        const FailureCase& c = GetParam();
        CommandRun run = Tavro(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        ASSERT_FALSE(run.err.empty());
        const std::string last = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
        EXPECT_EQ(last.rfind(c.reason, 0), 0u) << run.err;
        EXPECT_EQ(last.find('\n'), last.size() - 1) << "one line: " << last;
    }
};

TEST_P(TavroCommandFails, WithOneLineSayingWhy) { ExpectOneLineSayingWhy(); }

INSTANTIATE_TEST_SUITE_P(
    Cases, TavroCommandFails,
    testing::Values(
        FailureCase{"UnknownBackend", "atr --backend pcsx", 2, "tavro atr: unknown --backend 'pcsx'"},
        FailureCase{"NoReaderOfThatName", "version --reader 'Reader Z'", 1,
                    "tavro version: no reader named \"Reader Z\" (readers: \"Kestrix Virtual Reader 0\")"},
        FailureCase{"ReaderOptionOnReaders", "readers --reader X", 2, "tavro readers: unknown option --reader"},
        FailureCase{"ReaderNumberOutOfRange", "atr --reader 1", 1,
                    "tavro atr: no reader named \"1\" (readers: \"Kestrix Virtual Reader 0\")"},
        FailureCase{"ReaderPrefixOfNone", "atr --reader Virtual", 1, "tavro atr: no reader named \"Virtual\""},
        // A name's control bytes never reach the terminal as commands.
        FailureCase{"ReaderNameWithControlBytes", "atr --reader \"$(printf 'R\\033[2J\\001\\377')\"", 1,
                    "tavro atr: no reader named \"R\\x1B[2J\\x01\\xFF\" (readers:"},
        FailureCase{"ExtraArgument", "script-name now", 2, "tavro script-name: unexpected argument 'now'"},
        FailureCase{"DefinitionFolderMissing", "atr --defs-dir /no/such/folder", 1,
                    "tavro atr: definition folder '/no/such/folder' not found"}),
    [](const testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

TEST_F(TavroCommand, HelpOfEveryCommandGoesToStandardOutput) {
    for (const char* command : {"readers", "atr", "version", "script-name"}) {
        CommandRun help = Tavro(std::string(command) + " --help");
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_EQ(help.out.rfind(std::string("Usage: tavro ") + command, 0), 0u) << help.out;
        EXPECT_NE(help.out.find("--backend"), std::string::npos) << command;
        EXPECT_EQ(help.err, "") << command;
    }
}

// A short copy: the card takes the script's full path as its test file name,
// and a checkout's path may be too long for it.
std::string Sample() { return TavroTest::ShortSample("sample1-pse-dda-online.txt"); }

// A definition file that is there but cannot be read (here a folder in its
// place, which also root cannot read as a file) is said by every command that
// reads the files, naming the file, before any card work; the same for one in
// a --defs-dir folder.
TEST_F(TavroCommand, AnUnreadableDefinitionFileIsSaidByEveryCommand) {
    ASSERT_EQ(Tavro("readers").status, 0);
    const auto tags = dir / "data" / "TermDef" / "Tags.def";
    std::filesystem::remove(tags);
    std::filesystem::create_directory(tags);
    for (const std::string& command :
         std::vector<std::string>{"readers", "atr", "lookup tag 9F02", "tlv 9F020100", "download '" + Sample() + "'",
                                  "upload", "cycle '" + Sample() + "'"}) {
        CommandRun run = Tavro(command);
        EXPECT_EQ(run.status, 1) << command << "\n" << run.err;
        EXPECT_NE(run.err.find("cannot read definition file " + tags.string() + ": it is a folder"), std::string::npos)
            << command << "\n"
            << run.err;
        EXPECT_EQ(run.err.find("could not all be copied"), std::string::npos) << "nothing was to be copied\n"
                                                                              << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "data" / "SimulatorCard.state")) << "no card work";

    const auto defs = dir / "defs";
    std::filesystem::create_directories(defs);
    for (const auto& entry : std::filesystem::directory_iterator(dir / "data" / "TermDef"))
        if (entry.is_regular_file()) std::filesystem::copy_file(entry.path(), defs / entry.path().filename());
    std::filesystem::create_directory(defs / "Tags.def");
    for (const char* command : {"readers", "lookup tag 9F02"}) {
        CommandRun run = Tavro(std::string(command) + " --defs-dir '" + defs.string() + "'");
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_NE(run.err.find((defs / "Tags.def").string()), std::string::npos) << command << "\n" << run.err;
    }
}

// The virtual reader's card keeps its state in the data root between runs,
// and its operator performs the transaction that a download left due.
TEST_F(TavroCommand, DownloadThenUploadInTwoRuns) {
    CommandRun download = Tavro("download --test-case 'TC 01' '" + Sample() + "'");
    ASSERT_EQ(download.status, 0) << download.err;
    EXPECT_EQ(download.out, "Script downloaded: " + Sample() + "\n");
    EXPECT_NE(download.err.find("Script Downloaded OK"), std::string::npos) << download.err;

    CommandRun upload = Tavro("upload");
    ASSERT_EQ(upload.status, 0) << upload.err;
    // No key of the user's: the card log file's key is the public built-in one, and that is said.
    EXPECT_NE(upload.err.find("tavro upload: warning: CardLogFile.txt is enciphered under the built-in CardLogFileKey"),
              std::string::npos)
        << upload.err;
    EXPECT_EQ(upload.out.rfind("* KestrixTavro : AcceptanceTest Log File", 0), 0u) << upload.out;
    EXPECT_NE(upload.out.find("\nT - "), std::string::npos);
    EXPECT_NE(upload.err.find("Test file on the card: " + Sample()), std::string::npos) << upload.err;
}

TEST_F(TavroCommand, CycleWritesTheLogEncipheredUnderTheLogKeyToItsFile) {
    const std::string key = "0123456789ABCDEF";
    ::setenv("TAVRO_LOG_KEY", key.c_str(), 1);
    CommandRun cycle = Tavro("cycle --out '" + (dir / "log.txt").string() + "' '" + Sample() + "'");
    ASSERT_EQ(cycle.status, 0) << cycle.err;
    EXPECT_EQ(cycle.out, "");
    const std::string log = TavroTest::FileText(dir / "log.txt");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.size() % 16, 0u);
    EXPECT_EQ(log.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(cycle.err.find(key), std::string::npos) << "the key is never shown";
    const auto perms = std::filesystem::status(dir / "log.txt").permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none)
        << "a log may hold a deciphered PIN block: its owner's alone";
    // Only the log itself is left in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// Card actions one after the other, each a run of its own, as a user types
// them: the operator's transaction from an earlier run never takes the card
// in the middle of the next, and a new download replaces a transaction due.
struct CardSequence {
    const char* name;
    std::vector<std::string> commands;  // SCRIPT stands for the sample's path
};
void PrintTo(const CardSequence& c, std::ostream* os) { *os << c.name; }

class TavroCardSequence : public TavroCommand, public testing::WithParamInterface<CardSequence> {};

TEST_P(TavroCardSequence, EveryRunSucceeds) {
    for (std::string command : GetParam().commands) {
        if (const auto at = command.find("SCRIPT"); at != std::string::npos) {
            command.replace(at, 6, "'" + Sample() + "'");
        }
        CommandRun run = Tavro(command);
        ASSERT_EQ(run.status, 0) << command << "\n" << run.err;
        if (command.rfind("upload", 0) == 0 || command.rfind("cycle", 0) == 0) {
            EXPECT_NE(run.out.find("\nT - "), std::string::npos) << command << "\n" << run.out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, TavroCardSequence,
    testing::Values(CardSequence{"DownloadThreeTimes", {"download SCRIPT", "download SCRIPT", "download SCRIPT"}},
                    CardSequence{"DownloadThenCycle", {"download SCRIPT", "cycle SCRIPT"}},
                    CardSequence{"CycleTwice", {"cycle SCRIPT", "cycle SCRIPT"}},
                    CardSequence{"DownloadUploadTwice", {"download SCRIPT", "upload", "download SCRIPT", "upload"}},
                    CardSequence{
                        "CardCommandsBetween",
                        {"download SCRIPT", "card show", "card transact", "upload", "card reset", "download SCRIPT"}},
                    CardSequence{"CycleDownloadUpload", {"cycle SCRIPT", "download SCRIPT", "upload"}}),
    [](const testing::TestParamInfo<CardSequence>& p) { return std::string(p.param.name); });

// tavro with arguments in the background, given Ctrl-C (SIGINT) presses once
// its standard error says shown (or it has ended), with the shell's exit
// status of it: 130 when SIGINT ended it. setup runs first in the same shell.
// Signalled directly, not through timeout(1), which passes a signal on to
// the process and again to its whole group: under load the second copy can
// come after the card action has ended and kill the process on its way out.
// A watchdog ends a run that would hang (status 137), and holds no output of
// the test's so that the test ends with the run. Standard output goes to out.
int TavroGivenCtrlC(const std::filesystem::path& dir, const std::string& setup, const std::string& arguments,
                    const std::string& shown, int presses) {
    const std::string err = (dir / "err").string(), out = (dir / "out").string();
    std::string command = setup + "{ '" + std::string(TAVRO_PROGRAM) + "' " + arguments + " </dev/null >'" + out +
                          "' 2>'" + err + "' & p=$!; " +
                          "( trap 'kill $t; exit' TERM; sleep 60 & t=$!; wait $t; kill -9 $p ) </dev/null >/dev/null "
                          "2>&1 & w=$!; " +
                          "until grep -q '" + shown + "' '" + err + "' || ! kill -0 $p 2>/dev/null; do sleep 0.05; " +
                          "done; kill -INT $p; ";
    // A second press comes later than the 100 ms in which one press sent twice is taken as one.
    for (int press = 1; press < presses; ++press) command += "sleep 0.2; kill -INT $p; ";
    command += "wait $p; s=$?; kill $w; exit $s; }";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// A download given Ctrl-C presses once its script is read.
int DownloadGivenCtrlC(const std::filesystem::path& dir, const std::string& setup, int presses) {
    return TavroGivenCtrlC(dir, setup, "download '" + Sample() + "'", "Script Initialised OK", presses);
}

// Stopped (Ctrl-C) while the window waits: no log came, so the log file of an
// earlier run stays as it was instead of being replaced by an empty one.
TEST_F(TavroCommand, StoppedWithoutALogTheOutFileKeepsTheEarlierLog) {
    const std::filesystem::path out = dir / "log.txt";
    std::ofstream(out) << "an earlier log\n";
    const int status = TavroGivenCtrlC(dir, "", "upload --no-script --out '" + out.string() + "'", "Press STOP", 1);
    EXPECT_EQ(status, 0) << TavroTest::FileText(dir / "err");
    EXPECT_EQ(TavroTest::FileText(out), "an earlier log\n");
    EXPECT_NE(TavroTest::FileText(dir / "err").find("no log was uploaded; " + out.string() + " is left as it was"),
              std::string::npos)
        << TavroTest::FileText(dir / "err");
}

// The virtual card on a read-only data root: its state cannot be kept, so the
// download fails at its last step, as on a card whose write failed, and the
// card keeps its earlier script.
TEST_F(TavroCommand, ADownloadTheCardCannotKeepFails) {
    const std::filesystem::path data = dir / "data";
    std::filesystem::create_directories(data);
    if (::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string first = Sample();
    ASSERT_EQ(Tavro("download '" + first + "'").status, 0);
    ASSERT_EQ(::mount(nullptr, data.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    const std::string other = TavroTest::ShortSample("sample3-options-offline-decline.txt");
    CommandRun download = Tavro("download '" + other + "'");
    EXPECT_NE(download.status, 0);
    EXPECT_EQ(download.out, "");
    EXPECT_NE(download.err.find("card state not saved"), std::string::npos) << download.err;
    EXPECT_NE(download.err.find("Read-only file system"), std::string::npos) << download.err;
    CommandRun name = Tavro("script-name");
    EXPECT_EQ(name.out, first + "\n");
    ::umount(data.c_str());
}

// The card stops answering (every answer a long way off): the first Ctrl-C
// is STOP, which breaks off the command the card holds, and the download ends
// as a stopped one, not at the card's answer.
TEST_F(TavroCommand, AFirstCtrlCEndsADownloadTheCardNeverAnswers) {
    const std::string setup =
        "XDG_CONFIG_HOME='" + (dir / "config").string() + "' ; mkdir -p \"$XDG_CONFIG_HOME/Norvane Limited.\" && " +
        "printf '[General]\\nVirtualCardAnswerDelay=600000\\n' > \"$XDG_CONFIG_HOME/Norvane Limited./KestrixTavro " +
        "Server.conf\" && chmod 600 \"$XDG_CONFIG_HOME/Norvane Limited./KestrixTavro Server.conf\" && ";
    EXPECT_EQ(DownloadGivenCtrlC(dir, setup, 1), 255) << TavroTest::FileText(dir / "err");
    EXPECT_NE(TavroTest::FileText(dir / "err").find("tavro download: exit 255: stopped by the operator"),
              std::string::npos)
        << TavroTest::FileText(dir / "err");
}

// Another program holds the card (its lock in the data root) for as long as
// it likes: the first Ctrl-C asks for STOP, which waits for the card; the
// second ends the process at once, by SIGINT.
TEST_F(TavroCommand, ASecondCtrlCEndsTheProcessWhateverTheCardDoes) {
    const std::string lock = (dir / "data" / "SimulatorCard.state.lock").string();
    std::filesystem::create_directories(dir / "data");
    std::ofstream{lock}.close();
    // The holder is the sleep itself, so that ending it lets the card go.
    const std::string setup = "( exec 9<'" + lock +
                              "'; flock -x 9; exec sleep 30 ) </dev/null >/dev/null 2>&1 & h=$!; " +
                              "until ! flock -n '" + lock + "' true; do sleep 0.05; done; ";
    const int status = DownloadGivenCtrlC(dir, setup + "trap 'kill $h' EXIT; ", 2);
    // The shell reports a child that died of SIGINT as 130; the watchdog's SIGKILL would be 137.
    EXPECT_EQ(status, 130) << TavroTest::FileText(dir / "err");
    EXPECT_NE(TavroTest::FileText(dir / "err").find("stopped at once"), std::string::npos)
        << TavroTest::FileText(dir / "err");
}

// A card in the virtual reader that gives no answer to reset: the wait for a
// card asks again and again, and says the power-on failure once, with the
// code the card's connection failed with, until STOP (s and Enter).
TEST_F(TavroCommand, AMuteCardIsSaidOnceWithTheCodeOfTheFailedConnection) {
    const std::filesystem::path conf = dir / "config" / "Norvane Limited." / "KestrixTavro Server.conf";
    std::filesystem::create_directories(conf.parent_path());
    std::ofstream(conf) << "[General]\nVirtualCardMute=1\n";
    std::filesystem::permissions(conf, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string err = (dir / "err").string();
    // STOP a second after the box, time for many more passes of the wait.
    const std::string command = "for i in $(seq 600); do grep -q 'Failed to power on' '" + err +
                                "' 2>/dev/null && break; sleep 0.1; done; sleep 1; echo s";
    const int raw = std::system(("(" + command + ") | timeout -k 5 90 '" + std::string(TAVRO_PROGRAM) + "' download '" +
                                 Sample() + "' >/dev/null 2>'" + err + "'")
                                    .c_str());
    const std::string text = TavroTest::FileText(dir / "err");
    ASSERT_TRUE(WIFEXITED(raw)) << text;
    EXPECT_EQ(WEXITSTATUS(raw), 255) << text;
    std::size_t boxes = 0;
    for (auto at = text.find("Failed to power on Smartcard!"); at != std::string::npos;
         at = text.find("Failed to power on Smartcard!", at + 1))
        ++boxes;
    EXPECT_EQ(boxes, 1u) << text.substr(0, 4000);
    EXPECT_NE(text.find("Error Code: 0x80100066"), std::string::npos) << text.substr(0, 4000);
}

// No Script makes STOP the end of a test with no card work; a download that
// STOP cuts short after its test file (the card has no keys, name or
// templates yet) is stopped, never a success.
TEST_F(TavroCommand, ADownloadStoppedInTheMiddleUnderNoScriptIsNoSuccess) {
    const std::filesystem::path conf = dir / "config" / "Norvane Limited." / "KestrixTavro Server.conf";
    std::filesystem::create_directories(conf.parent_path());
    std::ofstream(conf) << "[General]\nVirtualCardAnswerDelay=100\n";
    std::filesystem::permissions(conf, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const int status = TavroGivenCtrlC(dir, "", "download --no-script '" + Sample() + "'", "Write Test File OK", 1);
    const std::string text = TavroTest::FileText(dir / "err");
    EXPECT_EQ(status, 255) << text;
    EXPECT_NE(text.find("tavro download: exit 255: stopped by the operator"), std::string::npos) << text;
    EXPECT_EQ(TavroTest::FileText(dir / "out"), "") << "no 'Script downloaded'";
}

// The console window shows no panes: the proportions the next --gui window
// takes up stay as the user left them.
TEST_F(TavroCommand, TheConsoleWindowLeavesTheStoredPaneProportionsAlone) {
    const std::filesystem::path conf = dir / "config" / "Norvane Limited." / "KestrixTavro Server.conf";
    std::filesystem::create_directories(conf.parent_path());
    const std::string stored =
        "[General]\nTestPlanSplitRatio=31\nHostTermSplitRatio=45\nHostInfoSplitRatio=50\nTransInfoSplitRatio=40\n";
    std::ofstream(conf) << stored;
    std::filesystem::permissions(conf, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    for (const std::string& command : {"download '" + Sample() + "'", std::string("upload")}) {
        CommandRun run = Tavro(command);
        ASSERT_EQ(run.status, 0) << command << "\n" << run.err;
        EXPECT_EQ(TavroTest::FileText(conf), stored) << command;
    }
}

TEST_F(TavroCommand, AKeyOfTheUsersOwnEndsTheBuiltInKeyWarning) {
    const std::filesystem::path conf = dir / "config" / "Norvane Limited." / "KestrixTavro Server.conf";
    std::filesystem::create_directories(conf.parent_path());
    std::ofstream(conf) << "[General]\nCardLogFileKey=1122334455667788\n";
    std::filesystem::permissions(conf, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    CommandRun cycle = Tavro("cycle '" + Sample() + "'");
    ASSERT_EQ(cycle.status, 0) << cycle.err;
    EXPECT_EQ(cycle.err.find("built-in CardLogFileKey"), std::string::npos) << cycle.err;
}

// With no PC/SC service the user is told so, and how to start it, in one line
// (not to install drivers); the wait of a card action on auto names what it watches.
TEST_F(TavroCommand, NoPcscServiceIsSaidAndAutoNamesItsReaders) {
    ::setenv("PCSCLITE_CSOCK_NAME", (dir / "no-pcscd.socket").c_str(), 1);
    CommandRun atr = Tavro("atr --backend pcsc");
    ::unsetenv("PCSCLITE_CSOCK_NAME");
    EXPECT_EQ(atr.status, 1);
    EXPECT_EQ(atr.err.rfind("tavro atr: no card reader found: the PC/SC service (pcscd) is not running; start it", 0),
              0u)
        << atr.err;
    EXPECT_EQ(atr.err.find("install drivers"), std::string::npos) << atr.err;

    ::unsetenv("TAVRO_READER_BACKEND");
    ::setenv("PCSCLITE_CSOCK_NAME", (dir / "no-pcscd.socket").c_str(), 1);
    CommandRun download = Tavro("download '" + Sample() + "'");
    ::unsetenv("PCSCLITE_CSOCK_NAME");
    EXPECT_EQ(download.status, 0) << download.err;
    EXPECT_NE(download.err.find("tavro: the card is looked for in 'Kestrix Virtual Reader 0' (virtual)"),
              std::string::npos)
        << download.err;
}

TEST_F(TavroCommand, HelpOfTheCardActions) {
    for (const char* command : {"download", "upload", "cycle"}) {
        CommandRun help = Tavro(std::string(command) + " --help");
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_EQ(help.out.rfind(std::string("Usage: tavro ") + command, 0), 0u) << help.out;
        EXPECT_NE(help.out.find("TAVRO_SCRIPT_KEY"), std::string::npos) << command;
        EXPECT_EQ(help.err, "") << command;
    }
}

INSTANTIATE_TEST_SUITE_P(
    CardActions, TavroCommandFails,
    testing::Values(FailureCase{"KeyFileMissing", "upload --log-key-file /no/such/key", 1,
                                "tavro upload: cannot open key file /no/such/key"},
                    FailureCase{"KeyFileOthersCanWrite", "upload --log-key-file /dev/zero", 1,
                                "tavro upload: key file /dev/zero can be read or written by other users (mode 0666)"},
                    FailureCase{"KeyAsAnArgument", "download 0123456789ABCDEF '" + Sample() + "'", 2,
                                "tavro download: one SCRIPT only (keys come from"},
                    FailureCase{"ForceOnCycle", "cycle --force '" + Sample() + "'", 2,
                                "tavro cycle: unknown option --force"},
                    FailureCase{"TestPlanMissing", "cycle --test-plan /no/plan.rtf '" + Sample() + "'", 1,
                                "tavro cycle: test plan '/no/plan.rtf' not found"}),
    [](const testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

// A command that cannot go through whole is refused before the card is
// touched: one line, the exit status of its kind, and the card as it was (the
// virtual reader's card is not even made).
class TavroCommandRefusesBeforeCardWork : public TavroCommandFails {};

TEST_P(TavroCommandRefusesBeforeCardWork, LeavingTheCardAlone) {
    ExpectOneLineSayingWhy();
    EXPECT_FALSE(std::filesystem::exists(dir / "data" / "SimulatorCard.state"));
}

INSTANTIATE_TEST_SUITE_P(
    Checks, TavroCommandRefusesBeforeCardWork,
    testing::Values(
        FailureCase{"ScriptMissing", "download nonexist.txt", 5,
                    "tavro download: script 'nonexist.txt': Test Script file not found. Check path"},
        FailureCase{"ScriptMissingOnCycle", "cycle /no/such/script.txt", 5,
                    "tavro cycle: script '/no/such/script.txt': Test Script file not found. Check path"},
        FailureCase{"ScriptIsAFolder", "download /tmp", 5, "tavro download: script '/tmp': Test Script file not found"},
        FailureCase{"PathLongerThanTheCardKeeps", "download '/tmp/" + std::string(60, 'x') + ".txt'", 1,
                    "tavro download: the script path has 69 characters, and the card keeps its test file name to 63"},
        FailureCase{"PlainScriptUnderAKey",
                    "download --script-key-file '" + TavroTest::OwnerOnlySampleKey() + "' '" + Sample() + "'", 7,
                    "tavro download: script '" + Sample() + "': it is a plain script, and a script key was given"},
        FailureCase{"EncipheredScriptWithoutAKey",
                    "cycle '" + TavroTest::ShortSample("sample1-pse-dda-online.enc.txt") + "'", 7,
                    "tavro cycle: script '" + TavroTest::ShortSample("sample1-pse-dda-online.enc.txt") +
                        "': it has no script markers; an enciphered script needs the script key"},
        FailureCase{"OutInAFolderThatIsNot", "cycle --out /no/such/folder/log.txt '" + Sample() + "'", 1,
                    "tavro cycle: the log file '/no/such/folder/log.txt' cannot be written: No such file or directory"},
        FailureCase{"OutIsAFolder", "cycle --out /tmp '" + Sample() + "'", 1,
                    "tavro cycle: the log file '/tmp' is a folder"}),
    [](const testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

TEST_F(TavroCommand, DashHIsHelpNotAScriptName) {
    for (const char* command : {"download", "cycle", "upload"}) {
        CommandRun help = Tavro(std::string(command) + " -h");
        EXPECT_EQ(help.status, 0) << command << help.err;
        EXPECT_EQ(help.out.rfind(std::string("Usage: tavro ") + command, 0), 0u) << help.out;
        EXPECT_FALSE(std::filesystem::exists(dir / "data" / "SimulatorCard.state")) << command;
    }
}

// A cycle stopped while it waits for the log has no log to give: it says so
// and exits as stopped, leaving --out as it was; under No Script, STOP is how
// the test ends, and that is a success.
TEST_F(TavroCommand, CycleStoppedBeforeALogExitsAsStoppedAndLeavesItsFile) {
    const std::string script = TavroTest::ShortSample("sample1-pse-dda-online.enc.txt");
    const std::string out = (dir / "log.txt").string();
    std::ofstream(out) << "earlier log\n";
    // The operator cannot follow an enciphered script: the wait for the log
    // goes on until STOP (s and Enter on the console window).
    const std::string command = "sh -c \"sleep 4; echo s\" | TAVRO_SCRIPT_KEY=4B45535452495835 timeout -k 5 60 '" +
                                std::string(TAVRO_PROGRAM) + "' cycle --out '" + out + "' '" + script + "' >'" +
                                (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    const std::string err = TavroTest::FileText(dir / "err");
    EXPECT_EQ(WEXITSTATUS(raw), 255) << err;
    EXPECT_NE(err.find("tavro cycle: exit 255: stopped by the operator"), std::string::npos) << err;
    EXPECT_EQ(TavroTest::FileText(out), "earlier log\n");
}

TEST_F(TavroCommand, AKeyOfTheWrongLengthIsRefusedWithoutShowingIt) {
    ::setenv("TAVRO_SCRIPT_KEY", "0123456789ABCDE", 1);
    CommandRun run = Tavro("download '" + Sample() + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("TAVRO_SCRIPT_KEY has 15 characters"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("0123456789ABCDE"), std::string::npos);
}

// The Qt status window, on the offscreen platform: the card's operator does
// all that is to be done, and each showing closes when its worker ends.
TEST_F(TavroCommand, CycleInTheQtWindow) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    CommandRun cycle = Tavro("cycle --gui --test-case 'TC 01' '" + Sample() + "'");
    ::unsetenv("QT_QPA_PLATFORM");
    ASSERT_EQ(cycle.status, 0) << cycle.err;
    EXPECT_EQ(cycle.out.rfind("* KestrixTavro : AcceptanceTest Log File", 0), 0u) << cycle.out;
    EXPECT_EQ(cycle.err.find("Action: "), std::string::npos) << "no console window beside the Qt one";
}

}  // namespace
