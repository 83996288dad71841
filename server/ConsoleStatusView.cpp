#include "server/ConsoleStatusView.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

#include "server/KestrixTavroServer.h"

namespace TavroServer {

namespace {

// Longer than any key word ("stop", "force") with room for blanks around it.
constexpr std::size_t kLongestKeyLine = 256;

// A signal handler can reach no object; it writes to the wake pipe of the
// console view being shown (one at a time: the window is modal), or nowhere.
std::atomic<int> g_InterruptWakeFd{-1};
// The terminal's mode before the showing, for a second Ctrl-C to give back.
termios g_InterruptTerminal{};
std::atomic<int> g_InterruptTerminalFd{-1};
std::atomic<int> g_Interrupts{0};

// The second Ctrl-C of a showing ends the process at once, whatever a card
// that stopped answering keeps the card action waiting for: the terminal is
// given back and the process dies of SIGINT, as a shell expects. Only
// async-signal-safe calls.
void EndAtOnce() {
    const int terminal = g_InterruptTerminalFd.load();
    if (terminal >= 0) ::tcsetattr(terminal, TCSANOW, &g_InterruptTerminal);
    static const char kSaid[] = "\ntavro: stopped at once (second Ctrl-C)\n";
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, kSaid, sizeof kSaid - 1);
    struct sigaction dflt {};
    dflt.sa_handler = SIG_DFL;
    sigemptyset(&dflt.sa_mask);
    ::sigaction(SIGINT, &dflt, nullptr);
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    ::sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
    ::kill(::getpid(), SIGINT);
    ::_exit(130);
}

// When the last Ctrl-C came, in milliseconds of the monotonic clock.
std::atomic<long long> g_LastInterrupt{0};

extern "C" void OnInterrupt(int) {
    // One press can arrive twice at once: sent to the process and to its
    // group, as timeout(1) and some supervisors do. A person's second press
    // comes later than 100 ms.
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ms = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    const long long last = g_LastInterrupt.exchange(ms);
    if (g_Interrupts.load() > 0 && ms - last < 100) return;
    if (g_Interrupts.fetch_add(1) >= 1) EndAtOnce();
    const int fd = g_InterruptWakeFd.load();
    if (fd >= 0) {
        const char byte = 'i';
        [[maybe_unused]] ssize_t written = ::write(fd, &byte, 1);
    }
}

// Not TextHelpers::Trim: a line break at either end of a box text is kept.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Texts quote script files and card answers: a control byte among them must
// not reach the terminal as a command of its own. Line feeds stay (or become
// spaces in the one-line status), carriage returns of CR LF go.
std::string Printable(const std::string& text, bool oneLine) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r') continue;
        if (c == '\n' || c == '\t') clean += oneLine || c == '\t' ? ' ' : '\n';
        else if (byte < 0x20 || byte == 0x7F) clean += '?';
        else clean += c;
    }
    return clean;
}

const char* BoxLabel(StatusBoxId box) {
    switch (box) {
        case StatusBoxId::Action: return "Action: ";
        case StatusBoxId::Result: return "Result: ";
        case StatusBoxId::Advice: return "Advice: ";
    }
    return "";
}

const char* SignText(Sign sign) {
    return sign == Sign::TerminalObservation ? "Terminal Observation Required" : "No Script. Press STOP when ready";
}

}  // namespace

// ---- Output shared by the views and the message boxes -----------------------------------

ConsoleOutput::ConsoleOutput(std::FILE* out) : m_Out(out), m_Terminal(out && ::isatty(::fileno(out)) == 1) {}

