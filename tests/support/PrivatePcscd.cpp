#include "support/PrivatePcscd.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <winscard.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace TavroTest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One live instance per process: the client library keeps one socket name.
std::atomic<bool> g_Live{false};

constexpr int kStartAttempts = 3;
constexpr auto kReadersTimeout = std::chrono::seconds(5);
constexpr int kExitWaitMs = 5000;

std::string TempRoot() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

std::string Hex(LONG rv) {
    std::ostringstream out;
    out << "0x" << std::hex << std::uppercase << static_cast<uint32_t>(rv) << " (" << pcsc_stringify_error(rv) << ")";
    return out.str();
}

// A port p with p and p + 1 free on every address, as vpcd listens on both.
uint16_t FreePortPair() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int first = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (first < 0 || bind(first, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(first, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            if (first >= 0) close(first);
            continue;
        }
        const uint16_t port = ntohs(address.sin_port);
        if (port >= 65535) {
            close(first);
            continue;
        }
        const int second = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        address.sin_port = htons(static_cast<uint16_t>(port + 1));
        const bool free = second >= 0 && bind(second, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (second >= 0) close(second);
        close(first);
        if (free) return port;
    }
    throw std::runtime_error("private pcscd: no free pair of TCP ports for vpcd");
}

int ListeningUnixSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        throw std::runtime_error("private pcscd: socket path too long: " + path);
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    unlink(path.c_str());
    // Not close-on-exec: it becomes pcscd's fd 3.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 64) != 0) {
        const int error = errno;
        if (fd >= 0) close(fd);
        throw std::runtime_error("private pcscd: cannot listen on " + path + ": " + std::strerror(error));
    }
    return fd;
}

// Writes value in decimal into out (async-signal-safe, for the child).
void WriteDecimal(char* out, long value) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0) *out++ = digits[--n];
    *out = '\0';
}

class Context {
public:
    Context() { m_Rv = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &m_Context); }
    ~Context() {
        if (m_Rv == SCARD_S_SUCCESS) SCardReleaseContext(m_Context);
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    LONG Result() const { return m_Rv; }
    SCARDCONTEXT Get() const { return m_Context; }

private:
    SCARDCONTEXT m_Context = 0;
    LONG m_Rv = SCARD_F_INTERNAL_ERROR;
};

std::vector<std::string> ListReaders(const Context& context, LONG& rv) {
    std::vector<std::string> readers;
    DWORD length = 0;
    rv = SCardListReaders(context.Get(), nullptr, nullptr, &length);
    if (rv != SCARD_S_SUCCESS) return readers;
    std::vector<char> names(length);
    rv = SCardListReaders(context.Get(), nullptr, names.data(), &length);
    if (rv != SCARD_S_SUCCESS) return readers;
    for (std::size_t pos = 0; pos < length && names[pos] != '\0';) {
        readers.emplace_back(&names[pos]);
        pos += readers.back().size() + 1;
    }
    return readers;
}

DWORD MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<DWORD>(left) : 0;
}

}  // namespace

std::string PrivatePcscd::ReaderName(int index) { return std::string("Virtual PCD 00 0") + std::to_string(index); }

PrivatePcscd::PrivatePcscd() {
    if (access(kPcscdPath, X_OK) != 0) {
        throw std::runtime_error(std::string("private pcscd: ") + kPcscdPath +
                                 " is not installed; install the packages pcscd and vsmartcard-vpcd "
                                 "(scripts/setup.sh does)");
    }
    if (access(kVpcdDriverPath, R_OK) != 0) {
        throw std::runtime_error(std::string("private pcscd: the vpcd reader driver ") + kVpcdDriverPath +
                                 " is not installed; install the package vsmartcard-vpcd (scripts/setup.sh does)");
    }
    if (g_Live.exchange(true)) {
        throw std::runtime_error("private pcscd: another instance is running in this process");
    }
    try {
        std::string dirTemplate = TempRoot() + "/tavro-pcscd-XXXXXX";
        if (!mkdtemp(dirTemplate.data())) {
            throw std::runtime_error("private pcscd: cannot make a directory under " + TempRoot() + ": " +
                                     std::strerror(errno));
        }
        m_Dir = dirTemplate;
        // Fixed for the process: the client library reads the name only once.
        m_SocketPath = TempRoot() + "/tavro-pcscd-" + std::to_string(getpid()) + ".comm";
        setenv("PCSCLITE_CSOCK_NAME", m_SocketPath.c_str(), 1);

        std::string reasons;
        for (int attempt = 1; attempt <= kStartAttempts; ++attempt) {
            std::string reason;
            if (StartOnce(reason)) return;
            reasons += "\n  attempt " + std::to_string(attempt) + ": " + reason;
        }
        throw std::runtime_error("private pcscd: did not come up with its vpcd readers" + reasons);
    } catch (...) {
        StopProcess();
        std::error_code ignored;
        if (!m_Dir.empty()) fs::remove_all(m_Dir, ignored);
        if (!m_SocketPath.empty()) unlink(m_SocketPath.c_str());
        g_Live = false;
        throw;
    }
}

PrivatePcscd::~PrivatePcscd() {
    StopProcess();
    std::error_code ignored;
    fs::remove_all(m_Dir, ignored);
    unlink(m_SocketPath.c_str());
    g_Live = false;
}

