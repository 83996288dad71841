// The vpcd bridge against a stand-in for vpcd: a TCP listener that speaks
// vpcd's framing, so that each rule of the wire protocol is seen on its own.
#include "devices/VpcdBridge.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "devices/FixedAnswerCard.h"

using TavroDevices::FixedAnswerCard;
using TavroDevices::VpcdBridge;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr int kWaitMs = 5000;  // an upper bound for things that take milliseconds

class FakeVpcd {
public:
    FakeVpcd() {
        m_Listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_Listen, 4) != 0 ||
            getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("fake vpcd: cannot listen");
        }
        m_Port = ntohs(address.sin_port);
    }
    ~FakeVpcd() {
        DropCard();
        close(m_Listen);
    }
    uint16_t Port() const { return m_Port; }

    // Waits for the card to connect: the card is inserted.
    bool AcceptCard() {
        DropCard();
        pollfd fd{m_Listen, POLLIN, 0};
        if (poll(&fd, 1, kWaitMs) <= 0) return false;
        m_Card = accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
        return m_Card >= 0;
    }
    void DropCard() {
        if (m_Card >= 0) close(m_Card);
        m_Card = -1;
    }
    // Length and payload in two writes, as vpcd does.
    void Send(const Bytes& payload) {
        const uint8_t header[2] = {static_cast<uint8_t>(payload.size() >> 8), static_cast<uint8_t>(payload.size())};
        ASSERT_EQ(send(m_Card, header, 2, MSG_NOSIGNAL), 2);
        ASSERT_EQ(send(m_Card, payload.data(), payload.size(), MSG_NOSIGNAL), static_cast<ssize_t>(payload.size()));
    }
    // One framed message; nothing when the card closed the connection or
    // said nothing within the wait.
    std::optional<Bytes> Receive(int waitMs = kWaitMs) {
        uint8_t header[2];
        if (!ReadExact(header, 2, waitMs)) return std::nullopt;
        Bytes payload(static_cast<std::size_t>(header[0] << 8 | header[1]));
        if (!payload.empty() && !ReadExact(payload.data(), payload.size(), waitMs)) return std::nullopt;
        return payload;
    }
    // true when the card closed its end.
    bool SeesClose() {
        pollfd fd{m_Card, POLLIN, 0};
        if (poll(&fd, 1, kWaitMs) <= 0) return false;
        uint8_t byte;
        return recv(m_Card, &byte, 1, 0) == 0;
    }

private:
    bool ReadExact(uint8_t* into, std::size_t n, int waitMs) {
        std::size_t got = 0;
        while (got < n) {
            pollfd fd{m_Card, POLLIN, 0};
            if (poll(&fd, 1, waitMs) <= 0) return false;
            const ssize_t r = recv(m_Card, into + got, n - got, 0);
            if (r <= 0) return false;
            got += static_cast<std::size_t>(r);
        }
        return true;
    }

    int m_Listen = -1;
    int m_Card = -1;
    uint16_t m_Port = 0;
};

class Bridge : public ::testing::Test {
protected:
    FakeVpcd vpcd;
    FixedAnswerCard card;
    // Short, so that the tests of a power byte that nothing follows are quick;
    // the messages of one test are sent back to back, well within it.
    static constexpr std::chrono::milliseconds kFollowUp{500};
    VpcdBridge bridge{card, vpcd.Port(), "127.0.0.1", VpcdBridge::Timing{kFollowUp, std::chrono::milliseconds(100)}};

    void SetUp() override {
        bridge.Start();
        ASSERT_TRUE(vpcd.AcceptCard());
    }
    void TearDown() override { bridge.Stop(); }
};

TEST_F(Bridge, AnswersTheAtrRequestWithoutResettingTheCard) {
    vpcd.Send({0x01});  // power on: not answered
    vpcd.Send({0x04});
    EXPECT_EQ(vpcd.Receive(), FixedAnswerCard::kAtrT1);
    const int powerOns = card.PowerOnCount();
    for (int i = 0; i < 3; ++i) {
        vpcd.Send({0x04});
        EXPECT_EQ(vpcd.Receive(), FixedAnswerCard::kAtrT1);
    }
    EXPECT_EQ(card.PowerOnCount(), powerOns) << "the 400 ms presence polls must keep the card's state";
    vpcd.Send({0x02});  // reset: a cold start
    vpcd.Send({0x04});
    EXPECT_EQ(vpcd.Receive(), FixedAnswerCard::kAtrT1);
    EXPECT_EQ(card.PowerOnCount(), powerOns + 1);
}

TEST_F(Bridge, AnswersCommandsWithDataAndStatusWords) {
    vpcd.Send({0x01});
    vpcd.Send({0xD0, 0x50, 0x00, 0x00, 0x04});
    EXPECT_EQ(vpcd.Receive(), (Bytes{0x00, 0x07, 0x00, 0x02, 0x90, 0x00}));
    vpcd.Send({0x00, 0xA4, 0x04, 0x00});
    EXPECT_EQ(vpcd.Receive(), (Bytes{0x6D, 0x00}));
    card.SetTestFileName("MC02.txt", 5);
    vpcd.Send({0xD0, 0x40, 0x00, 0x00, 0x40});
    const std::optional<Bytes> name = vpcd.Receive();
    ASSERT_TRUE(name);
    ASSERT_EQ(name->size(), 66u);
    EXPECT_EQ(std::string(name->begin(), name->begin() + 8), "MC02.txt");
    EXPECT_EQ((*name)[63], 5);
    EXPECT_EQ((*name)[64], 0x90);
}

