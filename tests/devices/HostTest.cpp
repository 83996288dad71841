// The card kept between processes, and the operator who takes it to the terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "LogSide.h"
#include "SupportDownload.h"
#include "TransactionScript.h"
#include "devices/CardStateFile.h"
#include "devices/CardSummary.h"
#include "devices/VirtualCardHost.h"

using namespace TavroDevices;
using namespace DevicesTest;

namespace {

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/tavro-devices-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// A transaction that ends with a Generate AC, for terminal software outside.
Script ScriptWithGenerateAc() {
    return MakeScript({
        {"00A4040007A0000000031010", Tlv("6F", Tlv("84", "A0000000031010")) + "9000"},
        {"80A8000002", Tlv("80", "1C0008010100") + "9000"},
        {"80AE40000B", Tlv("80",
                           "40"
                           "0000"
                           "0000000000000000"
                           "06010A03A00000") +
                           "9000"},
    });
}

// Waits for a condition that another thread brings about; false after the wait.
template <typename Condition>
bool Eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(CardStateFile, RoundTripOwnerOnlyAndAtomic) {
    TempDir dir;
    auto file = CardStateFilePath(dir.path);
    CardState s;
    s.variant.edition = Edition::Vetra;
    s.variant.protocol = Protocol::T0;
    s.variant.SetVersionText("07.09");
    s.hasName = true;
    s.name = "VISA01.txt";
    s.modeByte = 0xDB;
    s.desKey = FromHex("0123456789ABCDEFFEDCBA9876543210");
    s.cvr2 = FromHex("01020304");
    s.privateKey = FromHex(kPrivateExponent);
    s.commandRecord = FromHex("0500A4040000");
    s.gacPosition = 0x0102;
    s.transactionDue = true;
    SaveCardState(file, s);
    EXPECT_EQ(CardStateText(LoadCardState(file)), CardStateText(s));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), std::filesystem::directory_iterator()), 1);
    // A missing file is a fresh card.
    EXPECT_EQ(CardStateText(LoadCardState(dir.path / "none.state")), CardStateText(CardState()));
}

// A link planted under the temporary file's name is never written through:
// the card state goes to its own file, and the link's target keeps its text.
TEST(CardStateFile, APlantedLinkAtTheTemporaryNameIsNotFollowed) {
    TempDir dir;
    const auto file = CardStateFilePath(dir.path);
    const auto victim = dir.path / "victim";
    std::ofstream(victim) << "keep";
    for (const std::string& suffix :
         {std::string(".tmp"), ".tmp" + std::to_string(::getpid()), ".tmp-" + std::to_string(::getpid())})
        std::filesystem::create_symlink(victim, file.string() + suffix);
    SaveCardState(file, CardState());
    std::ifstream in(victim);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    EXPECT_EQ(CardStateText(LoadCardState(file)), CardStateText(CardState()));
}

TEST(CardStateFile, BadValuesNameTheirLine) {
    struct Row {
        std::string text, message;
    };
    const std::string head = "# Kestrix Tavro simulator card, state format 1\n";
    for (const auto& r : {Row{"something else\n", "not a simulator card state file"},
                          Row{head + "aip=12\n", "line 2: aip must be 2 bytes"},
                          Row{head + "edition=gold\n", "line 2: edition must be standard or vetra"},
                          Row{head + "\ndesKey=XYZ\n", "line 3: desKey is not hex"},
                          Row{head + "inputWritten=99999\n", "inputWritten must be a number up to 1024"},
                          Row{head + "noequals\n", "line 2: no '='"},
                          Row{head + "gacRecord=" + std::string(2 * 4097, 'A') + "\n",
                              "line 2: gacRecord is longer than the card's record"}}) {
        try {
            ParseCardState(r.text, "card.state");
            ADD_FAILURE() << r.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).rfind("card.state", 0), 0u);
        }
    }
}

