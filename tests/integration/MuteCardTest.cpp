// Card failures as a user meets them through a private pcscd, told once.
//
// A card in the reader that gives no answer to reset:
// tavro vcard --mute behind a private pcscd, and tavro download waiting on
// the tool's reader until STOP. The wait asks for the card again and again;
// the power-on failure is said once, with the code of the call that failed.
//
// vpcd has no way to fail a power on while the card stays: pcscd sees the
// mute card as one whose answer to reset is a lone 00, and refuses a
// connection to it with its own code. The test asks pcscd for that code and
// expects the box to name it.
#include <winscard.h>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "support/PrivatePcscd.h"
#include "support/ShortSample.h"
#include "support/TavroUser.h"

using TavroTest::PrivatePcscd;
using TavroTest::TavroUser;

namespace {

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// tavro download through pcscd in the background, until the failure box is
// on standard error and the wait has gone on for two seconds more (the old
// flood wrote hundreds of thousands of boxes a second); then Ctrl-C. A
// watchdog ends a run that would hang. The shell's exit status is tavro's.
int DownloadUntilTheFailureThenStop(const TavroUser& user, const std::string& script, const std::string& errFile) {
    const std::string command = "cd '" + user.work + "' && { env KESTRIX50_HOME='" + user.home + "' XDG_CONFIG_HOME='" +
                                user.config + "' TAVRO_READER_BACKEND=pcsc '" + TAVRO_BINARY + "' download --reader '" +
                                PrivatePcscd::ReaderName(0) + "' '" + script + "' </dev/null >/dev/null 2>'" + errFile +
                                "' & p=$!; " + "(sleep 60; kill -9 $p) >/dev/null 2>&1 & w=$!; " +
                                "until grep -q 'Failed to power on' '" + errFile +
                                "' || ! kill -0 $p 2>/dev/null; do sleep 0.05; done; " +
                                "sleep 2; kill -INT $p; wait $p; s=$?; kill $w; exit $s; }";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The code pcscd gives a shared connection to reader's card, as 0x%08X text.
std::string SharedConnectCode(const std::string& reader) {
    SCARDCONTEXT context = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS) return "no context";
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    const LONG rv = SCardConnect(context, reader.c_str(), SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1,
                                 &card, &protocol);
    if (rv == SCARD_S_SUCCESS) SCardDisconnect(card, SCARD_LEAVE_CARD);
    SCardReleaseContext(context);
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(static_cast<uint32_t>(rv)));
    return text;
}

TEST(MuteCardThroughPcscd, TheWaitSaysThePowerOnFailureOnceWithTheCodeOfTheFailedCall) {
    std::unique_ptr<PrivatePcscd> pcscd;
    ASSERT_NO_THROW(pcscd = std::make_unique<PrivatePcscd>());
    TavroUser user;
    user.StartVcard({"--port", std::to_string(pcscd->VpcdPort()), "--no-operator", "--mute"});
    ASSERT_GT(user.vcard, 0);
    ASSERT_TRUE(pcscd->WaitForCard(PrivatePcscd::ReaderName(0), true)) << pcscd->Log() << user.VcardErrors();

    const std::string refused = SharedConnectCode(PrivatePcscd::ReaderName(0));
    ASSERT_NE(refused, "0x00000000") << "the mute card took a connection";

    const std::string errFile = user.root + "/download.err";
    const int status =
        DownloadUntilTheFailureThenStop(user, TavroTest::ShortSample("sample1-pse-dda-online.txt"), errFile);
    const std::string err = TavroUser::ReadWhole(errFile);
    EXPECT_EQ(status, 255) << err;
    EXPECT_EQ(Count(err, "Failed to power on Smartcard!"), 1u) << err.substr(0, 4000);
    // The code of the failed connection (not the invalid handle of a reset
    // with no connection to reset).
    EXPECT_NE(err.find("Error Code: " + refused), std::string::npos) << refused << "\n" << err.substr(0, 4000);
    EXPECT_EQ(err.find("0x80100003"), std::string::npos) << err.substr(0, 4000);
    EXPECT_NE(err.find("tavro download: exit 255: stopped by the operator"), std::string::npos) << err.substr(0, 4000);
    EXPECT_TRUE(user.TerminateVcard(std::chrono::seconds(30))) << user.VcardErrors();
}

}  // namespace

namespace {

// A card command refused in the middle of a download: the console window's
// Result says the card layer's text, and the command's last line says the
// exit status and the server's status without saying the text again.
TEST(RefusedCardCommandThroughPcscd, TheFailureIsSaidOnceWithExitAndStatus) {
    std::unique_ptr<PrivatePcscd> pcscd;
    ASSERT_NO_THROW(pcscd = std::make_unique<PrivatePcscd>());
    TavroUser user;
    user.StartVcard({"--port", std::to_string(pcscd->VpcdPort()), "--no-operator", "--refuse-at", "4"});
    ASSERT_GT(user.vcard, 0);
    ASSERT_TRUE(pcscd->WaitForCard(PrivatePcscd::ReaderName(0), true)) << pcscd->Log() << user.VcardErrors();
    const TavroTest::TavroRun run = user.Run(
        {"download", "--reader", PrivatePcscd::ReaderName(0), TavroTest::ShortSample("sample1-pse-dda-online.txt")},
        {"TAVRO_READER_BACKEND=pcsc"});
    EXPECT_EQ(run.status, 250) << run.err;
    const std::string failure = "D0340000C0 Sending csOutputResponseArea block 00";
    EXPECT_EQ(Count(run.err, failure), 1u) << run.err;
    EXPECT_NE(run.err.find("Result: !! " + failure + "\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1),
              "tavro download: exit 250: status 65530, as the Result line above says\n")
        << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(user.TerminateVcard(std::chrono::seconds(30))) << user.VcardErrors();
}

}  // namespace
