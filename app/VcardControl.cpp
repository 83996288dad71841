#include "app/VcardControl.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace TavroApp {

namespace {

// A request is a few words; the answer one sentence.
constexpr std::size_t kMaxLine = 512;
// A request arrives at once; a move can wait for a delayed answer (--delay).
constexpr int kRequestWaitMs = 2000;
constexpr int kAnswerWaitMs = 60000;

sockaddr_un AddressOf(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof address.sun_path) {
        throw std::runtime_error("the data root's path is too long for tavro vcard's control socket " + text +
                                 " (at most " + std::to_string(sizeof address.sun_path - 1) + " bytes)");
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

// A connected socket, or -1 with errno set.
int ConnectTo(const std::filesystem::path& path) {
    const sockaddr_un address = AddressOf(path);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Reads up to a line feed or the end; nothing when the peer said nothing in time.
std::optional<std::string> ReadLine(int fd, int waitMs) {
    std::string line;
    char buffer[128];
    while (line.size() < kMaxLine) {
        pollfd ready{fd, POLLIN, 0};
        const int n = poll(&ready, 1, waitMs);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        line.append(buffer, static_cast<std::size_t>(got));
        if (line.find('\n') != std::string::npos) break;
    }
    const std::size_t end = line.find('\n');
    return end == std::string::npos ? line : line.substr(0, end);
}

void SendLine(int fd, const std::string& text) {
    const std::string line = text + "\n";
    std::size_t sent = 0;
    while (sent < line.size()) {
        const ssize_t n = send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

bool PeerIsThisUser(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == geteuid();
}

}  // namespace

std::filesystem::path VcardControlPath(const std::filesystem::path& dataRoot) { return dataRoot / "TavroVcard.socket"; }

VcardControlServer::VcardControlServer(std::filesystem::path path, Handler handler)
    : m_Path(std::move(path)), m_Handler(std::move(handler)) {
    const sockaddr_un address = AddressOf(m_Path);
    if (const int other = ConnectTo(m_Path); other >= 0) {
        close(other);
        throw std::runtime_error("another tavro vcard serves the card of this data root (" + m_Path.string() + ")");
    }
    // A data root that no command has used yet is made, as the card's state file would make it.
    std::error_code ignored;
    if (m_Path.has_parent_path()) std::filesystem::create_directories(m_Path.parent_path(), ignored);
    // What is left there is the socket of a vcard that was killed.
    struct stat st {};
    if (lstat(m_Path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(m_Path.c_str());
    m_Listen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    m_WakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Made owner-only from the start: bind takes its mode from the umask.
    const mode_t oldMask = umask(0077);
    const bool bound =
        m_Listen >= 0 && bind(m_Listen, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    const int bindError = errno;
    umask(oldMask);
    if (!bound || m_WakeFd < 0 || listen(m_Listen, 4) != 0) {
        const int error = bound ? errno : bindError;
        if (m_Listen >= 0) close(m_Listen);
        if (m_WakeFd >= 0) close(m_WakeFd);
        if (bound) unlink(m_Path.c_str());
        throw std::runtime_error("cannot make tavro vcard's control socket " + m_Path.string() + ": " +
                                 std::strerror(error));
    }
    m_Thread = std::jthread([this](std::stop_token stop) { Serve(stop); });
}

VcardControlServer::~VcardControlServer() {
    m_Thread.request_stop();
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(m_WakeFd, &one, sizeof one);
    if (m_Thread.joinable()) m_Thread.join();
    close(m_Listen);
    close(m_WakeFd);
    unlink(m_Path.c_str());
}

void VcardControlServer::Serve(std::stop_token stop) {
    while (!stop.stop_requested()) {
        pollfd fds[2] = {{m_Listen, POLLIN, 0}, {m_WakeFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (stop.stop_requested()) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int client = accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        Answer(client);
        close(client);
    }
}

void VcardControlServer::Answer(int client) {
    if (!PeerIsThisUser(client)) {
        SendLine(client, "error tavro vcard answers only its own user");
        return;
    }
    const std::optional<std::string> request = ReadLine(client, kRequestWaitMs);
    if (!request) return;
    try {
        SendLine(client, "ok " + m_Handler(*request));
    } catch (const std::exception& e) {
        SendLine(client, std::string("error ") + e.what());
    }
}

std::string AskVcard(const std::filesystem::path& path, const std::string& request) {
    const int fd = ConnectTo(path);
    if (fd < 0) {
        if (errno == ENOENT || errno == ECONNREFUSED)
            throw std::runtime_error("no tavro vcard serves the card of this data root (nothing listens at " +
                                     path.string() + "); start tavro vcard first");
        throw std::runtime_error("cannot reach tavro vcard at " + path.string() + ": " + std::strerror(errno));
    }
    SendLine(fd, request);
    const std::optional<std::string> answer = ReadLine(fd, kAnswerWaitMs);
    close(fd);
    if (!answer || answer->empty()) throw std::runtime_error("tavro vcard gave no answer");
    if (answer->rfind("ok ", 0) == 0) return answer->substr(3);
    if (answer->rfind("error ", 0) == 0) throw std::runtime_error(answer->substr(6));
    throw std::runtime_error("tavro vcard answered something unknown");
}

}  // namespace TavroApp