TEST(CardSummary, SaysWhatTheCardHoldsAndNeverAKey) {
    CardState s;
    s.hasName = true;
    s.name = "VISA01.txt";
    s.modeByte = 0x0D;
    s.variant.SetVersionText("07.09");
    s.desKey = FromHex("0123456789ABCDEFFEDCBA9876543210");
    s.publicKey = FromHex(kModulus);
    s.privateKey = FromHex(kPrivateExponent);
    s.commandRecord = FromHex("0500A40400000580A8000000");
    std::string text;
    for (const auto& [label, value] : Summarise(s).lines) text += label + ": " + value + "\n";
    for (const char* wanted : {"Test file name: VISA01.txt", "Test mode: byte 0D, code 11 (Generate AC kept for CDDA)",
                               "Version: 07.09 (older record layout)", "ICC private key: present (64 bytes)",
                               "Unique DEA key: present", "Command record: 12 bytes, 2 entries"})
        EXPECT_NE(text.find(wanted), std::string::npos) << wanted << "\n" << text;
    for (const std::string& secret : {std::string("0123456789ABCDEF"), std::string(kPrivateExponent).substr(0, 16),
                                      std::string(kModulus).substr(0, 16)})
        EXPECT_EQ(text.find(secret), std::string::npos) << text;
}

// A tool's session with the card: its reader powers the card on, and down
// again once the tool lets go of it.
template <typename Work>
auto ToolSession(Norvane::SmartCard::CardDevice& reader, Work work) {
    EXPECT_TRUE(reader.PowerOn());
    auto result = work();
    reader.PowerOff();
    return result;
}

// A process that downloads and ends before its operator has moved, so that
// the transaction is still due for the next one.
void DownloadInAnEarlierProcess(const std::filesystem::path& file, const Download& d, Tavro::Sleeper& sleeper) {
    OperatorPolicy none;
    none.enabled = false;
    VirtualCardHost first(file, none, sleeper);
    ASSERT_EQ(ToolSession(first.ReaderDevice(), [&] { return RunDownload(first.ReaderDevice(), d); }), "");
}

TEST(VirtualCardHost, DownloadInOneProcessTransactionAndUploadInTheNext) {
    TempDir dir;
    auto file = CardStateFilePath(dir.path);
    Script script = SmallScript();
    Tavro::FastSleeper sleeper;
    OperatorPolicy policy;
    policy.scriptText = script.text;
    Download d = DownloadOf(script.expected);
    DownloadInAnEarlierProcess(file, d, sleeper);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(LoadCardState(file).transactionDue);
    {
        // The next one finds the transaction still due; the operator waits
        // until its tool has looked for a log and let go of the card.
        VirtualCardHost next(file, policy, sleeper);
        ASSERT_TRUE(next.WaitIdle(std::chrono::seconds(10)));
        EXPECT_TRUE(next.Card().State().transactionDue);
        ToolSession(next.ReaderDevice(), [&] { return Send(next.ReaderDevice(), "D012000006"); });  // a test for a log
        ASSERT_TRUE(next.WaitIdle(std::chrono::seconds(10)));
        EXPECT_EQ(next.Card().Where(), CardPlace::Reader);
        EXPECT_EQ(sleeper.TotalMilliseconds(), 1500);
    }
    {
        VirtualCardHost upload(file, policy, sleeper);
        UploadView view = Upload(upload.ReaderDevice(), true);
        EXPECT_EQ(view.lines, (std::vector<std::string>{"00A4040007A0000000031010", "80A80000028300", "00B2010C00"}));
        EXPECT_FALSE(upload.Card().State().transactionDue);
    }
}