TEST_F(Bridge, RemovalClosesTheConnectionAndInsertionMakesANewOne) {
    card.SetPresent(false);
    bridge.NotifyPresenceChanged();
    EXPECT_TRUE(vpcd.SeesClose());
    card.SetPresent(true);
    bridge.NotifyPresenceChanged();
    ASSERT_TRUE(vpcd.AcceptCard());
    vpcd.Send({0x04});
    EXPECT_EQ(vpcd.Receive(), FixedAnswerCard::kAtrT1);
    EXPECT_EQ(bridge.ConnectionCount(), 2);
}

TEST_F(Bridge, ALostAnswerClosesTheConnection) {
    vpcd.Send({0x01});
    vpcd.Send({0x00});  // powered off: the card gives no answer to a command
    vpcd.Send({0xD0, 0x50, 0x00, 0x00, 0x04});
    EXPECT_TRUE(vpcd.SeesClose());
    // Still in the reader, so it comes back as a fresh insertion.
    ASSERT_TRUE(vpcd.AcceptCard());
}

TEST_F(Bridge, EveryCommandGetsAnAnswerAShortOneWrongLength) {
    const Bytes kWrongLength = {0x67, 0x00};
    vpcd.Send({0x01});
    vpcd.Send({0x04});
    ASSERT_EQ(vpcd.Receive(), FixedAnswerCard::kAtrT1);
    // One byte that is no power message, at once; an unknown control code
    // reads the same.
    for (uint8_t command : {0xD0, 0x03, 0xFF}) {
        vpcd.Send({command});
        EXPECT_EQ(vpcd.Receive(static_cast<int>(kFollowUp.count() / 2)), kWrongLength) << int(command);
    }
    for (const Bytes& command : {Bytes{}, Bytes{0xD0, 0x50}, Bytes{0xD0, 0x50, 0x00}}) {
        vpcd.Send(command);
        EXPECT_EQ(vpcd.Receive(), kWrongLength) << command.size();
    }
    // A power byte that nothing follows was a client's command: answered, and
    // the card neither reset nor powered off.
    const int powerOns = card.PowerOnCount();
    for (uint8_t command : {0x00, 0x01, 0x02}) {
        vpcd.Send({command});
        EXPECT_EQ(vpcd.Receive(), kWrongLength) << int(command);
    }
    EXPECT_EQ(card.PowerOnCount(), powerOns);
    vpcd.Send({0xD0, 0x50, 0x00, 0x00, 0x04});
    EXPECT_EQ(vpcd.Receive(), (Bytes{0x00, 0x07, 0x00, 0x02, 0x90, 0x00})) << "the card is still powered";
    EXPECT_EQ(bridge.ConnectionCount(), 1);
}

TEST_F(Bridge, PowerMessagesThatSomethingFollowsAreNeverAnswered) {
    vpcd.Send({0x01});
    vpcd.Send({0x04});
    EXPECT_EQ(vpcd.Receive(), FixedAnswerCard::kAtrT1);
    // Power off, then the next presence poll; reset, then its ATR request.
    vpcd.Send({0x00});
    vpcd.Send({0x04});
    EXPECT_EQ(vpcd.Receive(), FixedAnswerCard::kAtrT1);
    const int powerOns = card.PowerOnCount();
    vpcd.Send({0x02});
    vpcd.Send({0x04});
    EXPECT_EQ(vpcd.Receive(), FixedAnswerCard::kAtrT1);
    EXPECT_EQ(card.PowerOnCount(), powerOns + 1);
    EXPECT_EQ(vpcd.Receive(static_cast<int>(kFollowUp.count()) * 2), std::nullopt) << "an answer vpcd did not ask for";
}

TEST_F(Bridge, StopsWhileConnected) {
    bridge.Stop();
    EXPECT_FALSE(bridge.IsConnected());
    EXPECT_TRUE(vpcd.SeesClose());
}

TEST(VpcdBridge, RetriesUntilVpcdListensAndRejectsABadAddress) {
    FixedAnswerCard card;
    // Find a port nobody listens on, then start listening there only later.
    std::optional<FakeVpcd> vpcd;
    vpcd.emplace();
    const uint16_t port = vpcd->Port();
    vpcd.reset();
    VpcdBridge bridge(card, port);
    bridge.Start();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(fd, 1), 0);
    pollfd ready{fd, POLLIN, 0};
    EXPECT_EQ(poll(&ready, 1, kWaitMs), 1) << "the bridge did not retry its connection";
    bridge.Stop();
    close(fd);

    EXPECT_THROW(VpcdBridge(card, 1, "localhost"), std::invalid_argument);
}

}  // namespace
