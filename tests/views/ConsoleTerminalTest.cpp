// The console status window on a real pseudo-terminal (keys without Enter,
// the compact status line, the terminal's mode put back) and with no
// terminal at all (lines, nothing read).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "server/ConsoleStatusView.h"
#include "server/WindowFixture.h"
#include "server/frmStatusWindow.h"
#include "views/ViewServer.h"

namespace {

using TavroServer::ConsoleOutput;
using TavroServer::ConsoleStatusView;
using TavroServer::DialogResult;
using TavroServer::WorkerAction;

// A pseudo-terminal: the program's side (slave) is the view's input and
// output; the test reads the screen's bytes and types at the master.
class Pty {
public:
    explicit Pty(unsigned short columns = 200) {
        winsize size{};
        size.ws_col = columns;
        size.ws_row = 24;
        if (::openpty(&m_Master, &m_Slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
        m_Out = ::fdopen(::dup(m_Slave), "w");
        m_Reader = std::thread([this] { Drain(); });
    }
    ~Pty() {
        m_Done = true;
        m_Reader.join();
        std::fclose(m_Out);
        ::close(m_Slave);
        ::close(m_Master);
    }
    int Slave() const { return m_Slave; }
    std::FILE* Out() const { return m_Out; }
    void Type(const std::string& keys) {
        ASSERT_EQ(::write(m_Master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    std::string Screen() {
        std::lock_guard lock(m_Lock);
        return m_Screen;
    }
    // Waits (bounded) until the screen shows text.
    bool WaitFor(const std::string& text) {
        for (int i = 0; i < 2000; ++i) {
            if (Screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

private:
    void Drain() {
        for (;;) {
            pollfd fd{m_Master, POLLIN, 0};
            const int ready = ::poll(&fd, 1, 5);
            if (ready > 0 && (fd.revents & POLLIN)) {
                char buffer[512];
                const ssize_t n = ::read(m_Master, buffer, sizeof buffer);
                if (n > 0) {
                    std::lock_guard lock(m_Lock);
                    m_Screen.append(buffer, static_cast<std::size_t>(n));
                    continue;
                }
            }
            if (m_Done) return;
        }
    }
    int m_Master = -1, m_Slave = -1;
    std::FILE* m_Out = nullptr;
    std::mutex m_Lock;
    std::string m_Screen;
    std::atomic<bool> m_Done{false};
    std::thread m_Reader;
};

tcflag_t LocalModes(int fd) {
    termios mode{};
    ::tcgetattr(fd, &mode);
    return mode.c_lflag;
}

// What the terminal shows last: the text after the last "clear the line".
std::string LastStatusLine(const std::string& screen) {
    const auto at = screen.rfind("\r\033[K");
    if (at == std::string::npos) return {};
    std::string line = screen.substr(at + 4);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

TEST(ConsoleStatusViewTerminal, KeysNeedNoEnterAndTheTerminalModeComesBack) {
    auto card = TavroTest::FixedCard();
    TavroTest::ServerWithWindow s(card);
    ASSERT_TRUE(s.server->CheckForCardPresence());  // the worker waits for its removal
    Pty pty;
    const tcflag_t before = LocalModes(pty.Slave());
    ASSERT_TRUE(before & ICANON);
    ASSERT_TRUE(before & ECHO);
    TavroServer::frmStatusWindow window(
        *s.server, std::make_unique<ConsoleStatusView>(ConsoleStatusView::Options{pty.Out(), pty.Slave(), false}));
    window.DoAction(WorkerAction::WaitForCardRelease);
    std::thread operatorAtTheKeyboard([&] {
        if (!pty.WaitFor("Keys: s (or Ctrl-C)")) {
            // No keys are read: taking the card away ends the wait instead of the test run.
            card->SetPresent(false);
            return;
        }
        EXPECT_FALSE(LocalModes(pty.Slave()) & ICANON) << "keys are read as typed while the window is shown";
        pty.Type("f");
        pty.Type("s");
    });
    EXPECT_EQ(window.ShowDialog(), DialogResult::Cancel);
    operatorAtTheKeyboard.join();
    EXPECT_TRUE(window.ForceUploadIfCardPresent);
    EXPECT_EQ(window.ActionStatus, TavroServer::ActionState::UserCancel);
    EXPECT_EQ(LocalModes(pty.Slave()), before);
    EXPECT_TRUE(pty.WaitFor("Force: the log is uploaded from any card present\r\n"));
    EXPECT_EQ(pty.Screen().find("fs"), std::string::npos) << "keys are not echoed";
}

TEST(ConsoleStatusViewTerminal, CompactStatusLineFitsTheTerminal) {
    auto card = TavroTest::FixedCard();
    card->SetPresent(false);
    TavroTest::ServerWithWindow s(card);
    {
        Pty wide;
        TavroServer::frmStatusWindow window(
            *s.server, std::make_unique<ConsoleStatusView>(ConsoleStatusView::Options{wide.Out(), -1, false}));
        window.DoAction(WorkerAction::WaitForCardRelease);
        EXPECT_EQ(window.ShowDialog(), DialogResult::OK);
        ASSERT_TRUE(wide.WaitFor("Card Interface Controls\r\n"));
        EXPECT_EQ(
            LastStatusLine(wide.Screen()),
            "Result: OK | Action: Wait for card removal | [Downloading the Test Script] | Card Interface Controls");
        EXPECT_EQ(wide.Screen().find("Advice: Please remove card and perform transaction in device\n"),
                  std::string::npos)
            << "a terminal gets the status line, not a line for each change";
    }
    {
        // The usual terminal: the line is cut at its width, and the Result is kept.
        Pty usual(80);
        TavroServer::frmStatusWindow window(
            *s.server, std::make_unique<ConsoleStatusView>(ConsoleStatusView::Options{usual.Out(), -1, false}));
        window.DoAction(WorkerAction::WaitForCardRelease);
        EXPECT_EQ(window.ShowDialog(), DialogResult::OK);
        ASSERT_TRUE(usual.WaitFor("Wait for card removal"));
        ASSERT_TRUE(usual.WaitFor("\n"));
        const std::string last = LastStatusLine(usual.Screen());
        EXPECT_LE(last.size(), 79u) << last;
        EXPECT_EQ(last.rfind("Result: OK | Action: Wait for card removal", 0), 0u) << last;
    }
    Pty narrow(40);
    TavroServer::frmStatusWindow window(
        *s.server, std::make_unique<ConsoleStatusView>(ConsoleStatusView::Options{narrow.Out(), -1, false}));
    window.DoAction(WorkerAction::WaitForCardRelease);
    EXPECT_EQ(window.ShowDialog(), DialogResult::OK);
    ASSERT_TRUE(narrow.WaitFor("\n"));
    const std::string screen = narrow.Screen();
    for (std::size_t at = screen.find("\r\033[K"); at != std::string::npos; at = screen.find("\r\033[K", at + 1)) {
        const std::size_t end = screen.find_first_of("\r\n", at + 4);
        EXPECT_LE((end == std::string::npos ? screen.size() : end) - (at + 4), 39u);
    }
}

TEST(ConsoleStatusViewTerminal, MessageBoxClearsAndRedrawsTheStatusLine) {
    Pty pty;
    auto output = std::make_shared<ConsoleOutput>(pty.Out());
    ASSERT_TRUE(output->IsTerminal());
    TavroServer::ConsoleOutputMessageBox boxes(output);
    output->StatusLine("Waiting for card | Action: Wait for card");
    std::thread worker([&] {
        boxes.Show("Error on Upload   Status:6\r\nVetra card required", "KestrixTavro", Tavro::MessageButtons::OKCancel,
                   Tavro::MessageIcon::Error);
    });
    worker.join();
    output->KeepStatusLine();
    ASSERT_TRUE(pty.WaitFor("card\r\n"));
    // The terminal turns each line feed into CR LF.
    EXPECT_EQ(pty.Screen(),
              "\r\033[KWaiting for card | Action: Wait for card"
              "\r\033[K[error] KestrixTavro: Error on Upload   Status:6\r\n  Vetra card required [OK/Cancel]\r\n"
              "\r\033[KWaiting for card | Action: Wait for card\r\n");
}

// Input that is no operator's (a file, /dev/null, a closed descriptor) is
// never read: the "s" in the file does not stop the action, which ends by
// itself; each change is one line.
TEST(ConsoleStatusViewTerminal, WithoutATerminalNothingIsReadAndEachChangeIsALine) {
    char path[] = "/tmp/tavro-keys-XXXXXX";
    const int file = ::mkstemp(path);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, "s\ns\n", 4), 4);
    ::lseek(file, 0, SEEK_SET);
    const int devNull = ::open("/dev/null", O_RDONLY);
    const int closed = ::dup(devNull);
    ::close(closed);
    for (int input : {file, devNull, closed, -1}) {
        auto card = TavroTest::FixedCard();
        card->SetPresent(false);
        TavroTest::ServerWithWindow s(card);
        std::FILE* out = std::tmpfile();
        {
            TavroServer::frmStatusWindow window(
                *s.server, std::make_unique<ConsoleStatusView>(ConsoleStatusView::Options{out, input, false}));
            window.DoAction(WorkerAction::WaitForCardRelease);
            EXPECT_EQ(window.ShowDialog(), DialogResult::OK) << "input " << input;
            // A control byte quoted from a file reaches the log as '?'.
            window.View().SetBoxText(TavroServer::StatusBoxId::Result, "bad \033[2J text", true);
        }
        std::fflush(out);
        std::rewind(out);
        std::string text;
        char buffer[512];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
        std::fclose(out);
        EXPECT_EQ(text,
                  "Action: Wait for card removal\n"
                  "Advice: Please remove card and perform transaction in device\n"
                  "Result: OK\n"
                  "Result: !! bad ?[2J text\n")
            << "input " << input;
    }
    char rest[8];
    EXPECT_EQ(::read(file, rest, sizeof rest), 4) << "the file's keys are still there, unread";
    ::close(file);
    ::close(devNull);
    ::unlink(path);
}

}  // namespace

namespace {

// The whole download through the server on a terminal: the status line kept
// when the window closes, then the server's message box below it.
TEST(ConsoleStatusViewTerminal, ServerDownloadOnATerminalWithItsMessageBox) {
    Pty pty;
    auto settings = std::make_shared<Tavro::MemorySettings>();
    auto server = TavroTest::ServerWithViews(
        [&](TavroServer::ServerServices& services) {
            TavroServer::UseConsoleStatusWindow(services, ConsoleStatusView::Options{pty.Out(), -1, false});
        },
        settings);
    const int32_t status = server->DownloadScript(TavroTest::SampleScript());
    ASSERT_NE(status, 0) << "the fixed-answer card takes no download";
    const std::string box = "[error] Error on Download   Status:" + std::to_string(status) + "\r\n  ";
    ASSERT_TRUE(pty.WaitFor(box));
    const std::string screen = pty.Screen();
    const std::string kept = screen.substr(0, screen.find(box));
    EXPECT_NE(LastStatusLine(kept).find("Downloading script: sample1-pse-dda-online"), std::string::npos) << kept;
    EXPECT_NE(LastStatusLine(kept).find("Result: !! "), std::string::npos) << kept;
}

}  // namespace
