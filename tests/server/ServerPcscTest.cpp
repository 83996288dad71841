// The server through the real PC/SC stack: a private pcscd with the vpcd
// driver, and a fixed-answer card served to it as a virtual card.
#include <gtest/gtest.h>

#include <algorithm>

#include "devices/FixedAnswerCard.h"
#include "devices/VirtualCardHost.h"
#include "devices/VpcdBridge.h"
#include "server/CardCycleFixture.h"
#include "server/RecordingStatusView.h"
#include "server/ServerFixture.h"
#include "support/PrivatePcscd.h"

namespace {

class ServerPcsc : public testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("KESTRIX50_HOME");
        settings->Set("DataRoot", TavroTest::FreshTempDir("root").string());
        card.SetVersion({0x00, 0x07, 0x00, 0x05});
        card.SetTestFileName("MC_M-TIP01.txt");
        bridge.Start();
        ASSERT_TRUE(pcscd.WaitForCard(reader, true)) << pcscd.Log();

        TavroServer::ServerServices services;
        services.settings = settings;
        services.messageBox = boxes;
        TavroServer::ReaderWiring wiring;
        wiring.backend = "pcsc";
        services.readerBackend = TavroServer::MakeReaderBackendFactory(wiring);
        server = std::make_unique<TavroServer::KestrixTavroServer>(false, std::move(services));
    }
    // The server's PC/SC context goes before pcscd does.
    void TearDown() override { server.reset(); }

    void SetCardPresent(bool present) {
        card.SetPresent(present);
        bridge.NotifyPresenceChanged();
        ASSERT_TRUE(pcscd.WaitForCard(reader, present)) << pcscd.Log();
    }

    TavroTest::PrivatePcscd pcscd;
    const std::string reader = TavroTest::PrivatePcscd::ReaderName(0);
    TavroDevices::FixedAnswerCard card;
    TavroDevices::VpcdBridge bridge{card, pcscd.VpcdPort()};
    std::shared_ptr<Tavro::MemorySettings> settings = std::make_shared<Tavro::MemorySettings>();
    std::shared_ptr<Tavro::RecordingMessageBox> boxes = std::make_shared<Tavro::RecordingMessageBox>();
    std::unique_ptr<TavroServer::KestrixTavroServer> server;
};

TEST_F(ServerPcsc, FindsTheReaderAndTheCardAndReadsItsIdentity) {
    auto readers = server->DiscoverDevices();
    EXPECT_NE(std::find(readers.begin(), readers.end(), reader), readers.end());
    ASSERT_EQ(server->ServerSettings("", "", reader), 0);

    ASSERT_TRUE(server->CheckForCardPresence());
    EXPECT_EQ(server->m_ActiveDevice, reader);
    EXPECT_EQ(server->AnswerToReset().Response, "3BE000008131FE45EB");
    EXPECT_EQ(server->GetCardVersion().Version, "07.05");
    EXPECT_EQ(server->GetLoadedScriptName().Name, "MC_M-TIP01.txt");
    EXPECT_TRUE(server->LastCardActionOK());
    EXPECT_TRUE(boxes->Shown().empty());
}

TEST_F(ServerPcsc, SeesTheCardRemovedAndPresentedAgain) {
    server->DiscoverDevices();
    ASSERT_TRUE(server->CheckForCardPresence());

    SetCardPresent(false);
    // The first check notices the card has gone, the next searches and finds none.
    EXPECT_FALSE(server->CheckForCardPresence());
    EXPECT_EQ(server->m_ActiveDevice, "");
    EXPECT_FALSE(server->CheckForCardPresence());
    EXPECT_EQ(server->AnswerToReset().Response, "");

    SetCardPresent(true);
    EXPECT_TRUE(server->CheckForCardPresence());
    EXPECT_EQ(server->m_ActiveDevice, reader);
    EXPECT_EQ(server->GetCardVersion().Version, "07.05");
    EXPECT_TRUE(boxes->Shown().empty()) << boxes->Shown().front().text;
}

// The workflow's pauses at a tenth of their length, so that the card's
// operator and pcscd still see the order of things a person would.
class TenthSleeper : public Tavro::Sleeper {
public:
    void Sleep(std::chrono::milliseconds duration) override { real_.Sleep(duration / 10); }
    bool Sleep(std::chrono::milliseconds duration, std::stop_token stop) override {
        return real_.Sleep(duration / 10, stop);
    }

private:
    Tavro::RealSleeper real_;
};

// A server whose status windows are recording views without an operator of
// their own: the card's operator does what is to be done.
std::unique_ptr<TavroServer::KestrixTavroServer> CycleServer(TavroServer::ServerServices services,
                                                             std::shared_ptr<Tavro::Settings> settings) {
    settings->Set("DataRoot", TavroTest::FreshTempDir("root").string());
    services.settings = std::move(settings);
    services.messageBox = std::make_shared<Tavro::RecordingMessageBox>();
    services.statusWindowView = [] {
        return std::unique_ptr<TavroServer::StatusWindowView>(std::make_unique<TavroTest::RecordingStatusView>());
    };
    return std::make_unique<TavroServer::KestrixTavroServer>(false, std::move(services));
}

TavroDevices::OperatorPolicy CycleOperator(std::chrono::milliseconds pickUp, std::chrono::milliseconds away) {
    TavroDevices::OperatorPolicy policy;
    policy.pickUp = pickUp;
    policy.away = away;
    policy.profile = TavroTest::FixedTerminal();
    return policy;
}