// The state is written once per card session, not at every command: the
// download, the transaction, the upload and the end of the host.
TEST(VirtualCardHost, AWholeCycleSavesTheStateOncePerCardSession) {
    TempDir dir;
    const auto file = CardStateFilePath(dir.path);
    Script script = SmallScript();
    Tavro::FastSleeper sleeper;
    OperatorPolicy policy;
    policy.scriptText = script.text;
    Download d = DownloadOf(script.expected);
    CardState afterUpload;
    {
        VirtualCardHost host(file, policy, sleeper);
        ASSERT_EQ(ToolSession(host.ReaderDevice(), [&] { return RunDownload(host.ReaderDevice(), d); }), "");
        // The download is kept when it ends. The operator may already be taking
        // the card away (the tool let go of it), so only the file is certain here.
        EXPECT_GE(host.Saves(), 1u);
        EXPECT_GT(LoadCardState(file).inputWritten, 0u) << "the download is kept when it ends";
        // The operator takes the card and brings it back; then the tool polls for a log.
        ASSERT_TRUE(host.WaitIdle(std::chrono::seconds(10)));
        for (int poll = 0; poll < 3; ++poll)
            ToolSession(host.ReaderDevice(), [&] { return Send(host.ReaderDevice(), "D012000006"); });
        ASSERT_TRUE(host.WaitIdle(std::chrono::seconds(10)));
        ASSERT_TRUE(host.Card().Where() == CardPlace::Reader);
        UploadView view = ToolSession(host.ReaderDevice(), [&] { return Upload(host.ReaderDevice(), true); });
        EXPECT_EQ(view.lines.size(), 3u);
        afterUpload = host.Card().State();
        // The download, the transaction's end, the upload's end; the end of
        // the host saves only a change still unsaved (at most a fourth).
        EXPECT_LE(host.Saves(), 3u);
    }
    EXPECT_EQ(CardStateText(LoadCardState(file)), CardStateText(afterUpload)) << "the last state is saved";
}

