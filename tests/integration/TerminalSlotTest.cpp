// The card's terminal side over PC/SC, as a user drives it: a private pcscd
// whose vpcd driver has two readers, tavro vcard serving the card to both,
// tavro download and upload on the tool's reader, and terminal software on
// the terminal's slot: tavro terminal, or a client that misbehaves.
#include <winscard.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "support/PrivatePcscd.h"
#include "support/SampleScripts.h"
#include "support/TavroUser.h"

using TavroTest::PrivatePcscd;
using TavroTest::TavroRun;
using TavroTest::TavroUser;

namespace {

const std::string kToolReader = PrivatePcscd::ReaderName(0);
const std::string kTerminalSlot = PrivatePcscd::ReaderName(1);
const std::vector<std::string> kThroughPcsc = {"TAVRO_READER_BACKEND=pcsc"};

std::string Describe(const TavroRun& r) { return "exit " + std::to_string(r.status) + "\n" + r.out + r.err; }

// The sample in the user's working folder, named as the user gives it: the
// card keeps that name and the log shows it.
void CopySample(const TavroUser& user, const std::string& name) {
    std::filesystem::copy_file(TavroTest::SampleScriptsFolder() + name, user.work + "/" + name);
}

// The whole cycle on the embedded virtual reader, for a card of the same make.
std::string LogOnTheVirtualReader(const std::string& sample, const std::string& protocol) {
    TavroUser user;
    CopySample(user, sample);
    EXPECT_EQ(user.Run({"card", "reset", "--protocol", protocol}).status, 0);
    const TavroRun cycle = user.Run({"cycle", "--out", "cycle.log", sample});
    EXPECT_EQ(cycle.status, 0) << Describe(cycle);
    return TavroUser::ReadWhole(user.work + "/cycle.log");
}

class TerminalSlot : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_THROW(pcscd = std::make_unique<PrivatePcscd>()); }
    void TearDown() override {
        if (user.vcard > 0) {
            EXPECT_TRUE(user.TerminateVcard(std::chrono::seconds(30))) << user.VcardErrors();
        }
    }
    // vcard with an operator who leaves the card in the terminal's slot.
    void StartVcard(const std::string& protocol) {
        ASSERT_EQ(user.Run({"card", "reset", "--protocol", protocol}).status, 0);
        user.StartVcard(
            {"--port", std::to_string(pcscd->VpcdPort()), "--terminal", "external", "--pick-up", "50", "--away", "50"});
        ASSERT_TRUE(pcscd->WaitForCard(kToolReader, true)) << pcscd->Log() << user.VcardErrors();
    }
    void Download(const std::string& sample) {
        const TavroRun download = user.Run({"download", "--reader", kToolReader, sample}, kThroughPcsc);
        ASSERT_EQ(download.status, 0) << Describe(download);
    }
    // The operator takes the card from the tool's reader to the terminal's slot.
    void AwaitTheCardInTheSlot() {
        ASSERT_TRUE(pcscd->WaitForCard(kToolReader, false)) << user.VcardErrors();
        ASSERT_TRUE(pcscd->WaitForCard(kTerminalSlot, true)) << user.VcardErrors();
    }
    std::string Upload() {
        const TavroRun upload = user.Run({"upload", "--reader", kToolReader, "--out", "upload.log"}, kThroughPcsc);
        EXPECT_EQ(upload.status, 0) << Describe(upload) << user.VcardErrors();
        return TavroUser::ReadWhole(user.work + "/upload.log");
    }

    std::unique_ptr<PrivatePcscd> pcscd;
    TavroUser user;
};

class TerminalSlotSample : public TerminalSlot,
                           public ::testing::WithParamInterface<std::tuple<std::string, std::string>> {};

