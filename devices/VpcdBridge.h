#pragma once
// Serves a CardDevice to the vpcd reader driver of a real pcscd, as a virtual
// card that connects to vpcd over TCP (vpcd listens, the card is the client).
//
// The card in the reader = an open connection. The bridge connects while
// the device is present (retrying until vpcd listens) and closes the
// connection when the device is absent or loses an answer; pcscd then sees
// the card removed, and inserted again when the bridge reconnects.
//
// Wire format, both ways: a 2-byte big-endian length, then the payload. From
// vpcd a 1-byte payload is control: 00 power off, 01 power on, 02 reset,
// 04 ATR request (the only one answered, with the ATR); anything else is a
// command APDU, answered with data + SW1 SW2.
//
// vpcd also passes a client's one-byte command on as it stands, and then
// waits for its answer without a timeout while pcscd holds the reader: every
// client of the reader is blocked until the card answers. So every command
// gets an answer, a short one 67 00 (wrong length). A command 00, 01 or 02
// looks exactly like a power message; vpcd follows its power on and reset
// with an ATR request at once, and its power off with the next presence poll
// (every 400 ms), while after a command it sends nothing until answered. The
// bridge therefore decides such a byte by what follows it, and answers it as
// a command when nothing has come within Timing::controlFollowUp.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cardlib/CardDevice.h"

namespace TavroDevices {

class VpcdBridge {
public:
    struct Timing {
        // Well above pcscd's 400 ms presence poll, which ends the wait after a
        // real power off: a real power message taken for a command would put
        // every later answer one message out of step.
        std::chrono::milliseconds controlFollowUp{2000};
        // How long a card that left stays out before it is inserted again.
        // pcscd sees a card only by its presence poll: a card back before the
        // next poll is never seen removed, and a client's power up that failed
        // meanwhile leaves pcscd taking the reader as empty for good.
        std::chrono::milliseconds minimumAbsence{1000};
    };

    // card is not owned and must outlive the bridge. host is an IPv4 address;
    // anything else throws std::invalid_argument.
    VpcdBridge(Norvane::SmartCard::CardDevice& card, uint16_t port, std::string host = "127.0.0.1");
    VpcdBridge(Norvane::SmartCard::CardDevice& card, uint16_t port, std::string host, Timing timing);
    ~VpcdBridge();
    VpcdBridge(const VpcdBridge&) = delete;
    VpcdBridge& operator=(const VpcdBridge&) = delete;

    // Starts serving on a thread of its own. Throws std::system_error when
    // the bridge's wake-up channel cannot be made.
    void Start();
    // Closes the connection and ends the thread. Also done by the destructor.
    void Stop();
    // Tells the bridge at once that the card's presence may have changed;
    // without it a change is noticed within a few milliseconds.
    void NotifyPresenceChanged();

    bool IsConnected() const { return m_Connected.load(); }
    // Connections made so far (one per insertion).
    int ConnectionCount() const { return m_Connections.load(); }

private:
    using Bytes = std::vector<uint8_t>;
    using Clock = std::chrono::steady_clock;
    // One connection to vpcd: the card in its reader.
    struct Link {
        int fd = -1;
        std::optional<Bytes> atr;      // from the last power on, for the presence polls
        bool resetUnanswered = false;  // the card gave no answer to the last power on or reset
        // A one-byte 00, 01 or 02 not yet known to be power or a command.
        std::optional<uint8_t> undecided;
        Clock::time_point undecidedSince;
    };
    enum class Readiness { Message, Idle, Stopped, Broken };

    void Run(std::stop_token stop);
    bool Serve(int socketFd, std::stop_token stop);
    Readiness WaitForMessage(const Link& link, const std::stop_token& stop);
    std::optional<Bytes> ReadMessage(int fd, const std::stop_token& stop);
    bool ReadExact(int fd, uint8_t* into, std::size_t n, const std::stop_token& stop);
    bool Handle(Link& link, const Bytes& message);
    bool SettleUndecided(Link& link);
    bool ApplyPowerMessage(Link& link, uint8_t control);
    bool AnswerAtrRequest(Link& link);
    bool AnswerCommand(const Link& link, const Bytes& command);
    void Wake();
    void Drain();

    Norvane::SmartCard::CardDevice& m_Card;
    uint16_t m_Port;
    std::string m_Host;
    Timing m_Timing;
    int m_WakeFd = -1;
    std::atomic<bool> m_Connected{false};
    std::atomic<int> m_Connections{0};
    std::jthread m_Thread;
};

}  // namespace TavroDevices