// The whole test cycle through the real PC/SC stack, with the simulator card
// behind vpcd and its operator taking it to the terminal and back; the log is
// the one the in-process virtual reader gives for the same card and terminal.
TEST(ServerPcscCycle, WholeTestCycleGivesTheSameLogAsTheVirtualReader) {
    ::unsetenv("KESTRIX50_HOME");
    std::string pcscLog;
    {
        TavroTest::PrivatePcscd pcscd;
        const std::string reader = TavroTest::PrivatePcscd::ReaderName(0);
        // Away long enough for pcscd's 400 ms poll to see the card gone.
        TavroDevices::VirtualCardHost host(
            "", CycleOperator(std::chrono::milliseconds(50), std::chrono::milliseconds(1500)), Tavro::DefaultSleeper());
        TavroDevices::VpcdBridge bridge(host.ReaderDevice(), pcscd.VpcdPort());
        host.SetMoveListener([&bridge] { bridge.NotifyPresenceChanged(); });
        bridge.Start();
        ASSERT_TRUE(pcscd.WaitForCard(reader, true)) << pcscd.Log();

        TavroServer::ServerServices services;
        services.sleeper = std::make_shared<TenthSleeper>();
        TavroServer::ReaderWiring wiring;
        wiring.backend = "pcsc";
        services.readerBackend = TavroServer::MakeReaderBackendFactory(wiring);
        auto server = CycleServer(std::move(services), std::make_shared<Tavro::MemorySettings>());
        ASSERT_EQ(server->ServerSettings("", "", reader), 0);
        EXPECT_EQ(server->TestCycle(TavroTest::SampleScript()), 0) << server->ErrorMessage;
        pcscLog = server->LogText;
        EXPECT_EQ(server->m_ActiveDevice, reader);
        server.reset();  // its PC/SC context goes before pcscd does
        host.SetMoveListener({});
    }
    ASSERT_NE(pcscLog.find("\nT - "), std::string::npos) << pcscLog;

    Tavro::FastSleeper operatorSleeper;
    auto host = std::make_shared<TavroDevices::VirtualCardHost>(
        "", CycleOperator(std::chrono::milliseconds(0), std::chrono::milliseconds(0)), operatorSleeper);
    TavroServer::ServerServices services;
    services.sleeper = std::make_shared<Tavro::FastSleeper>();
    TavroServer::ReaderWiring wiring;
    wiring.backend = "virtual";
    wiring.virtualCard = [host] {
        return std::shared_ptr<Norvane::SmartCard::CardDevice>(host, &host->ReaderDevice());
    };
    services.readerBackend = TavroServer::MakeReaderBackendFactory(wiring);
    auto server = CycleServer(std::move(services), std::make_shared<Tavro::MemorySettings>());
    ASSERT_EQ(server->ServerSettings("", "", "Kestrix Virtual Reader 0"), 0);
    ASSERT_EQ(server->TestCycle(TavroTest::SampleScript()), 0) << server->ErrorMessage;
    EXPECT_EQ(pcscLog, server->LogText);
}

}  // namespace

namespace {

// A card in the reader that gives no answer to reset, served through pcscd:
// the wait for a card says so once, with the code of the call that failed.
TEST(ServerPcscMuteCard, PowerOnFailureIsSaidOnceWithTheResetsCode) {
    ::unsetenv("KESTRIX50_HOME");
    TavroTest::PrivatePcscd pcscd;
    const std::string reader = TavroTest::PrivatePcscd::ReaderName(0);
    TavroDevices::OperatorPolicy none;
    none.enabled = false;
    TavroDevices::VirtualCardHost host("", none, Tavro::DefaultSleeper());
    TavroDevices::FaultPlan mute;
    mute.mute = true;
    host.Card().SetFaults(mute);
    TavroDevices::VpcdBridge bridge(host.ReaderDevice(), pcscd.VpcdPort());
    bridge.Start();
    ASSERT_TRUE(pcscd.WaitForCard(reader, true)) << pcscd.Log();

    auto boxes = std::make_shared<Tavro::RecordingMessageBox>();
    TavroServer::ServerServices services;
    auto settings = std::make_shared<Tavro::MemorySettings>();
    settings->Set("DataRoot", TavroTest::FreshTempDir("root").string());
    services.settings = settings;
    services.messageBox = boxes;
    TavroServer::ReaderWiring wiring;
    wiring.backend = "pcsc";
    services.readerBackend = TavroServer::MakeReaderBackendFactory(wiring);
    auto server = std::make_unique<TavroServer::KestrixTavroServer>(false, std::move(services));
    ASSERT_EQ(server->ServerSettings("", "", reader), 0);
    for (int pass = 0; pass < 50; ++pass) EXPECT_FALSE(server->CheckForCardPresence());
    const auto shown = boxes->Shown();
    ASSERT_EQ(shown.size(), 1u);
    // The code of the reset that failed, not the "invalid handle" of a reset
    // with nothing to reset.
    EXPECT_EQ(shown[0].text.rfind("Failed to power on Smartcard!\r\n\r\nError Code: 0x801000", 0), 0u) << shown[0].text;
    EXPECT_EQ(shown[0].text.find("0x80100003"), std::string::npos) << shown[0].text;
    server.reset();
}

}  // namespace