TEST_P(TerminalSlotSample, TavroTerminalOnTheSlotGivesTheLogOfTheWholeCycleOnTheVirtualReader) {
    const auto& [sample, protocol] = GetParam();
    CopySample(user, sample);
    StartVcard(protocol);
    Download(sample);
    // At once: like a terminal, tavro terminal waits for the card to be presented.
    const TavroRun terminal = user.Run({"terminal", "--reader", kTerminalSlot, "--script", sample}, kThroughPcsc);
    ASSERT_EQ(terminal.status, 0) << Describe(terminal);
    EXPECT_NE(terminal.out.find("Transaction done"), std::string::npos) << terminal.out;
    // The terminal let go of the card after its last GENERATE AC: it comes back.
    ASSERT_TRUE(pcscd->WaitForCard(kTerminalSlot, false)) << user.VcardErrors();
    ASSERT_TRUE(pcscd->WaitForCard(kToolReader, true)) << user.VcardErrors();
    const std::string log = Upload();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log, LogOnTheVirtualReader(sample, protocol));
}

std::vector<std::tuple<std::string, std::string>> SamplesAndProtocols() {
    std::vector<std::tuple<std::string, std::string>> cases;
    for (const auto& sample : TavroTest::TransactionSampleScripts())
        for (const char* protocol : {"T0", "T1"}) cases.emplace_back(sample, protocol);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Samples, TerminalSlotSample, ::testing::ValuesIn(SamplesAndProtocols()), [](const auto& p) {
    std::string name = std::get<0>(p.param).substr(0, std::get<0>(p.param).find('.')) + "_" + std::get<1>(p.param);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

// A terminal program's connection to a reader, made in a child process,
// which exits 10 when it cannot be had.
struct ClientConnection {
    SCARDCONTEXT context = 0;
    SCARDHANDLE card = 0;
    const SCARD_IO_REQUEST* pci = nullptr;

    // The answer, status word last; empty when the exchange failed or gave
    // less than a status word.
    std::vector<uint8_t> Transmit(const std::vector<uint8_t>& command) const {
        unsigned char buffer[MAX_BUFFER_SIZE_EXTENDED];
        DWORD length = sizeof buffer;
        if (SCardTransmit(card, pci, command.data(), command.size(), nullptr, buffer, &length) != SCARD_S_SUCCESS ||
            length < 2)
            return {};
        return {buffer, buffer + length};
    }
};

ClientConnection ConnectOrExit(const std::string& reader) {
    ClientConnection c;
    DWORD protocol = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &c.context) != SCARD_S_SUCCESS ||
        SCardConnect(c.context, reader.c_str(), SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &c.card,
                     &protocol) != SCARD_S_SUCCESS)
        _exit(10);
    c.pci = protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
    return c;
}

// A terminal program with faults: commands no card can take, the card
// powered down in the middle of the transaction, and an end without a
// disconnect (run in a child process that exits, as a crashed program does).
void MisbehaveOnTheSlot(const std::string& reader) {
    const ClientConnection client = ConnectOrExit(reader);
    auto transmit = [&client](const std::vector<uint8_t>& command) { return !client.Transmit(command).empty(); };
    // The transaction's first steps, as the sample has them.
    const bool began = transmit({0x00, 0xA4, 0x04, 0x00, 0x07, 0xA0, 0x00, 0x00, 0x00, 0x03, 0x10, 0x10}) &&
                       transmit({0x80, 0xA8, 0x00, 0x00, 0x02, 0x83, 0x00});
    if (!began) _exit(11);
    // Malformed: one byte (00 among them, which reads as power off), a
    // header cut short, an Lc that promises more than comes, a long command;
    // none a GENERATE AC, after which a power off would end the transaction.
    for (const std::vector<uint8_t>& odd :
         {std::vector<uint8_t>{0xD0}, std::vector<uint8_t>{0x00}, std::vector<uint8_t>{0x80, 0xAE},
          std::vector<uint8_t>{0x00, 0xB2, 0x01}, std::vector<uint8_t>{0x00, 0xB2, 0x01, 0x0C, 0x1D, 0x01},
          std::vector<uint8_t>(300, 0xFF)})
        if (!transmit(odd)) _exit(12);
    // Powered down in the middle of the transaction, and gone without a word.
    DWORD active = 0;
    SCardReconnect(client.card, SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, SCARD_UNPOWER_CARD, &active);
    _exit(0);
}

