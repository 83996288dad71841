#include "devices/VpcdBridge.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace TavroDevices {
namespace {

// How often the bridge looks at the card's presence when nothing else wakes
// it, and how often it retries a connection that vpcd refused.
constexpr int kPresencePollMs = 5;
constexpr int kReconnectPollMs = 10;

constexpr uint8_t kPowerOff = 0x00;
constexpr uint8_t kPowerOn = 0x01;
constexpr uint8_t kReset = 0x02;
constexpr uint8_t kAtrRequest = 0x04;

// A command APDU has at least CLA INS P1 P2 (ISO/IEC 7816-4); a shorter one
// is answered "wrong length".
constexpr std::size_t kCommandHeaderLength = 4;
const std::vector<uint8_t> kWrongLength = {0x67, 0x00};

// vpcd writes the length and the payload separately; with delayed ACKs every
// exchange would then wait 40 ms or more. Linux clears the flag again after
// some receives, so it is set after each one.
void QuickAck(int fd) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

void NoDelay(int fd) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

sockaddr_in AddressOf(const std::string& host, uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        throw std::invalid_argument("vpcd bridge: \"" + host + "\" is not an IPv4 address");
    }
    return address;
}

// A connection to vpcd, or -1 when it does not listen (yet) or a stop came.
// Non-blocking, so that a stop request is not held up by a slow connect.
int ConnectTo(const std::string& host, uint16_t port, int wakeFd) {
    const sockaddr_in address = AddressOf(host, port);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        int error = errno;
        if (error == EINPROGRESS) {
            pollfd fds[2] = {{fd, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
            socklen_t length = sizeof error;
            if (poll(fds, 2, -1) <= 0 || !(fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) ||
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
                error = ETIMEDOUT;
            }
        }
        if (error != 0) {
            close(fd);
            return -1;
        }
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    NoDelay(fd);
    QuickAck(fd);
    return fd;
}

bool SendAll(int fd, const std::vector<uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Length and payload in one send(): vpcd reads them back to back.
bool SendMessage(int fd, const std::vector<uint8_t>& payload) {
    if (payload.size() > 0xFFFF) return false;
    std::vector<uint8_t> message;
    message.reserve(payload.size() + 2);
    message.push_back(static_cast<uint8_t>(payload.size() >> 8));
    message.push_back(static_cast<uint8_t>(payload.size() & 0xFF));
    message.insert(message.end(), payload.begin(), payload.end());
    return SendAll(fd, message);
}

}  // namespace

VpcdBridge::VpcdBridge(Norvane::SmartCard::CardDevice& card, uint16_t port, std::string host)
    : VpcdBridge(card, port, std::move(host), Timing()) {}

VpcdBridge::VpcdBridge(Norvane::SmartCard::CardDevice& card, uint16_t port, std::string host, Timing timing)
    : m_Card(card), m_Port(port), m_Host(std::move(host)), m_Timing(timing) {
    AddressOf(m_Host, m_Port);  // a bad address fails here, not on the bridge's thread
}

VpcdBridge::~VpcdBridge() {
    Stop();
    if (m_WakeFd >= 0) close(m_WakeFd);
}

void VpcdBridge::Start() {
    if (m_Thread.joinable()) return;
    if (m_WakeFd < 0) {
        m_WakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (m_WakeFd < 0) throw std::system_error(errno, std::generic_category(), "vpcd bridge: eventfd");
    }
    m_Thread = std::jthread([this](std::stop_token stop) { Run(stop); });
}

void VpcdBridge::Stop() {
    if (!m_Thread.joinable()) return;
    m_Thread.request_stop();
    m_Thread.join();
    m_Thread = std::jthread();
}

void VpcdBridge::NotifyPresenceChanged() { Wake(); }

void VpcdBridge::Wake() {
    if (m_WakeFd < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(m_WakeFd, &one, sizeof one);
}

void VpcdBridge::Drain() {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = read(m_WakeFd, &count, sizeof count);
}

void VpcdBridge::Run(std::stop_token stop) {
    const std::stop_callback onStop(stop, [this] { Wake(); });
    std::optional<Clock::time_point> leftAt;
    while (!stop.stop_requested()) {
        int waitMs = kPresencePollMs;
        const bool outLongEnough = !leftAt || Clock::now() - *leftAt >= m_Timing.minimumAbsence;
        if (m_Card.IsPresent() && outLongEnough) {
            const int fd = ConnectTo(m_Host, m_Port, m_WakeFd);
            if (fd >= 0) {
                m_Connected = true;
                ++m_Connections;
                const bool stopped = Serve(fd, stop);
                close(fd);
                m_Connected = false;
                if (stopped) break;
                leftAt = Clock::now();
                continue;
            }
            waitMs = kReconnectPollMs;  // vpcd not listening (yet)
        }
        pollfd wake{m_WakeFd, POLLIN, 0};
        if (poll(&wake, 1, waitMs) > 0) Drain();
    }
}

// Serves one connection; true when it ended because a stop was requested,
// false when the card left, lost an answer or vpcd went away.
bool VpcdBridge::Serve(int fd, std::stop_token stop) {
    Link link;
    link.fd = fd;
    while (!stop.stop_requested()) {
        const Readiness ready = WaitForMessage(link, stop);
        if (ready == Readiness::Stopped) return true;
        if (ready == Readiness::Broken) return false;
        if (!m_Card.IsPresent()) return false;  // removed: the closed socket tells vpcd
        if (ready == Readiness::Idle) {
            if (!SettleUndecided(link)) return false;
            continue;
        }
        const std::optional<Bytes> message = ReadMessage(fd, stop);
        if (!message) return stop.stop_requested();
        if (!Handle(link, *message)) return false;
    }
    return true;
}

// Waits a presence poll's time for the next message, or a wake-up.
VpcdBridge::Readiness VpcdBridge::WaitForMessage(const Link& link, const std::stop_token& stop) {
    pollfd fds[2] = {{link.fd, POLLIN, 0}, {m_WakeFd, POLLIN, 0}};
    const int ready = poll(fds, 2, kPresencePollMs);
    if (ready < 0 && errno != EINTR) return Readiness::Broken;
    if (ready > 0 && (fds[1].revents & POLLIN)) Drain();
    if (stop.stop_requested()) return Readiness::Stopped;
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) return Readiness::Message;
    return Readiness::Idle;
}

// One framed message; nothing on a stop, the end of the stream or an error.
std::optional<VpcdBridge::Bytes> VpcdBridge::ReadMessage(int fd, const std::stop_token& stop) {
    uint8_t header[2];
    if (!ReadExact(fd, header, 2, stop)) return std::nullopt;
    Bytes payload(static_cast<std::size_t>(header[0]) << 8 | header[1]);
    if (!payload.empty() && !ReadExact(fd, payload.data(), payload.size(), stop)) return std::nullopt;
    return payload;
}

// Reads exactly n bytes, waking for stop requests.
bool VpcdBridge::ReadExact(int fd, uint8_t* into, std::size_t n, const std::stop_token& stop) {
    std::size_t got = 0;
    while (got < n) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_WakeFd, POLLIN, 0}};
        const int ready = poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return false;
        if (fds[1].revents & POLLIN) Drain();
        if (stop.stop_requested()) return false;
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t r = recv(fd, into + got, n - got, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        QuickAck(fd);
        got += static_cast<std::size_t>(r);
    }
    return true;
}

