#include "server/ConsoleStatusView.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

namespace TavroServer {

namespace {

// A signal handler can reach no object; it writes to the wake pipe of the
// console view being shown (one at a time: the window is modal), or nowhere.
std::atomic<int> g_InterruptWakeFd{-1};

extern "C" void OnInterrupt(int) {
    const int fd = g_InterruptWakeFd.load();
    if (fd >= 0) {
        const char byte = 'i';
        [[maybe_unused]] ssize_t written = ::write(fd, &byte, 1);
    }
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

ConsoleStatusView::ConsoleStatusView() : ConsoleStatusView(Options{}) {}

ConsoleStatusView::ConsoleStatusView(Options options) : m_Options(options) {
    if (::pipe(m_Wake) != 0) throw std::system_error(errno, std::generic_category(), "console status window");
    for (int fd : m_Wake) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

ConsoleStatusView::~ConsoleStatusView() {
    for (int fd : m_Wake)
        if (fd >= 0) ::close(fd);
}

DialogResult ConsoleStatusView::ShowModal(StatusWindowEvents& events) {
    const unsigned run = ++m_RunNumber;
    m_SignAnnounced.clear();
    struct sigaction previous {};
    if (m_Options.stopOnInterrupt) {
        g_InterruptWakeFd = m_Wake[1];
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &previous);
    }
    std::thread keys([this, &events, run] { ReadKeys(&events, run); });

    const DialogResult result = QueuedStatusView::ShowModal(events);

    const char done = 'q';
    [[maybe_unused]] ssize_t written = ::write(m_Wake[1], &done, 1);
    keys.join();
    if (m_Options.stopOnInterrupt) {
        ::sigaction(SIGINT, &previous, nullptr);
        g_InterruptWakeFd = -1;
    }
    return result;
}

void ConsoleStatusView::ReadKeys(StatusWindowEvents* events, unsigned runNumber) {
    std::string pending;
    bool inputOpen = m_Options.inputFd >= 0;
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
                if (byte == 'i') OnKeyLine("s", events, runNumber);
            }
        }
        if (inputOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buffer[256];
            const ssize_t n = ::read(m_Options.inputFd, buffer, sizeof buffer);
            if (n <= 0) {
                // The end of the keys (a closed pipe) leaves Ctrl-C as the only Stop.
                if (n == 0 || errno != EINTR) inputOpen = false;
                continue;
            }
            pending.append(buffer, static_cast<std::size_t>(n));
            for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
                OnKeyLine(pending.substr(0, end), events, runNumber);
                pending.erase(0, end + 1);
            }
        }
    }
}

void ConsoleStatusView::OnKeyLine(const std::string& line, StatusWindowEvents* events, unsigned runNumber) {
    const std::string key = Trimmed(line);
    if (key.empty()) return;
    // A key meant for this showing never reaches a later one of the same window.
    auto forThisRun = [this, runNumber](auto click) {
        return [this, runNumber, click] {
            if (m_RunNumber == runNumber) click();
        };
    };
    if (key == "s" || key == "S" || key == "stop") {
        Post(forThisRun([events] { events->btnStop_Click(); }));
    } else if (key == "f" || key == "F" || key == "force") {
        Post(forThisRun([events] { events->btnForce_Click(KeyModifiers{true, false, false}); }));
    } else {
        Post([this] { Line("Keys: s = STOP, f = force the log upload"); });
    }
}

void ConsoleStatusView::Line(const std::string& text) {
    if (!m_HelpShown) {
        m_HelpShown = true;
        std::fprintf(m_Options.out,
                     "Keys: s then Enter (or Ctrl-C) = STOP all card interaction; f then Enter = force the log upload\n");
    }
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != '\r') clean += c;
    std::fprintf(m_Options.out, "%s\n", clean.c_str());
    std::fflush(m_Options.out);
}

void ConsoleStatusView::SetTitle(const std::string& title) {
    if (title != Title()) Line("== " + Trimmed(title));
    QueuedStatusView::SetTitle(title);
}

void ConsoleStatusView::SetBoxText(StatusBoxId box, const std::string& text, bool bold) {
    const bool changed = text != BoxText(box) || bold != BoxBold(box);
    QueuedStatusView::SetBoxText(box, text, bold);
    if (!changed || text.empty()) return;
    const char* label = box == StatusBoxId::Action ? "Action: " : box == StatusBoxId::Result ? "Result: " : "Advice: ";
    // Bold marks a failure in the window; on a terminal it gets a mark of its own.
    Line(std::string(label) + (bold ? "!! " : "") + text);
}

void ConsoleStatusView::SetStatusSign(Rgb background, const std::string& text) {
    if (text != StatusSignText() || !(background == StatusSignColour())) Line("Status: " + text);
    QueuedStatusView::SetStatusSign(background, text);
}

void ConsoleStatusView::SetSignVisible(Sign sign, bool visible) {
    QueuedStatusView::SetSignVisible(sign, visible);
    // The window blinks its signs; the terminal names each once a showing.
    if (!visible || m_SignAnnounced[sign]) return;
    m_SignAnnounced[sign] = true;
    Line(sign == Sign::TerminalObservation ? "Terminal Observation Required" : "No Script. Press STOP when ready");
}

}  // namespace TavroServer