TEST_F(TerminalSlot, AMisbehavingClientNeverWedgesTheBridgeNorLosesWhatWasRecorded) {
    const std::string sample = "sample2-t0-enciphered-pin.txt";
    CopySample(user, sample);
    StartVcard("T1");
    Download(sample);
    AwaitTheCardInTheSlot();
    const pid_t client = fork();
    ASSERT_GE(client, 0);
    if (client == 0) MisbehaveOnTheSlot(kTerminalSlot);
    int status = 0;
    ASSERT_EQ(waitpid(client, &status, 0), client);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_EQ(WEXITSTATUS(status), 0) << "10: no connection, 11: no answer to the first steps, 12: to a malformed one";

    // The slot still serves: another program finds the card and its answer to reset.
    const TavroRun atr = user.Run({"atr", "--reader", kTerminalSlot}, kThroughPcsc);
    EXPECT_EQ(atr.status, 0) << Describe(atr);
    // The transaction was broken off before any GENERATE AC: the card waits
    // in the slot until the user takes it back.
    const TavroRun back = user.Run({"card", "return"});
    ASSERT_EQ(back.status, 0) << Describe(back);
    EXPECT_EQ(back.out, "the card is in the tool's reader\n");
    ASSERT_TRUE(pcscd->WaitForCard(kToolReader, true)) << user.VcardErrors();
    const std::string log = Upload();
    EXPECT_NE(log.find("T - 00 A4 04 00 07 A0 00 00 00 03 10 10"), std::string::npos) << log;
    EXPECT_NE(log.find("T - 80 A8 00 00 02 83 00"), std::string::npos) << log;
}

// The terminal commands of a sample, as terminal software of the user's own
// sends them: the script's own follow-ups (GET RESPONSE, a command again with
// the Le a 6Cxx gave) left out, for the program makes its own.
std::vector<std::vector<uint8_t>> OwnTerminalCommands(const std::string& sample) {
    std::ifstream in(TavroTest::SampleScriptsFolder() + sample);
    const std::string marker = "* > EXPECT TERMINAL COMMAND DATA > ";
    std::vector<std::vector<uint8_t>> commands;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(marker, 0) != 0) continue;
        std::vector<uint8_t> c;
        for (std::size_t i = marker.size(); i + 1 < line.size(); i += 2)
            c.push_back(static_cast<uint8_t>(std::stoul(line.substr(i, 2), nullptr, 16)));
        const bool followUp = (c[0] == 0x00 && c[1] == 0xC0) ||
                              (!commands.empty() && std::equal(c.begin(), c.begin() + 4, commands.back().begin()));
        if (!followUp) commands.push_back(c);
    }
    return commands;
}

// Terminal software of the user's own on the PC/SC API: sends the commands
// (up to and with the first GENERATE AC when untilFirstGenerateAc), fetches
// what a 61xx or 6Cxx leaves to come, and disconnects with disposition.
// Exits 0, or 10 without a connection, 11 when an answer did not come.
[[noreturn]] void OwnTerminal(const std::string& reader, const std::vector<std::vector<uint8_t>>& commands,
                              bool untilFirstGenerateAc, DWORD disposition) {
    const ClientConnection client = ConnectOrExit(reader);
    auto transmit = [&client](const std::vector<uint8_t>& command) {
        const std::vector<uint8_t> answer = client.Transmit(command);
        if (answer.empty()) _exit(11);
        return std::make_pair(answer[answer.size() - 2], answer[answer.size() - 1]);
    };
    for (std::vector<uint8_t> command : commands) {
        auto [sw1, sw2] = transmit(command);
        if (sw1 == 0x6C) {
            command.back() = sw2;
            std::tie(sw1, sw2) = transmit(command);
        }
        while (sw1 == 0x61) std::tie(sw1, sw2) = transmit({0x00, 0xC0, 0x00, 0x00, sw2});
        if (untilFirstGenerateAc && command[0] == 0x80 && command[1] == 0xAE) break;
    }
    SCardDisconnect(client.card, disposition);
    SCardReleaseContext(client.context);
    _exit(0);
}

