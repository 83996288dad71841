// Clients that send what no card expects, through a private pcscd and the vpcd
// driver to the bridge. vpcd waits for an answer to every command without a
// timeout and pcscd holds the reader while it waits, so a command left
// unanswered blocks every client of the reader: each one must get an answer.
#include <winscard.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "devices/FixedAnswerCard.h"
#include "devices/VpcdBridge.h"
#include "support/PrivatePcscd.h"

using TavroDevices::FixedAnswerCard;
using TavroDevices::VpcdBridge;
using TavroTest::PrivatePcscd;
using Bytes = std::vector<uint8_t>;

namespace {

// Well above anything the stack takes, below the test's own timeout.
constexpr auto kAnswerWithin = std::chrono::seconds(20);

struct Reply {
    LONG rv = SCARD_F_UNKNOWN_ERROR;
    Bytes bytes;
};

// One raw SCardTransmit on a connection of its own: the reader object of
// cardlib refuses the commands these tests are about.
Reply TransmitRaw(const std::string& reader, const Bytes& command) {
    Reply reply;
    SCARDCONTEXT context = 0;
    if ((reply.rv = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context)) != SCARD_S_SUCCESS)
        return reply;
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    reply.rv = SCardConnect(context, reader.c_str(), SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card,
                            &protocol);
    if (reply.rv == SCARD_S_SUCCESS) {
        const SCARD_IO_REQUEST* pci = protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
        unsigned char buffer[MAX_BUFFER_SIZE_EXTENDED];
        DWORD length = sizeof buffer;
        reply.rv = SCardTransmit(card, pci, command.data(), command.size(), nullptr, buffer, &length);
        if (reply.rv == SCARD_S_SUCCESS) reply.bytes.assign(buffer, buffer + length);
        SCardDisconnect(card, SCARD_LEAVE_CARD);
    }
    SCardReleaseContext(context);
    return reply;
}

class OddClient : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_THROW(pcscd = std::make_unique<PrivatePcscd>());
        bridge = std::make_unique<VpcdBridge>(card, pcscd->VpcdPort());
        bridge->Start();
        ASSERT_TRUE(pcscd->WaitForCard(kReader, true)) << pcscd->Log();
    }
    void TearDown() override { bridge.reset(); }

    // The transmit on a thread of its own, so that a wedged reader fails the
    // test instead of hanging it: stopping the bridge then takes the card
    // away, which ends the transmit.
    Reply TransmitOrFail(const Bytes& command) {
        auto pending = std::async(std::launch::async, [&] { return TransmitRaw(kReader, command); });
        if (pending.wait_for(kAnswerWithin) != std::future_status::ready) {
            ADD_FAILURE() << "no answer: the reader is wedged\n" << pcscd->Log();
            bridge->Stop();
        }
        return pending.get();
    }

    const std::string kReader = PrivatePcscd::ReaderName(0);
    std::unique_ptr<PrivatePcscd> pcscd;
    FixedAnswerCard card;
    std::unique_ptr<VpcdBridge> bridge;
};

TEST_F(OddClient, CommandsShorterThanAHeaderAreWrongLengthAndTheReaderServesOn) {
    // One byte is what vpcd's own power and reset messages look like; 00, 01
    // and 02 are those very bytes, and only what follows tells them apart.
    for (const Bytes& command :
         {Bytes{0xD0}, Bytes{0x00}, Bytes{0x01}, Bytes{0x02}, Bytes{0xD0, 0x50}, Bytes{0xD0, 0x50, 0x00}}) {
        const Reply reply = TransmitOrFail(command);
        ASSERT_EQ(reply.rv, SCARD_S_SUCCESS) << std::hex << reply.rv << " for " << int(command[0]);
        EXPECT_EQ(reply.bytes, (Bytes{0x67, 0x00})) << "length " << command.size();
    }
    const Reply version = TransmitOrFail({0xD0, 0x50, 0x00, 0x00, 0x04});
    EXPECT_EQ(version.bytes, (Bytes{0x00, 0x07, 0x00, 0x02, 0x90, 0x00}));
    EXPECT_EQ(bridge->ConnectionCount(), 1) << "the card never left the reader";
}

}  // namespace