// Two programs on the one card in the data root: the second one's transaction
// waits for the first one's to end, and then works on what the first saved.
TEST(VirtualCardHost, ASecondProcessWaitsForTheTransactionAndTakesUpItsWork) {
    TempDir dir;
    const auto file = CardStateFilePath(dir.path);
    Tavro::FastSleeper sleeper;
    OperatorPolicy none;
    none.enabled = false;
    int held[2], release[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    const std::string nameWrite = "D070000005" + ToHex(Bytes{'A', '.', 't', 'x', 't'});
    const pid_t child = ::fork();
    if (child == 0) {
        // No GoogleTest in the child: its exit status says how it went.
        VirtualCardHost first(file, none, sleeper);
        auto& reader = first.ReaderDevice();
        const bool ok = reader.PowerOn() && reader.BeginTransaction() && Send(reader, nameWrite) == "9000";
        char c = ok ? 'y' : 'n';
        (void)!::write(held[1], &c, 1);
        (void)!::read(release[0], &c, 1);
        reader.EndTransaction();
        reader.PowerOff();
        ::_exit(ok ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(::read(held[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    VirtualCardHost second(file, none, sleeper);
    auto& reader = second.ReaderDevice();
    ASSERT_TRUE(reader.PowerOn());
    std::atomic<bool> begun{false};
    std::thread waiting([&] { begun = reader.BeginTransaction(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(begun) << "the second transaction began while the first held the card";
    c = 'r';
    ASSERT_EQ(::write(release[1], &c, 1), 1);
    waiting.join();
    EXPECT_TRUE(begun);
    EXPECT_EQ(second.Card().State().name, "A.txt") << "the first program's name write is taken up";
    reader.EndTransaction();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A download left due by an earlier process is no reason to take the card
// from a tool that works with it: the next download goes through, and replaces
// the transaction that was due; the operator then waits for this tool to let go.
TEST(VirtualCardHost, OperatorLeavesTheCardWhileTheToolHoldsIt) {
    TempDir dir;
    auto file = CardStateFilePath(dir.path);
    Script script = SmallScript();
    Tavro::FastSleeper sleeper;
    OperatorPolicy policy;
    policy.scriptText = script.text;
    Download d = DownloadOf(script.expected);
    DownloadInAnEarlierProcess(file, d, sleeper);
    if (HasFatalFailure()) return;
    VirtualCardHost next(file, policy, sleeper);
    Norvane::SmartCard::CardDevice& reader = next.ReaderDevice();
    ASSERT_TRUE(reader.PowerOn());
    // Between the tool's reset and its first command the operator has all the time it wants.
    ASSERT_TRUE(next.WaitIdle(std::chrono::seconds(10)));
    EXPECT_TRUE(next.Card().State().transactionDue);
    EXPECT_EQ(RunDownload(reader, d), "");
    ASSERT_TRUE(next.WaitIdle(std::chrono::seconds(10)));
    EXPECT_EQ(next.Card().Where(), CardPlace::Reader);
    EXPECT_EQ(sleeper.TotalMilliseconds(), 0);
    // Once the tool lets go, the transaction of the new download is done.
    reader.PowerOff();
    ASSERT_TRUE(next.WaitIdle(std::chrono::seconds(10)));
    EXPECT_EQ(next.Card().Where(), CardPlace::Reader);
    EXPECT_FALSE(next.Card().State().transactionDue);
    EXPECT_EQ(sleeper.TotalMilliseconds(), 1500);
}

// A download cut short after its first block leaves no transaction due, also
// not the one an earlier download left.
TEST(VirtualCardHost, ANewDownloadReplacesTheTransactionDue) {
    Script script = SmallScript();
    Tavro::FastSleeper sleeper;
    OperatorPolicy none;
    none.enabled = false;
    VirtualCardHost host("", none, sleeper);
    Download d = DownloadOf(script.expected);
    ASSERT_EQ(RunDownload(host.ReaderDevice(), d), "");
    ASSERT_TRUE(host.Card().State().transactionDue);
    Send(host.ReaderDevice(), "D0320000C0" + std::string(384, '0'));
    EXPECT_FALSE(host.Card().State().transactionDue);
}

TEST(VirtualCardHost, OperatorTakesTheCardAfterADownloadAndBringsItBack) {
    Script script = SmallScript();
    Tavro::FastSleeper sleeper;
    OperatorPolicy policy;
    policy.scriptText = script.text;
    policy.pickUp = std::chrono::milliseconds(20);
    policy.away = std::chrono::milliseconds(30);
    std::vector<std::string> notes;
    std::mutex m;
    VirtualCardHost host("", policy, sleeper, [&](const std::string& n) {
        std::lock_guard lock(m);
        notes.push_back(n);
    });
    Download d = DownloadOf(script.expected);
    ASSERT_EQ(ToolSession(host.ReaderDevice(), [&] { return RunDownload(host.ReaderDevice(), d); }), "");
    ASSERT_TRUE(host.WaitIdle(std::chrono::seconds(10)));
    EXPECT_EQ(host.Card().Where(), CardPlace::Reader);
    EXPECT_EQ(host.Card().State().commandRecord.size(), 13u + 8 + 6);  // the GPO filled with an empty PDOL's 83 00
    EXPECT_EQ(sleeper.TotalMilliseconds(), 50);
    std::lock_guard lock(m);
    EXPECT_EQ(notes, (std::vector<std::string>{"transaction done: 5 exchanges"}));
}

TEST(VirtualCardHost, NoScriptToFollowIsSaidAndTheCardComesBack) {
    TempDir dir;
    Tavro::FastSleeper sleeper;
    std::vector<std::string> notes;
    VirtualCardHost host("", OperatorPolicy(), sleeper, [&](const std::string& n) { notes.push_back(n); });
    Download d = DownloadOf(SmallScript().expected);
    d.name = (dir.path / "missing.txt").string();
    ASSERT_EQ(ToolSession(host.ReaderDevice(), [&] { return RunDownload(host.ReaderDevice(), d); }), "");
    ASSERT_TRUE(host.WaitIdle(std::chrono::seconds(10)));
    EXPECT_EQ(host.Card().Where(), CardPlace::Reader);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("missing.txt' is not a script file"), std::string::npos) << notes[0];
    EXPECT_FALSE(host.Card().State().transactionDue);

    // The same name, once the file is there, is followed.
    std::ofstream(d.name) << SmallScript().text;
    TransactionResult r = host.TransactNow();
    EXPECT_TRUE(r.completed) << r.error;
    EXPECT_EQ(host.Card().Where(), CardPlace::Reader);
}

TEST(VirtualCardHost, OutsideTerminalGetsTheCardInItsSlotAndItComesBackAfterTheTransaction) {
    Script script = ScriptWithGenerateAc();
    Tavro::FastSleeper sleeper;
    OperatorPolicy policy;
    policy.terminal = TerminalChoice::External;
    std::vector<std::string> notes;
    std::mutex m;
    VirtualCardHost host("", policy, sleeper, [&](const std::string& n) {
        std::lock_guard lock(m);
        notes.push_back(n);
    });
    auto& slot = host.SlotDevice();
    EXPECT_FALSE(slot.IsPresent());
    Download d = DownloadOf(script.expected);
    ASSERT_EQ(ToolSession(host.ReaderDevice(), [&] { return RunDownload(host.ReaderDevice(), d); }), "");
    ASSERT_TRUE(Eventually([&] { return slot.IsPresent(); }));
    EXPECT_FALSE(host.ReaderDevice().IsPresent());

    // pcscd powers the card at insertion and off again when nobody uses it;
    // a transaction broken off before its Generate AC: neither ends the wait.
    ASSERT_TRUE(slot.PowerOn());
    slot.PowerOff();
    ASSERT_TRUE(slot.PowerOn());
    EXPECT_EQ(Send(slot, "00A4040007A0000000031010"), "610B");
    slot.PowerOff();
    EXPECT_FALSE(host.WaitIdle(std::chrono::milliseconds(50)));
    EXPECT_TRUE(slot.IsPresent());

    ASSERT_TRUE(slot.PowerOn());
    EXPECT_EQ(Send(slot, "00A4040007A0000000031010"), "610B");
    EXPECT_EQ(Send(slot, "80A8000002"), "6108");
    EXPECT_EQ(Send(slot, "80AE40000B0102030405060708090A0B").substr(0, 2), "61");
    EXPECT_TRUE(slot.IsPresent()) << "never taken out before the terminal lets go";
    slot.PowerOff();
    ASSERT_TRUE(host.WaitIdle(std::chrono::seconds(10)));
    EXPECT_EQ(host.Card().Where(), CardPlace::Reader);
    EXPECT_FALSE(slot.IsPresent());
    UploadView view = Upload(host.ReaderDevice(), true);
    EXPECT_EQ(view.lines,
              (std::vector<std::string>{"00A4040007A0000000031010", "80A8000002", "80AE40000B0102030405060708090A0B"}));
    std::lock_guard lock(m);
    EXPECT_EQ(notes, (std::vector<std::string>{"the card waits in the terminal's slot for the terminal software",
                                               "transaction done at the terminal's slot"}));
}

// An online transaction: the first Generate AC asks for an ARQC, the second for a TC.
Script ScriptGoingOnline() {
    return MakeScript({
        {"00A4040007A0000000031010", Tlv("6F", Tlv("84", "A0000000031010")) + "9000"},
        {"80A8000002", Tlv("80", "1C0008010100") + "9000"},
        {"80AE80000B", Tlv("80",
                           "80"
                           "0000"
                           "0000000000000000"
                           "06010A03A00000") +
                           "9000"},
        {"80AE40000B", Tlv("80",
                           "40"
                           "0000"
                           "0000000000000000"
                           "06010A03A00000") +
                           "9000"},
    });
}

TEST(VirtualCardHost, LetGoBetweenTheGenerateAcsOfAnOnlineTransactionTheCardStaysInTheSlot) {
    Script script = ScriptGoingOnline();
    Tavro::FastSleeper sleeper;
    OperatorPolicy policy;
    policy.terminal = TerminalChoice::External;
    VirtualCardHost host("", policy, sleeper);
    auto& slot = host.SlotDevice();
    Download d = DownloadOf(script.expected);
    ASSERT_EQ(ToolSession(host.ReaderDevice(), [&] { return RunDownload(host.ReaderDevice(), d); }), "");
    ASSERT_TRUE(Eventually([&] { return slot.IsPresent(); }));

    // Powered off while the terminal is online, after the ARQC: broken off.
    ASSERT_TRUE(slot.PowerOn());
    Send(slot, "00A4040007A0000000031010");
    Send(slot, "80A8000002");
    ASSERT_EQ(Send(slot, "80AE80000B0102030405060708090A0B"), "6114");
    EXPECT_EQ(Send(slot, "00C0000014").substr(0, 6), "801280");
    slot.PowerOff();
    EXPECT_FALSE(host.WaitIdle(std::chrono::milliseconds(50)));
    EXPECT_TRUE(slot.IsPresent());

    // The whole transaction, and a disconnect with SCARD_RESET_CARD: vpcd
    // resets the card, and no power off follows while pcscd's next client may use it.
    ASSERT_TRUE(slot.PowerOn());
    Send(slot, "00A4040007A0000000031010");
    Send(slot, "80A8000002");
    Send(slot, "80AE80000B0102030405060708090A0B");
    Send(slot, "00C0000014");
    EXPECT_EQ(Send(slot, "80AE40000B0102030405060708090A0B"), "6114");
    EXPECT_TRUE(slot.IsPresent());
    slot.PowerOn();
    ASSERT_TRUE(host.WaitIdle(std::chrono::seconds(10)));
    EXPECT_EQ(host.Card().Where(), CardPlace::Reader);
    UploadView view = Upload(host.ReaderDevice(), true);
    EXPECT_EQ(view.lines,
              (std::vector<std::string>{"00A4040007A0000000031010", "80A8000002", "80AE80000B0102030405060708090A0B",
                                        "80AE40000B0102030405060708090A0B"}));
}

TEST(VirtualCardHost, MovedByHandTheCardStaysWhereItIsPutAndKeepsItsRecord) {
    Tavro::FastSleeper sleeper;
    OperatorPolicy policy;
    policy.enabled = false;
    VirtualCardHost host("", policy, sleeper);
    Download d = DownloadOf(ScriptWithGenerateAc().expected);
    ASSERT_EQ(RunDownload(host.ReaderDevice(), d), "");

    EXPECT_EQ(host.MoveByHand(CardPlace::Terminal), "the card is in the terminal's slot");
    EXPECT_EQ(host.MoveByHand(CardPlace::Terminal), "the card is in the terminal's slot already");
    auto& slot = host.SlotDevice();
    ASSERT_TRUE(slot.PowerOn());
    Send(slot, "00A4040007A0000000031010");
    Send(slot, "80AE40000B0102030405060708090A0B");
    slot.PowerOff();
    // A client's reset as it goes, with no command after it.
    ASSERT_TRUE(slot.PowerOn());
    EXPECT_TRUE(slot.IsPresent()) << "only the operator's transaction ends by itself";
    const Bytes record = host.Card().State().commandRecord;
    EXPECT_FALSE(record.empty());

    EXPECT_EQ(host.MoveByHand(CardPlace::Reader), "the card is in the tool's reader");
    EXPECT_FALSE(slot.IsPresent());
    EXPECT_EQ(host.Card().State().commandRecord, record);
    EXPECT_THROW(host.MoveByHand(CardPlace::Away), std::invalid_argument);
}

// The simulated terminal's exchanges look at the slot while they are under way.
class SlotWatchingSleeper : public Tavro::Sleeper {
public:
    std::function<void()> watch;
    void Sleep(std::chrono::milliseconds) override { watch(); }
    bool Sleep(std::chrono::milliseconds, std::stop_token stop) override {
        watch();
        return !stop.stop_requested();
    }
};

TEST(VirtualCardHost, TheSlotDoesNotShowTheCardWhileTheSimulatedTerminalHasIt) {
    SlotWatchingSleeper sleeper;
    int seen = 0, watched = 0;
    OperatorPolicy policy;
    policy.enabled = false;
    policy.scriptText = SmallScript().text;
    VirtualCardHost host("", policy, sleeper);
    sleeper.watch = [&] {
        ++watched;
        if (host.SlotDevice().IsPresent()) ++seen;
    };
    Download d = DownloadOf(SmallScript().expected);
    ASSERT_EQ(RunDownload(host.ReaderDevice(), d), "");
    host.Card().SetFaults({std::nullopt, 0, std::nullopt, std::chrono::milliseconds(1)});
    TransactionResult r = host.TransactNow();
    EXPECT_TRUE(r.completed) << r.error;
    EXPECT_GT(watched, 0);
    EXPECT_EQ(seen, 0);
    // Nor does a person pull it out of the simulated terminal.
    int refused = 0;
    sleeper.watch = [&] {
        try {
            host.MoveByHand(CardPlace::Reader);
        } catch (const std::runtime_error&) {
            ++refused;
        }
    };
    r = host.TransactNow();
    EXPECT_TRUE(r.completed) << r.error;
    EXPECT_EQ(refused, static_cast<int>(r.exchanges.size()));
}

}  // namespace
