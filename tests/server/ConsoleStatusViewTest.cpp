// The status window on a terminal: its lines, and Stop and Force as keys or Ctrl-C.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "server/ConsoleStatusView.h"
#include "server/WindowFixture.h"
#include "server/frmStatusWindow.h"

namespace {

using TavroServer::ConsoleStatusView;
using TavroServer::DialogResult;
using TavroServer::StatusBoxId;

// The operator's keyboard as a pipe, the terminal as a temporary file.
struct Terminal {
    Terminal() {
        if (::pipe(keys) != 0) throw std::runtime_error("pipe");
        out = std::tmpfile();
    }
    ~Terminal() {
        for (int fd : keys)
            if (fd >= 0) ::close(fd);
        std::fclose(out);
    }
    void Type(const std::string& text) {
        ASSERT_EQ(::write(keys[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    std::string Output() {
        std::fflush(out);
        std::rewind(out);
        std::string text;
        char buffer[512];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
        return text;
    }
    ConsoleStatusView::Options Options(bool interrupt = false) const { return {out, keys[0], interrupt}; }

    int keys[2] = {-1, -1};
    std::FILE* out = nullptr;
};

TEST(ConsoleStatusView, StopKeyCancelsTheDownloadAndTheWindowIsPrinted) {
    auto card = TavroTest::FixedCard();
    card->SetPresent(false);
    TavroTest::ServerWithWindow s(card);
    Terminal terminal;
    TavroServer::KestrixTavroServer* server = s.server.get();
    // The fixture's factory makes recording views; this window is a console one.
    TavroServer::frmStatusWindow window(*server, std::make_unique<ConsoleStatusView>(terminal.Options()));
    window.m_ScriptName = "/no/such/script.txt";
    terminal.Type("x\ns\n");
    window.DoAction(TavroServer::WorkerAction::DownloadScriptToCard);
    EXPECT_EQ(window.ShowDialog(), DialogResult::Cancel);
    EXPECT_EQ(window.ActionStatus, TavroServer::ActionState::UserCancel);

    const std::string out = terminal.Output();
    EXPECT_EQ(out.rfind("Keys: ", 0), 0u) << out;
    EXPECT_NE(out.find("Action: Download Script\n"), std::string::npos) << out;
    EXPECT_NE(out.find("== Waiting for card\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Advice: Place card in or on reader\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Status: Downloading the Test Script"), std::string::npos) << out;
    // An unknown key gets the list of keys again.
    EXPECT_NE(out.find("Keys: s = STOP, f = force the log upload\n"), std::string::npos) << out;
}

// A pipe whose line runs on without an end is no key: it is dropped as it
// comes, answered with the keys when it ends, and the next line is a key again.
TEST(ConsoleStatusView, AnOverlongKeyLineIsNoKey) {
    auto card = TavroTest::FixedCard();
    card->SetPresent(false);
    TavroTest::ServerWithWindow s(card);
    Terminal terminal;
    TavroServer::frmStatusWindow window(*s.server, std::make_unique<ConsoleStatusView>(terminal.Options()));
    window.m_ScriptName = "/no/such/script.txt";
    // Ends in a key word that a kept tail would wrongly read as Stop.
    terminal.Type(std::string(5000, ' ') + "s\nf\ns\n");
    window.DoAction(TavroServer::WorkerAction::DownloadScriptToCard);
    EXPECT_EQ(window.ShowDialog(), DialogResult::Cancel);
    EXPECT_TRUE(window.ForceUploadIfCardPresent);
    EXPECT_NE(terminal.Output().find("Keys: s = STOP, f = force the log upload\n"), std::string::npos);
}

TEST(ConsoleStatusView, ForceKeyIsACtrlClick) {
    auto card = TavroTest::FixedCard();
    TavroTest::ServerWithWindow s(card);
    ASSERT_TRUE(s.server->CheckForCardPresence());
    Terminal terminal;
    TavroServer::frmStatusWindow window(*s.server, std::make_unique<ConsoleStatusView>(terminal.Options()));
    terminal.Type("f\ns\n");
    window.DoAction(TavroServer::WorkerAction::WaitForCardRelease);
    EXPECT_EQ(window.ShowDialog(), DialogResult::Cancel);
    EXPECT_TRUE(window.ForceUploadIfCardPresent);
}

// Presses Ctrl-C once the window asks for the card to be taken.
class InterruptedView : public ConsoleStatusView {
public:
    using ConsoleStatusView::ConsoleStatusView;
    void SetBoxText(StatusBoxId box, const std::string& text, bool bold) override {
        ConsoleStatusView::SetBoxText(box, text, bold);
        if (box == StatusBoxId::Advice && text == "Please remove card and perform transaction in device")
            ::raise(SIGINT);
    }
};

// A step of the window that throws while it is shown.
class FailingView : public ConsoleStatusView {
public:
    using ConsoleStatusView::ConsoleStatusView;
    void SetBoxText(StatusBoxId box, const std::string& text, bool bold) override {
        ConsoleStatusView::SetBoxText(box, text, bold);
        if (box == StatusBoxId::Advice && text == "Please remove card and perform transaction in device")
            throw std::runtime_error("the view failed");
    }
};

TEST(ConsoleStatusView, AStepThatThrowsLeavesTheShowingWithItsError) {
    auto card = TavroTest::FixedCard();
    TavroTest::ServerWithWindow s(card);
    ASSERT_TRUE(s.server->CheckForCardPresence());
    Terminal terminal;
    TavroServer::frmStatusWindow window(*s.server, std::make_unique<FailingView>(terminal.Options(true)));
    window.DoAction(TavroServer::WorkerAction::WaitForCardRelease);
    EXPECT_THROW(window.ShowDialog(), std::runtime_error);
    // Ctrl-C is the default again once the showing has ended.
    struct sigaction now {};
    ::sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST(ConsoleStatusView, CtrlCIsStopWhileTheWindowIsShown) {
    auto card = TavroTest::FixedCard();
    TavroTest::ServerWithWindow s(card);
    ASSERT_TRUE(s.server->CheckForCardPresence());
    Terminal terminal;
    TavroServer::frmStatusWindow window(*s.server, std::make_unique<InterruptedView>(terminal.Options(true)));
    window.DoAction(TavroServer::WorkerAction::WaitForCardRelease);
    EXPECT_EQ(window.ShowDialog(), DialogResult::Cancel);
    EXPECT_EQ(window.ActionStatus, TavroServer::ActionState::UserCancel);
    // Outside the window Ctrl-C is the process's own again.
    struct sigaction now {};
    ::sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
