#pragma once
// The status window on a console, for terminals, SSH sessions and CI logs.
//
// Output: on a terminal, one compact status line redrawn in place (title,
// status sign, blinking signs, the three boxes); elsewhere, one readable line
// for each change of the title, a box or a sign.
//
// Keys: on a terminal, "s" is Stop and "f" is a Ctrl-click on Force, read as
// they are typed (no Enter). From a pipe, the same as lines ("s" then a line
// feed), for scripts. Any other input (a file, a socket, /dev/null, a closed
// descriptor) is never read: it is not an operator. Ctrl-C (SIGINT) while the
// window is shown is Stop; the process's own handling and the terminal's
// mode come back when it closes. Replay is never enabled, as in the window.
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/MessageBox.h"
#include "server/QueuedStatusView.h"

namespace TavroServer {

struct ServerServices;

// Where the console views and message boxes write, shared so that a message
// box from a worker never cuts into the status line: the line is cleared, the
// box printed, the line drawn again. Any thread.
class ConsoleOutput {
public:
    explicit ConsoleOutput(std::FILE* out = stderr);
    bool IsTerminal() const { return m_Terminal; }
    // A line that stays.
    void Line(const std::string& text);
    // The status line of a terminal, in place of the last one.
    void StatusLine(const std::string& text);
    // The status line stays as it is and the next output starts below it.
    void KeepStatusLine();

private:
    void ClearStatusLocked();
    void DrawStatusLocked();
    std::size_t Columns() const;

    std::mutex m_Lock;
    std::FILE* m_Out;
    bool m_Terminal;
    std::string m_Status;
    bool m_StatusShown = false;
};

// Message boxes printed: icon, caption, text (further lines indented), and
// the buttons when there is more than OK.
class ConsoleOutputMessageBox : public Tavro::MessageBoxPort {
public:
    explicit ConsoleOutputMessageBox(std::shared_ptr<ConsoleOutput> output) : m_Output(std::move(output)) {}
    using Tavro::MessageBoxPort::Show;
    void Show(const Tavro::MessageBoxShown& box) override;

private:
    std::shared_ptr<ConsoleOutput> m_Output;
};

class ConsoleStatusView : public QueuedStatusView {
public:
    struct Options {
        std::FILE* out = stderr;
        int inputFd = 0;              // the operator's keys: standard input
        bool stopOnInterrupt = true;  // Ctrl-C (SIGINT) while the window is shown is Stop
        // Shared with the message boxes; made for out when not given.
        std::shared_ptr<ConsoleOutput> output = nullptr;
    };

    ConsoleStatusView();
    explicit ConsoleStatusView(Options options);
    ~ConsoleStatusView() override;
    ConsoleStatusView(const ConsoleStatusView&) = delete;
    ConsoleStatusView& operator=(const ConsoleStatusView&) = delete;

    DialogResult ShowModal(StatusWindowEvents& events) override;

    void SetTitle(const std::string& title) override;
    void SetBoxText(StatusBoxId box, const std::string& text, bool bold) override;
    void SetStatusSign(Rgb background, const std::string& text) override;
    void SetSignVisible(Sign sign, bool visible) override;

    const std::shared_ptr<ConsoleOutput>& Output() const { return m_Output; }

private:
    enum class KeyInput { None, Keys, Lines };

    KeyInput DetectInput() const;
    void ShowHelp(KeyInput input);
    void ReadKeys(StatusWindowEvents* events, unsigned runNumber, KeyInput input);
    void OnKey(const std::string& key, StatusWindowEvents* events, unsigned runNumber);
    void Line(const std::string& text);
    void RedrawStatus();
    bool RawKeysOn();
    void RawKeysOff();

    Options m_Options;
    std::shared_ptr<ConsoleOutput> m_Output;
    int m_Wake[2] = {-1, -1};  // wakes the key reader: 'i' = interrupt, 'q' = done
    unsigned m_RunNumber = 0;
    bool m_HelpShown = false;
    std::map<Sign, bool> m_SignAnnounced;
    struct TerminalMode;  // the terminal's mode before raw keys, to put back
    std::unique_ptr<TerminalMode> m_SavedTerminal;
};

// A server's status windows and message boxes on the console: both write
// through one ConsoleOutput (made for options.out when options has none).
void UseConsoleStatusWindow(ServerServices& services, ConsoleStatusView::Options options = {});

}  // namespace TavroServer
