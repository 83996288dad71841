// The server through the real PC/SC stack: a private pcscd with the vpcd
// driver, and a fixed-answer card served to it as a virtual card.
#include <gtest/gtest.h>

#include <algorithm>

#include "devices/FixedAnswerCard.h"
#include "devices/VpcdBridge.h"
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

}  // namespace
