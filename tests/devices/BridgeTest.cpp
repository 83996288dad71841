// The simulator card behind the vpcd bridge, through a private pcscd: real
// PC/SC, the card's own command set, and the operator taking it away and back.
#include <gtest/gtest.h>

#include <memory>

#include "LogSide.h"
#include "SupportDownload.h"
#include "TransactionScript.h"
#include "cardlib/CWinScard.h"
#include "devices/VirtualCardHost.h"
#include "devices/VpcdBridge.h"
#include "support/PrivatePcscd.h"
#include "support/ThroughReader.h"

using namespace TavroDevices;
using namespace DevicesTest;
using Norvane::SmartCard::CWinScard;
using TavroTest::PrivatePcscd;
using TavroTest::ThroughReader;

namespace {

class Bridge : public ::testing::TestWithParam<Protocol> {
protected:
    void SetUp() override {
        ASSERT_NO_THROW(pcscd = std::make_unique<PrivatePcscd>());
        policy.scriptText = SmallScript().text;
        policy.pickUp = std::chrono::milliseconds(50);
        // Long enough for pcscd's 400 ms poll to see the card gone.
        policy.away = std::chrono::milliseconds(1500);
        host = std::make_unique<VirtualCardHost>("", policy, Tavro::DefaultSleeper());
        CardState state;
        state.variant.protocol = GetParam();
        host->Card().SetState(state);
        bridge = std::make_unique<VpcdBridge>(host->ReaderDevice(), pcscd->VpcdPort());
        host->SetMoveListener([this] { bridge->NotifyPresenceChanged(); });
        bridge->Start();
        ASSERT_EQ(reader.EstablishContext(0), 0);
    }
    void TearDown() override {
        reader.ReleaseContext();
        if (host) host->SetMoveListener({});
        bridge.reset();
        host.reset();
    }
    void ConnectCard() {
        ASSERT_TRUE(pcscd->WaitForCard(kReader, true)) << pcscd->Log();
        ASSERT_EQ(reader.Connect(kReader, 2), 0);
        ASSERT_EQ(reader.ReConnect(), 0);
    }

    const std::string kReader = PrivatePcscd::ReaderName(0);
    OperatorPolicy policy;
    std::unique_ptr<PrivatePcscd> pcscd;
    std::unique_ptr<VirtualCardHost> host;
    std::unique_ptr<VpcdBridge> bridge;
    CWinScard reader{Norvane::SmartCard::MakePcscBackend()};
};

TEST_P(Bridge, DownloadTransactionAwayAndBackThenUpload) {
    ConnectCard();
    EXPECT_EQ(reader.m_ActiveProtocol & 3, GetParam() == Protocol::T0 ? 1u : 2u);
    EXPECT_EQ(reader.GetCardSoftwareVersion(), "07.05");

    ThroughReader card(reader);
    Script script = SmallScript();
    Download d = DownloadOf(script.expected);
    ASSERT_EQ(RunDownload(card, d), "");

    // The tool lets go of the card (pcscd powers it down); the operator takes
    // it to the terminal and brings it back.
    reader.DisConnect();
    EXPECT_TRUE(pcscd->WaitForCard(kReader, false)) << pcscd->Log();
    ConnectCard();
    ASSERT_TRUE(host->WaitIdle(std::chrono::seconds(10)));
    UploadView view = Upload(card, GetParam() == Protocol::T1);
    std::vector<std::string> sent = {"00A4040007A0000000031010", "80A80000028300", "00B2010C00"};
    // Under T=0 the card asks for the record again with the right Le.
    if (GetParam() == Protocol::T0) sent.push_back("00B2010C0C");
    EXPECT_EQ(view.lines, sent);
    EXPECT_GE(bridge->ConnectionCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(Protocols, Bridge, ::testing::Values(Protocol::T1, Protocol::T0),
                         [](const auto& p) { return p.param == Protocol::T0 ? "T0" : "T1"; });

}  // namespace