std::size_t ConsoleOutput::Columns() const {
    winsize size{};
    if (::ioctl(::fileno(m_Out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

void ConsoleOutput::ClearStatusLocked() {
    if (m_StatusShown) std::fputs("\r\033[K", m_Out);
    m_StatusShown = false;
}

void ConsoleOutput::DrawStatusLocked() {
    if (!m_Terminal || m_Status.empty()) return;
    // One column short of the width, so that the terminal never wraps the line.
    const std::size_t width = Columns() > 1 ? Columns() - 1 : 1;
    std::string shown = m_Status.size() > width ? m_Status.substr(0, width) : m_Status;
    std::fputs("\r\033[K", m_Out);
    std::fputs(shown.c_str(), m_Out);
    m_StatusShown = true;
}

void ConsoleOutput::Line(const std::string& text) {
    std::lock_guard lock(m_Lock);
    if (!m_Out) return;
    ClearStatusLocked();
    std::fprintf(m_Out, "%s\n", text.c_str());
    DrawStatusLocked();
    std::fflush(m_Out);
}

void ConsoleOutput::StatusLine(const std::string& text) {
    std::lock_guard lock(m_Lock);
    if (!m_Out || !m_Terminal) return;
    m_Status = text;
    DrawStatusLocked();
    std::fflush(m_Out);
}

void ConsoleOutput::KeepStatusLine() {
    std::lock_guard lock(m_Lock);
    if (!m_Out) return;
    if (m_StatusShown) std::fputc('\n', m_Out);
    m_StatusShown = false;
    m_Status.clear();
    std::fflush(m_Out);
}

void ConsoleOutputMessageBox::Show(const Tavro::MessageBoxShown& box) {
    std::string text = std::string("[") + Tavro::IconName(box.icon) + "] ";
    if (!box.caption.empty()) text += Printable(box.caption, true) + ": ";
    const std::string body = Printable(box.text, false);
    std::size_t start = 0;
    for (bool first = true;; first = false) {
        const std::size_t end = body.find('\n', start);
        if (!first) text += "\n  ";
        text += body.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (box.buttons == Tavro::MessageButtons::OKCancel) text += " [OK/Cancel]";
    else if (box.buttons == Tavro::MessageButtons::YesNo) text += " [Yes/No]";
    m_Output->Line(text);
}

// ---- The view ----------------------------------------------------------------------

struct ConsoleStatusView::TerminalMode {
    termios mode{};
};

ConsoleStatusView::ConsoleStatusView() : ConsoleStatusView(Options{}) {}

ConsoleStatusView::ConsoleStatusView(Options options)
    : m_Options(std::move(options)),
      m_Output(options.output ? options.output : std::make_shared<ConsoleOutput>(options.out)) {
    if (::pipe(m_Wake) != 0) throw std::system_error(errno, std::generic_category(), "console status window");
    for (int fd : m_Wake) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

ConsoleStatusView::~ConsoleStatusView() {
    RawKeysOff();
    for (int fd : m_Wake)
        if (fd >= 0) ::close(fd);
}

bool ConsoleStatusView::RawKeysOn() {
    auto saved = std::make_unique<TerminalMode>();
    if (::tcgetattr(m_Options.inputFd, &saved->mode) != 0) return false;
    termios raw = saved->mode;
    // Each key as it is typed, not echoed; Ctrl-C still raises SIGINT.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(m_Options.inputFd, TCSANOW, &raw) != 0) return false;
    m_SavedTerminal = std::move(saved);
    return true;
}

void ConsoleStatusView::RawKeysOff() {
    if (!m_SavedTerminal) return;
    ::tcsetattr(m_Options.inputFd, TCSANOW, &m_SavedTerminal->mode);
    m_SavedTerminal.reset();
}

// Only an operator's terminal or a pipe of key lines is read.
ConsoleStatusView::KeyInput ConsoleStatusView::DetectInput() const {
    if (m_Options.inputFd < 0) return KeyInput::None;
    // A job in the background would be stopped by its terminal for setting
    // the terminal's mode or reading it: it reads no keys.
    if (::isatty(m_Options.inputFd) == 1) {
        const pid_t foreground = ::tcgetpgrp(m_Options.inputFd);  // -1: not our controlling terminal
        return foreground == -1 || foreground == ::getpgrp() ? KeyInput::Keys : KeyInput::None;
    }
    struct stat info {};
    if (::fstat(m_Options.inputFd, &info) == 0 && S_ISFIFO(info.st_mode)) return KeyInput::Lines;
    return KeyInput::None;
}

void ConsoleStatusView::ShowHelp(KeyInput input) {
    if (m_HelpShown) return;
    m_HelpShown = true;
    switch (input) {
        case KeyInput::Keys:
            m_Output->Line("Keys: s (or Ctrl-C) = STOP all card interaction; f = force the log upload");
            break;
        case KeyInput::Lines:
            m_Output->Line(
                "Keys: s then Enter (or Ctrl-C) = STOP all card interaction; f then Enter = force the log upload");
            break;
        case KeyInput::None:
            if (m_Options.stopOnInterrupt) m_Output->Line("Keys: Ctrl-C = STOP all card interaction");
            break;
    }
}

DialogResult ConsoleStatusView::ShowModal(StatusWindowEvents& events) {
    const unsigned run = ++m_RunNumber;
    m_SignAnnounced.clear();
    // A Ctrl-C that came after the last showing had ended is not for this one.
    for (char byte = 0; ::read(m_Wake[0], &byte, 1) == 1;) {
    }

    KeyInput input = DetectInput();
    if (input == KeyInput::Keys && !RawKeysOn()) input = KeyInput::None;
    ShowHelp(input);
    RedrawStatus();

    struct sigaction previous {};
    if (m_Options.stopOnInterrupt) {
        g_Interrupts = 0;
        if (m_SavedTerminal) {
            g_InterruptTerminal = m_SavedTerminal->mode;
            g_InterruptTerminalFd = m_Options.inputFd;
        }
        g_InterruptWakeFd = m_Wake[1];
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &previous);
    }
    std::thread keys([this, &events, run, input] { ReadKeys(&events, run, input); });
    // Also when a step of the window throws: the key reader is collected (a
    // thread left running would end the process) and the terminal given back.
    auto finish = [&] {
        const char done = 'q';
        [[maybe_unused]] ssize_t written = ::write(m_Wake[1], &done, 1);
        keys.join();
        if (m_Options.stopOnInterrupt) {
            ::sigaction(SIGINT, &previous, nullptr);
            g_InterruptWakeFd = -1;
            g_InterruptTerminalFd = -1;
        }
        RawKeysOff();
    };

    DialogResult result = DialogResult::None;
    try {
        result = QueuedStatusView::ShowModal(events);
    } catch (...) {
        finish();
        throw;
    }
    finish();
    m_Output->KeepStatusLine();
    return result;
}

void ConsoleStatusView::ReadKeys(StatusWindowEvents* events, unsigned runNumber, KeyInput input) {
    std::string pending;
    bool overlong = false;
    bool inputOpen = input != KeyInput::None;
    for (;;) {
        pollfd fds[2] = {{m_Wake[0], POLLIN, 0}, {inputOpen ? m_Options.inputFd : -1, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents & POLLIN) {
            char byte = 0;
            while (::read(m_Wake[0], &byte, 1) == 1) {
                if (byte == 'q') return;
                if (byte == 'i') OnKey("s", events, runNumber);
            }
        }
        if (!inputOpen) continue;
        if (fds[1].revents & POLLNVAL) {
            inputOpen = false;
            continue;
        }
        if (!(fds[1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[256];
        const ssize_t n = ::read(m_Options.inputFd, buffer, sizeof buffer);
        if (n <= 0) {
            // The end of the keys (a closed pipe, a hung-up terminal) leaves
            // Ctrl-C as the only Stop.
            if (n == 0 || errno != EINTR) inputOpen = false;
            continue;
        }
        if (input == KeyInput::Keys) {
            for (ssize_t i = 0; i < n; ++i)
                if (buffer[i] != '\n' && buffer[i] != '\r' && buffer[i] != ' ')
                    OnKey(std::string(1, buffer[i]), events, runNumber);
            continue;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string key = Trimmed(pending.substr(0, end));
            pending.erase(0, end + 1);
            if (overlong) {
                // Its end came: the whole line was no key, and the next one counts.
                overlong = false;
                OnKey(std::string(), events, runNumber);
            } else if (!key.empty()) {
                OnKey(key, events, runNumber);
            }
        }
        // A pipe that never ends its line must not fill memory: what is kept
        // of a line is dropped once it is longer than any key, up to its end.
        if (pending.size() > kLongestKeyLine) {
            pending.clear();
            overlong = true;
        }
    }
}

void ConsoleStatusView::OnKey(const std::string& key, StatusWindowEvents* events, unsigned runNumber) {
    // A key meant for this showing never reaches a later one of the same window.
    auto forThisRun = [this, runNumber](auto click) {
        return [this, runNumber, click] {
            if (m_RunNumber == runNumber) click();
        };
    };
    if (key == "s" || key == "S" || key == "stop") {
        Post(forThisRun([events] { events->btnStop_Click(); }));
    } else if (key == "f" || key == "F" || key == "force") {
        // The window's button shows its click; a terminal says what it did.
        Post(forThisRun([this, events] {
            events->btnForce_Click(KeyModifiers{true, false, false});
            m_Output->Line("Force: the log is uploaded from any card present");
        }));
    } else {
        Post([this] { m_Output->Line("Keys: s = STOP, f = force the log upload"); });
    }
}

// A change: its own line in a log, the status line redrawn on a terminal.
void ConsoleStatusView::Line(const std::string& text) {
    if (m_Output->IsTerminal()) {
        RedrawStatus();
        return;
    }
    ShowHelp(DetectInput());  // before the first change, which may come before the first showing
    m_Output->Line(Printable(text, false));
}

void ConsoleStatusView::RedrawStatus() {
    if (!m_Output->IsTerminal()) return;
    // What changes comes first, the Result before all: the line is cut at
    // the terminal's width (80 columns, often), and the title, which stays
    // the same for the whole showing, is what may be cut away.
    std::vector<std::string> parts;
    auto addBox = [&](StatusBoxId box) {
        const std::string text = BoxText(box);
        if (!text.empty()) parts.push_back(BoxLabel(box) + std::string(BoxBold(box) ? "!! " : "") + text);
    };
    addBox(StatusBoxId::Result);
    addBox(StatusBoxId::Action);
    if (!StatusSignText().empty()) parts.push_back("[" + StatusSignText() + "]");
    for (Sign sign : {Sign::TerminalObservation, Sign::NoScript})
        if (SignVisible(sign)) parts.push_back(std::string("** ") + SignText(sign) + " **");
    addBox(StatusBoxId::Advice);
    if (const std::string title = Trimmed(Title()); !title.empty()) parts.push_back(title);
    std::string line;
    for (const auto& part : parts) line += (line.empty() ? "" : " | ") + part;
    m_Output->StatusLine(Printable(line, true));
}

void ConsoleStatusView::SetTitle(const std::string& title) {
    const bool changed = title != Title();
    QueuedStatusView::SetTitle(title);
    if (changed) Line("== " + Trimmed(title));
}

void ConsoleStatusView::SetBoxText(StatusBoxId box, const std::string& text, bool bold) {
    const bool changed = text != BoxText(box) || bold != BoxBold(box);
    QueuedStatusView::SetBoxText(box, text, bold);
    if (!changed) return;
    if (text.empty()) {
        RedrawStatus();
        return;
    }
    // Bold marks a failure in the window; on a terminal it gets a mark of its own.
    Line(std::string(BoxLabel(box)) + (bold ? "!! " : "") + text);
}

void ConsoleStatusView::SetStatusSign(Rgb background, const std::string& text) {
    const bool changed = text != StatusSignText() || !(background == StatusSignColour());
    QueuedStatusView::SetStatusSign(background, text);
    if (changed) Line("Status: " + text);
}

void ConsoleStatusView::SetSignVisible(Sign sign, bool visible) {
    QueuedStatusView::SetSignVisible(sign, visible);
    // A terminal's status line blinks the sign as the window does; a log
    // names each sign once a showing rather than at every blink.
    if (m_Output->IsTerminal()) {
        RedrawStatus();
        return;
    }
    if (!visible || m_SignAnnounced[sign]) return;
    m_SignAnnounced[sign] = true;
    Line(SignText(sign));
}

void UseConsoleStatusWindow(ServerServices& services, ConsoleStatusView::Options options) {
    if (!options.output) options.output = std::make_shared<ConsoleOutput>(options.out);
    services.messageBox = std::make_shared<ConsoleOutputMessageBox>(options.output);
    services.statusWindowView = [options] {
        return std::unique_ptr<StatusWindowView>(std::make_unique<ConsoleStatusView>(options));
    };
}

}  // namespace TavroServer