// false when the connection must end (the card gave no answer, or vpcd went away).
bool VpcdBridge::Handle(Link& link, const Bytes& message) {
    // A message after an undecided byte shows that the byte was vpcd's own:
    // after a client's command vpcd sends nothing until it has the answer.
    if (link.undecided) {
        const uint8_t control = *link.undecided;
        link.undecided.reset();
        if (!ApplyPowerMessage(link, control)) return false;
    }
    if (message.size() != 1) return AnswerCommand(link, message);
    switch (message[0]) {
        case kAtrRequest: return AnswerAtrRequest(link);
        case kPowerOff:
        case kPowerOn:
        case kReset:
            link.undecided = message[0];
            link.undecidedSince = Clock::now();
            return true;
        default: return SendMessage(link.fd, kWrongLength);  // a client's command of one byte
    }
}

// An undecided byte that nothing followed in time was a client's command.
bool VpcdBridge::SettleUndecided(Link& link) {
    if (!link.undecided || Clock::now() - link.undecidedSince < m_Timing.controlFollowUp) return true;
    link.undecided.reset();
    return SendMessage(link.fd, kWrongLength);
}

bool VpcdBridge::ApplyPowerMessage(Link& link, uint8_t control) {
    if (control == kPowerOff) {
        m_Card.PowerOff();
        return true;
    }
    const auto result = m_Card.PowerOn();
    // No answer to reset: a card that is gone ends the connection; one that
    // stays (a mute card) is left in the reader, and vpcd's question for the
    // answer to reset that follows gets a byte that is none (no TS).
    link.resetUnanswered = !result;
    if (!result) return m_Card.IsPresent();
    link.atr = result->atr;
    return true;
}

// Asked every 400 ms while the card is in: answered from the last reset, so
// the card's state is kept. The first ask of a connection powers the card up
// to learn it.
bool VpcdBridge::AnswerAtrRequest(Link& link) {
    if (link.resetUnanswered) {
        link.resetUnanswered = false;
        return SendMessage(link.fd, {0x00});
    }
    if (!link.atr) {
        const auto result = m_Card.PowerOn();
        if (!result && !m_Card.IsPresent()) return false;
        // A mute card is still in the reader: the presence polls get the
        // shortest answer to reset there is, which the next power on tests.
        link.atr = result ? result->atr : Bytes{0x3B, 0x00};
    }
    return SendMessage(link.fd, *link.atr);
}

bool VpcdBridge::AnswerCommand(const Link& link, const Bytes& command) {
    if (command.size() < kCommandHeaderLength) return SendMessage(link.fd, kWrongLength);
    const std::optional<Bytes> answer = m_Card.Exchange(command);
    if (!answer) return false;  // lost in the middle of the command
    return SendMessage(link.fd, *answer);
}

}  // namespace TavroDevices
