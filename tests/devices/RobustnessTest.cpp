// Commands from outside (a vpcd socket, a terminal) and test files of any
// content: the card answers every command of four bytes or more with at least
// a status word, and never reads past what it holds (run under the sanitizers).
#include <gtest/gtest.h>

#include <random>

#include "SupportDownload.h"
#include "devices/SimulatorCard.h"

using namespace TavroDevices;

namespace {

Bytes RandomBytes(std::mt19937& random, std::size_t n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(random());
    return b;
}

TEST(Robustness, AnyCommandToEitherSideGetsAStatusWord) {
    std::mt19937 random(20261224);
    const std::vector<uint8_t> classes = {0xD0, 0xF0, 0xFC, 0x00, 0x80, 0x84};
    for (auto protocol : {Protocol::T0, Protocol::T1}) {
        CardState state;
        state.variant.protocol = protocol;
        SimulatorCard card(state);
        for (int round = 0; round < 3000; ++round) {
            // A command of a known class with random rest, or a whole random one.
            Bytes c = RandomBytes(random, 4 + random() % 270);
            if (round % 2) c[0] = classes[random() % classes.size()];
            if (round % 7 == 0) {
                // Some test file blocks of random content, so the terminal side has areas to read.
                c = Concat({{0xD0, static_cast<uint8_t>(round % 2 ? 0x32 : 0x34), 0x00,
                             static_cast<uint8_t>(random() % 11), 0xC0},
                            RandomBytes(random, 192),
                            {0x00}});
            }
            auto reply = card.ReaderSide().Exchange(c);
            ASSERT_TRUE(reply);
            ASSERT_GE(reply->size(), 2u) << ToHex(c);
        }
        card.MoveTo(CardPlace::Terminal);
        for (int session = 0; session < 20; ++session) {
            ASSERT_TRUE(card.TerminalSide().PowerOn());
            for (int round = 0; round < 200; ++round) {
                Bytes c = RandomBytes(random, 4 + random() % 60);
                if (round % 2) c[0] = classes[random() % classes.size()];
                auto reply = card.TerminalSide().Exchange(c);
                ASSERT_TRUE(reply);
                ASSERT_GE(reply->size(), 2u) << ToHex(c);
            }
        }
        EXPECT_LE(card.State().commandRecord.size(), kCommandRecordCapacity);
    }
}

TEST(Robustness, ShortCommandsAreWrongLength) {
    SimulatorCard card;
    for (const char* c : {"", "D0", "D050", "D05000"}) EXPECT_EQ(DevicesTest::Send(card.ReaderSide(), c), "6700") << c;
}

}  // namespace
