#pragma once
// A pcscd of a test's own, with the vpcd reader driver: tests go through the
// real PC/SC service and client library, with a virtual card behind vpcd
// (devices/VpcdBridge), and no hardware.
//
// The instance is isolated from any system pcscd and from /etc/reader.conf.d:
// it reads a reader configuration directory of its own and takes its client
// socket by socket activation. This process's PC/SC client library is pointed
// at that socket through PCSCLITE_CSOCK_NAME.
//
// Use:
//     TavroTest::PrivatePcscd pcscd;                    // throws when it cannot start
//     TavroDevices::VpcdBridge bridge(card, pcscd.VpcdPort());
//     bridge.Start();
//     ASSERT_TRUE(pcscd.WaitForCard(pcscd.ReaderName(0), true));
//     ... MakePcscBackend(), CWinScard, the server object ...
//
// Rules that come from libpcsclite and vpcd:
// - Create it before this process makes its first PC/SC call: the client
//   library reads the socket name once per process. The socket path depends
//   only on the process id, so instances one after another in the same
//   process (one per test) work; two at the same time do not (the second
//   constructor throws).
// - pcscd is ended when the thread that made the instance ends (so that a
//   crashed test leaves no pcscd behind): make it on a thread that outlives it.
// - PC/SC contexts do not survive the instance: make them after it starts and
//   drop them before it is destroyed.
// - vpcd serves two readers, ReaderName(0) on VpcdPort() and ReaderName(1)
//   on VpcdPort() + 1; a card counts as inserted once its bridge connects.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace TavroTest {

class PrivatePcscd {
public:
    // Starts pcscd and returns once it lists its two readers. Throws
    // std::runtime_error with a readable reason: pcscd or the vpcd driver not
    // installed, pcscd exiting, or no readers coming up (its log is quoted).
    PrivatePcscd();
    // SIGTERM to its own pid, a wait for it, and removal of its files.
    ~PrivatePcscd();
    PrivatePcscd(const PrivatePcscd&) = delete;
    PrivatePcscd& operator=(const PrivatePcscd&) = delete;

    // The TCP port a virtual card connects to for reader 0 (reader 1: + 1).
    uint16_t VpcdPort() const { return m_Port; }
    // "Virtual PCD 00 00" for index 0, "Virtual PCD 00 01" for index 1.
    static std::string ReaderName(int index);
    std::string SocketPath() const { return m_SocketPath; }
    pid_t Pid() const { return m_Pid; }
    // Reader names as this instance lists them now.
    std::vector<std::string> Readers() const;
    // Waits, with SCardGetStatusChange, until reader shows a card (present
    // true) or none; false when that has not happened within timeout.
    bool WaitForCard(const std::string& reader, bool present,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // What pcscd wrote so far, for failure messages.
    std::string Log() const;

    // Where the program and the driver are looked for.
    static constexpr const char* kPcscdPath = "/usr/sbin/pcscd";
    static constexpr const char* kVpcdDriverPath = "/usr/lib/pcsc/drivers/serial/libifdvpcd.so";

private:
    bool StartOnce(std::string& reason);
    void StopProcess();

    std::string m_Dir;
    std::string m_SocketPath;
    uint16_t m_Port = 0;
    pid_t m_Pid = -1;
};

}  // namespace TavroTest