bool PrivatePcscd::StartOnce(std::string& reason) {
    StopProcess();
    m_Port = FreePortPair();
    const std::string confDir = m_Dir + "/reader.conf.d";
    fs::create_directories(confDir);
    {
        // /dev/null:PORT makes vpcd listen on PORT and PORT + 1 for a card
        // that connects as a TCP client (the host:port form crashes pcscd).
        std::ofstream conf(confDir + "/vpcd");
        conf << "FRIENDLYNAME \"Virtual PCD\"\n"
             << "DEVICENAME   /dev/null:" << m_Port << "\n"
             << "LIBPATH      " << kVpcdDriverPath << "\n"
             << "CHANNELID    " << m_Port << "\n";
        if (!conf) {
            reason = "cannot write " + confDir + "/vpcd";
            return false;
        }
    }
    const std::string logPath = m_Dir + "/pcscd.log";
    const int logFd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int listenFd = ListeningUnixSocket(m_SocketPath);

    // Everything the child needs is made before fork: after it, only
    // async-signal-safe calls until exec.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "LISTEN_", 7) != 0) env.emplace_back(*e);
    }
    env.emplace_back("LISTEN_FDS=1");
    std::string listenPid = "LISTEN_PID=" + std::string(24, '\0');
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(listenPid.data());
    envp.push_back(nullptr);
    std::string program = kPcscdPath;
    std::string foreground = "--foreground";
    std::string config = "--config";
    std::string configDir = confDir;
    char* argv[] = {program.data(), foreground.data(), config.data(), configDir.data(), nullptr};

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // A test that crashes must not leave its pcscd behind.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(126);
        // pcscd takes a socket-activated listener on fd 3 when LISTEN_PID is its own pid.
        WriteDecimal(listenPid.data() + std::strlen("LISTEN_PID="), static_cast<long>(getpid()));
        // Standard streams first: the log or /dev/null may sit on fd 3.
        if (nullFd >= 0) dup2(nullFd, 0);
        if (logFd >= 0) {
            dup2(logFd, 1);
            dup2(logFd, 2);
        }
        if (listenFd != 3) {
            dup2(listenFd, 3);
        } else {
            fcntl(3, F_SETFD, 0);
        }
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
    const int forkError = errno;
    close(listenFd);
    if (logFd >= 0) close(logFd);
    if (nullFd >= 0) close(nullFd);
    if (pid < 0) {
        reason = std::string("fork failed: ") + std::strerror(forkError);
        return false;
    }
    m_Pid = pid;

    // The listener is there before pcscd runs, so a context waits for it
    // rather than failing.
    const Clock::time_point deadline = Clock::now() + kReadersTimeout;
    const Context context;
    if (context.Result() != SCARD_S_SUCCESS) {
        reason = "no PC/SC context on " + m_SocketPath + ": " + Hex(context.Result()) +
                 " (was a PC/SC call made in this process before the private pcscd started?)\n" + Log();
        return false;
    }
    SCARD_READERSTATE notification{};
    notification.szReader = "\\\\?PnP?\\Notification";
    notification.dwCurrentState = SCARD_STATE_UNAWARE;
    for (;;) {
        int status = 0;
        if (waitpid(m_Pid, &status, WNOHANG) == m_Pid) {
            m_Pid = -1;
            reason = "pcscd exited (status " + std::to_string(status) + ")\n" + Log();
            return false;
        }
        LONG rv = SCARD_S_SUCCESS;
        const std::vector<std::string> readers = ListReaders(context, rv);
        if (rv == SCARD_S_SUCCESS && readers.size() >= 2) return true;
        const DWORD left = MillisecondsLeft(deadline);
        if (left == 0) {
            reason = "readers after " + std::to_string(kReadersTimeout.count()) +
                     " s: " + std::to_string(readers.size()) + " (is port " + std::to_string(m_Port) + " taken?)\n" +
                     Log();
            return false;
        }
        // Wakes when the reader list changes.
        rv = SCardGetStatusChange(context.Get(), left, &notification, 1);
        if (rv == SCARD_S_SUCCESS) notification.dwCurrentState = notification.dwEventState;
    }
}

void PrivatePcscd::StopProcess() {
    if (m_Pid <= 0) return;
    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, m_Pid, 0));
    kill(m_Pid, SIGTERM);
    bool exited = false;
    if (pidFd >= 0) {
        pollfd fd{pidFd, POLLIN, 0};
        exited = poll(&fd, 1, kExitWaitMs) > 0;
        close(pidFd);
    }
    if (!exited && pidFd >= 0) kill(m_Pid, SIGKILL);  // it did not stop within the wait
    waitpid(m_Pid, nullptr, 0);
    m_Pid = -1;
}

std::vector<std::string> PrivatePcscd::Readers() const {
    const Context context;
    LONG rv = context.Result();
    if (rv != SCARD_S_SUCCESS) return {};
    return ListReaders(context, rv);
}

bool PrivatePcscd::WaitForCard(const std::string& reader, bool present, std::chrono::milliseconds timeout) const {
    const Clock::time_point deadline = Clock::now() + timeout;
    const Context context;
    if (context.Result() != SCARD_S_SUCCESS) return false;
    SCARD_READERSTATE state{};
    state.szReader = reader.c_str();
    state.dwCurrentState = SCARD_STATE_UNAWARE;
    for (;;) {
        const LONG rv = SCardGetStatusChange(context.Get(), MillisecondsLeft(deadline), &state, 1);
        if (rv == SCARD_E_TIMEOUT) return false;
        if (rv != SCARD_S_SUCCESS) return false;
        const bool isPresent = (state.dwEventState & SCARD_STATE_PRESENT) != 0;
        if (isPresent == present) return true;
        state.dwCurrentState = state.dwEventState & ~static_cast<DWORD>(SCARD_STATE_CHANGED);
        if (MillisecondsLeft(deadline) == 0) return false;
    }
}

std::string PrivatePcscd::Log() const {
    std::ifstream in(m_Dir + "/pcscd.log");
    std::ostringstream text;
    text << "--- pcscd log ---\n" << in.rdbuf();
    return text.str();
}

}  // namespace TavroTest
