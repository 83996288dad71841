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
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "cardlib/CardDevice.h"

namespace TavroDevices {

class VpcdBridge {
public:
    // card is not owned and must outlive the bridge. host is an IPv4 address;
    // anything else throws std::invalid_argument.
    VpcdBridge(Norvane::SmartCard::CardDevice& card, uint16_t port, std::string host = "127.0.0.1");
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
    void Run(std::stop_token stop);
    bool Serve(int socketFd, std::stop_token stop);
    void Wake();
    void Drain();

    Norvane::SmartCard::CardDevice& m_Card;
    uint16_t m_Port;
    std::string m_Host;
    int m_WakeFd = -1;
    std::atomic<bool> m_Connected{false};
    std::atomic<int> m_Connections{0};
    std::jthread m_Thread;
};

}  // namespace TavroDevices
