// tavro vcard from the outside: the program serves the stored card to a private
// pcscd, the operator takes it away after a download and back, and it ends on
// SIGTERM with the card's state saved, at once even while it delays an
// answer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <optional>
#include <thread>

#include "LogSide.h"
#include "SupportDownload.h"
#include "TransactionScript.h"
#include "cardlib/CWinScard.h"
#include "devices/CardStateFile.h"
#include "support/PrivatePcscd.h"
#include "support/TavroUser.h"
#include "support/ThroughReader.h"

using namespace DevicesTest;
using Norvane::SmartCard::CApduCommand;
using Norvane::SmartCard::CWinScard;
using TavroTest::PrivatePcscd;
using TavroTest::ThroughReader;

namespace {

TEST(VcardProgram, ServesTheStoredCardAndTheOperatorTakesItAwayAndBack) {
    std::unique_ptr<PrivatePcscd> pcscd;
    ASSERT_NO_THROW(pcscd = std::make_unique<PrivatePcscd>());
    TavroTest::TavroUser user;
    const std::string& home = user.home;
    Script script = MakeScript({
        {"00A4040007A0000000031010", Tlv("6F", Tlv("84", "A0000000031010")) + "9000"},
        {"80A8000002", Tlv("80", "1C0008010100") + "9000"},
    });
    const std::string scriptFile = home + "/script.txt";
    std::ofstream(scriptFile) << script.text;
    user.StartVcard(
        {"--port", std::to_string(pcscd->VpcdPort()), "--pick-up", "50", "--away", "1500", "--script", scriptFile});
    ASSERT_GT(user.vcard, 0);
    const std::string kReader = PrivatePcscd::ReaderName(0);
    {
        CWinScard reader{Norvane::SmartCard::MakePcscBackend()};
        ASSERT_EQ(reader.EstablishContext(0), 0);
        ASSERT_TRUE(pcscd->WaitForCard(kReader, true)) << pcscd->Log();
        ASSERT_EQ(reader.Connect(kReader, 2), 0);
        EXPECT_EQ(reader.GetCardSoftwareVersion(), "07.05");
        ThroughReader card(reader);
        Download d = DownloadOf(script.expected);
        ASSERT_EQ(RunDownload(card, d), "");
        // The operator takes the card once the tool has let go of it.
        reader.DisConnect();
        EXPECT_TRUE(pcscd->WaitForCard(kReader, false)) << pcscd->Log();
        ASSERT_TRUE(pcscd->WaitForCard(kReader, true)) << pcscd->Log();
        ASSERT_EQ(reader.Connect(kReader, 2), 0);
        UploadView view = Upload(card, true);
        EXPECT_EQ(view.lines, (std::vector<std::string>{"00A4040007A0000000031010", "80A80000028300"}));
        reader.DisConnect();
        reader.ReleaseContext();
    }
    const std::optional<int> status = user.TerminateVcard(std::chrono::seconds(60));
    ASSERT_TRUE(status) << "tavro vcard did not end on SIGTERM";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;

    const auto stateFile = TavroDevices::CardStateFilePath(home);
    struct stat st {};
    ASSERT_EQ(stat(stateFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(TavroDevices::LoadCardState(stateFile).commandRecord.size(), 13u + 8);
}

TEST(VcardProgram, EndsAtOnceOnSigtermWhileItDelaysAnAnswer) {
    std::unique_ptr<PrivatePcscd> pcscd;
    ASSERT_NO_THROW(pcscd = std::make_unique<PrivatePcscd>());
    TavroTest::TavroUser user;
    constexpr auto kDelay = std::chrono::seconds(90);
    user.StartVcard({"--port", std::to_string(pcscd->VpcdPort()), "--no-operator", "--delay",
                     std::to_string(std::chrono::milliseconds(kDelay).count())});
    ASSERT_GT(user.vcard, 0);
    const std::string kReader = PrivatePcscd::ReaderName(0);
    ASSERT_TRUE(pcscd->WaitForCard(kReader, true)) << pcscd->Log();
    CWinScard reader{Norvane::SmartCard::MakePcscBackend()};
    ASSERT_EQ(reader.EstablishContext(0), 0);
    ASSERT_EQ(reader.Connect(kReader, 2), 0);
    // The command waits in the card's pause; it ends when the card goes.
    auto pending = std::async(std::launch::async, [&] { return reader.Transmit(CApduCommand("D050000004")); });
    // A head start for the command to reach the card; the test holds without it.
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    const std::optional<int> status = user.TerminateVcard(kDelay / 3);
    ASSERT_TRUE(status) << "tavro vcard waited out its delay";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_NE(pending.get().m_CardStatus, 0) << "the card left without answering";
    reader.DisConnect();
    reader.ReleaseContext();
}

}  // namespace
