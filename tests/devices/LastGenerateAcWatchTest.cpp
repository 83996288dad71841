// When terminal software in the terminal's slot has had its last GENERATE AC:
// the exchanges of a card session, and whether letting the card go after
// them ends the transaction.
#include <gtest/gtest.h>

#include "devices/LastGenerateAcWatch.h"

using namespace TavroDevices;

namespace {

struct Session {
    const char* what;
    std::vector<std::pair<const char*, const char*>> exchanges;  // command, answer ("" for none)
    bool last;
};

// Format 1 answers: 80 len CID ATC(2) AC(8); format 2: 77 with 9F27.
const char* kArqc1 = "800B80000112233445566778889000";
const char* kTc1 = "800B40000112233445566778889000";
const char* kAac1 = "800B00000112233445566778889000";
const char* kArqc2 =
    "77149F2701809F360200019F26081122334455667788"
    "9000";
const char* kTc2 =
    "77149F2701409F360200019F26081122334455667788"
    "9000";
const char* kFirstGac = "80AE80000B0102030405060708090A0B";
const char* kSecondGac = "80AE40000B0102030405060708090A0B";

TEST(LastGenerateAcWatch, TheLastGenerateAcOfASession) {
    const std::vector<Session> sessions = {
        {"no command", {}, false},
        {"no GENERATE AC", {{"00A4040007A0000000031010", "9000"}, {"80A8000002830000", "9000"}}, false},
        {"a TC", {{kFirstGac, kTc1}}, true},
        {"an AAC", {{kFirstGac, kAac1}}, true},
        {"an ARQC: the terminal goes online", {{kFirstGac, kArqc1}}, false},
        {"an ARQC of format 2", {{kFirstGac, kArqc2}}, false},
        {"a TC of format 2", {{kFirstGac, kTc2}}, true},
        {"the second after an ARQC", {{kFirstGac, kArqc1}, {"80CA9F3600", "9F360200019000"}, {kSecondGac, kTc1}}, true},
        {"a second refused", {{kFirstGac, kArqc1}, {kSecondGac, "6985"}}, true},
        {"a first refused", {{kFirstGac, "6985"}}, true},
        {"an ARQC through GET RESPONSE", {{kFirstGac, "610D"}, {"00C000000D", kArqc1}}, false},
        {"a TC through GET RESPONSE", {{kFirstGac, "610D"}, {"00C000000D", kTc1}}, true},
        {"data never asked for", {{kFirstGac, "610D"}}, true},
        {"an ARQC after a 6Cxx", {{kFirstGac, "6C0D"}, {"80AE80000B0102030405060708090A0B0D", kArqc1}}, false},
        {"a GET RESPONSE that is not the GENERATE AC's",
         {{kFirstGac, kArqc1}, {"00B2010C00", "610D"}, {"00C000000D", kTc1}},
         false},
        {"no answer: the card was lost in it", {{kFirstGac, ""}}, false},
        {"commands after the last", {{kFirstGac, kTc1}, {"80CA9F3600", "9F360200019000"}}, true},
        {"an answer that is no template", {{kFirstGac, "01029000"}}, true},
    };
    for (const Session& s : sessions) {
        LastGenerateAcWatch watch;
        for (const auto& [command, answer] : s.exchanges) {
            std::optional<Bytes> a;
            if (*answer) a = FromHex(answer);
            watch.Exchanged(FromHex(command), a);
        }
        EXPECT_EQ(watch.Reached(), s.last) << s.what;
    }
}

TEST(LastGenerateAcWatch, ACardSessionOfItsOwnBeginsAtPowerOn) {
    LastGenerateAcWatch watch;
    watch.Exchanged(FromHex(kFirstGac), FromHex(kTc1));
    ASSERT_TRUE(watch.Reached());
    watch.PoweredOn();
    EXPECT_FALSE(watch.Reached());
    // The first of the new session is a first again.
    watch.Exchanged(FromHex(kFirstGac), FromHex(kArqc1));
    EXPECT_FALSE(watch.Reached());
}

}  // namespace