void RunOwnTerminal(const std::string& reader, const std::vector<std::vector<uint8_t>>& commands,
                    bool untilFirstGenerateAc, DWORD disposition) {
    const pid_t client = fork();
    ASSERT_GE(client, 0);
    if (client == 0) OwnTerminal(reader, commands, untilFirstGenerateAc, disposition);
    int status = 0;
    ASSERT_EQ(waitpid(client, &status, 0), client);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_EQ(WEXITSTATUS(status), 0) << "10: no connection, 11: an answer did not come";
}

class OwnTerminalSoftware : public TerminalSlot, public ::testing::WithParamInterface<std::string> {};

// A terminal program that leaves with a reset (SCARD_RESET_CARD) gives the
// card back as one that powers it down does, and what it sent is the log.
TEST_P(OwnTerminalSoftware, ThatResetsTheCardAsItGoesGivesTheLogOfTheWholeCycle) {
    const std::string sample = "sample2-t0-enciphered-pin.txt";
    const std::string protocol = GetParam();
    CopySample(user, sample);
    StartVcard(protocol);
    Download(sample);
    AwaitTheCardInTheSlot();
    RunOwnTerminal(kTerminalSlot, OwnTerminalCommands(sample), false, SCARD_RESET_CARD);
    ASSERT_TRUE(pcscd->WaitForCard(kToolReader, true)) << user.VcardErrors();
    EXPECT_EQ(Upload(), LogOnTheVirtualReader(sample, protocol));
}

INSTANTIATE_TEST_SUITE_P(Protocols, OwnTerminalSoftware, ::testing::Values("T0", "T1"));

// After the ARQC the terminal goes online and asks for a second GENERATE AC:
// a program that powers the card down in between broke the transaction off.
TEST_F(TerminalSlot, PoweredDownBetweenTheGenerateAcsOfAnOnlineTransactionTheCardWaitsInTheSlot) {
    const std::string sample = "sample1-pse-dda-online.txt";
    CopySample(user, sample);
    StartVcard("T0");
    Download(sample);
    AwaitTheCardInTheSlot();
    RunOwnTerminal(kTerminalSlot, OwnTerminalCommands(sample), true, SCARD_UNPOWER_CARD);
    // The power down came before this program's power up, on the same link.
    const TavroRun atr = user.Run({"atr", "--reader", kTerminalSlot}, kThroughPcsc);
    EXPECT_EQ(atr.status, 0) << Describe(atr) << user.VcardErrors();
    const TavroRun back = user.Run({"card", "return"});
    EXPECT_EQ(back.out, "the card is in the tool's reader\n") << Describe(back);
    ASSERT_TRUE(pcscd->WaitForCard(kToolReader, true)) << user.VcardErrors();
    const std::string log = Upload();
    EXPECT_NE(log.find("1st Generate AC"), std::string::npos) << log;
    EXPECT_EQ(log.find("2nd Generate AC"), std::string::npos) << log;
}

TEST_F(TerminalSlot, TheCardIsMovedByHandAndCardCommandsSayWhenNoVcardRuns) {
    const TavroRun none = user.Run({"card", "move", "terminal"});
    EXPECT_EQ(none.status, 1) << Describe(none);
    EXPECT_NE(none.err.find("no tavro vcard serves the card of this data root"), std::string::npos) << none.err;

    StartVcard("T0");
    const TavroRun there = user.Run({"card", "move", "terminal"});
    ASSERT_EQ(there.status, 0) << Describe(there);
    EXPECT_EQ(there.out, "the card is in the terminal's slot\n");
    ASSERT_TRUE(pcscd->WaitForCard(kToolReader, false));
    ASSERT_TRUE(pcscd->WaitForCard(kTerminalSlot, true));
    EXPECT_EQ(user.Run({"atr", "--reader", kTerminalSlot}, kThroughPcsc).out, "3B600000\n");
    EXPECT_EQ(user.Run({"card", "move", "terminal"}).out, "the card is in the terminal's slot already\n");
    // tavro terminal takes a reader as the other commands do: by its number
    // too, and a start of a name that only it has (the card, reset, answers 6D 00).
    CopySample(user, "sample1-pse-dda-online.txt");
    const struct {
        const char* reader;
        int status;
        const char* says;
    } readers[] = {
        {"Virtual PCD 00 0", 1, "'Virtual PCD 00 0' names more than one PC/SC reader"},
        {"7", 1, "no PC/SC reader is named '7'"},
        {"1", 0, " exchanges in Virtual PCD 00 01."},
    };
    for (const auto& r : readers) {
        const TavroRun terminal =
            user.Run({"terminal", "--reader", r.reader, "--script", "sample1-pse-dda-online.txt"}, kThroughPcsc);
        EXPECT_EQ(terminal.status, r.status) << r.reader << ": " << Describe(terminal);
        EXPECT_NE((terminal.out + terminal.err).find(r.says), std::string::npos)
            << r.reader << ": " << Describe(terminal);
    }
    const TavroRun back = user.Run({"card", "move", "tool"});
    ASSERT_EQ(back.status, 0) << Describe(back);
    ASSERT_TRUE(pcscd->WaitForCard(kTerminalSlot, false));
    ASSERT_TRUE(pcscd->WaitForCard(kToolReader, true));
    EXPECT_EQ(user.Run({"version", "--reader", kToolReader}, kThroughPcsc).out, "07.05\n");
}

}  // namespace

namespace {

// A card that stops answering, through pcscd: tavro vcard delays every answer
// far beyond the run. The first Ctrl-C ends the download as a stopped one,
// though pcsc-lite itself breaks off no command; vcard then ends on SIGTERM
// in the middle of its delay (TearDown).
TEST_F(TerminalSlot, AFirstCtrlCEndsADownloadOnACardThatStopsAnsweringThroughPcscd) {
    CopySample(user, "sample1-pse-dda-online.txt");
    ASSERT_EQ(user.Run({"card", "reset"}).status, 0);
    user.StartVcard({"--port", std::to_string(pcscd->VpcdPort()), "--terminal", "external", "--delay", "600000"});
    ASSERT_TRUE(pcscd->WaitForCard(kToolReader, true)) << pcscd->Log() << user.VcardErrors();
    const std::string err = user.root + "/download.err";
    // The download in the background, one SIGINT once its script is read; a
    // watchdog ends a run that would hang (status 137), holding no output.
    const std::string command =
        "cd '" + user.work + "' && { KESTRIX50_HOME='" + user.home + "' XDG_CONFIG_HOME='" + user.config +
        "' TAVRO_READER_BACKEND=pcsc '" + std::string(TAVRO_BINARY) + "' download --reader '" + kToolReader +
        "' sample1-pse-dda-online.txt </dev/null >/dev/null 2>'" + err + "' & p=$!; " +
        "( trap 'kill $t; exit' TERM; sleep 20 & t=$!; wait $t; kill -9 $p ) </dev/null >/dev/null 2>&1 & w=$!; " +
        "until grep -q 'Script Initialised OK' '" + err + "'; do sleep 0.05; done; sleep 0.3; kill -INT $p; " +
        "wait $p; s=$?; kill $w; exit $s; }";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 255) << TavroUser::ReadWhole(err) << user.VcardErrors();
    EXPECT_NE(TavroUser::ReadWhole(err).find("stopped by the operator"), std::string::npos)
        << TavroUser::ReadWhole(err);
}

}  // namespace
