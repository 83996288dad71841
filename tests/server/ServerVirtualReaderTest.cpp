// The server on the in-process virtual reader with a fixed-answer card: the
// wiring the product uses without a PC/SC service.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "core/Sleeper.h"

#include "devices/FixedAnswerCard.h"
#include "server/ServerFixture.h"

namespace {

struct ServerOnVirtualReader {
    explicit ServerOnVirtualReader(std::string onlyReader = {}) {
        ::unsetenv("KESTRIX50_HOME");
        settings->Set("DataRoot", TavroTest::FreshTempDir("root").string());
        TavroServer::ReaderWiring wiring;
        wiring.backend = "virtual";
        wiring.virtualCard = [c = card] { return c; };
        wiring.onlyReader = std::move(onlyReader);
        TavroServer::ServerServices services;
        services.settings = settings;
        services.messageBox = boxes;
        services.readerBackend = TavroServer::MakeReaderBackendFactory(wiring);
        server = std::make_unique<TavroServer::KestrixTavroServer>(false, std::move(services));
    }
    std::shared_ptr<TavroDevices::FixedAnswerCard> card = std::make_shared<TavroDevices::FixedAnswerCard>();
    std::shared_ptr<Tavro::MemorySettings> settings = std::make_shared<Tavro::MemorySettings>();
    std::shared_ptr<Tavro::RecordingMessageBox> boxes = std::make_shared<Tavro::RecordingMessageBox>();
    std::unique_ptr<TavroServer::KestrixTavroServer> server;
};

TEST(ServerVirtualReader, FindsTheReaderTheCardAndItsIdentity) {
    ServerOnVirtualReader s;
    s.card->SetVersion({0x00, 0x07, 0x00, 0x02});
    s.card->SetTestFileName("VISA_ADVT_01.txt");
    ASSERT_EQ(s.server->ServerSettings("", "", "Kestrix Virtual Reader 0"), 0);

    EXPECT_EQ(s.server->AnswerToReset().Response, "3BE000008131FE45EB");
    EXPECT_EQ(s.server->m_ActiveDevice, "Kestrix Virtual Reader 0");
    EXPECT_EQ(s.server->GetCardVersion().Version, "07.02");
    EXPECT_EQ(s.server->GetLoadedScriptName().Name, "VISA_ADVT_01.txt");
    EXPECT_TRUE(s.server->LastCardActionOK());
    EXPECT_TRUE(s.boxes->Shown().empty());
}

TEST(ServerVirtualReader, CardLeavingAndComingBack) {
    ServerOnVirtualReader s;
    s.server->DiscoverDevices();
    ASSERT_TRUE(s.server->CheckForCardPresence());

    s.card->SetPresent(false);
    EXPECT_FALSE(s.server->CheckForCardPresence());
    EXPECT_FALSE(s.server->CheckForCardPresence());
    // Without a card the queries give empty texts and the reader library's error.
    EXPECT_EQ(s.server->GetCardVersion().Version, "");
    EXPECT_FALSE(s.server->LastCardActionOK());
    EXPECT_EQ(s.server->AnswerToReset().Response, "");

    s.card->SetPresent(true);
    EXPECT_TRUE(s.server->CheckForCardPresence());
    EXPECT_EQ(s.server->GetCardVersion().Version, "07.02");
    EXPECT_TRUE(s.boxes->Shown().empty());
}

TEST(ServerVirtualReader, OneReaderAloneOrAllWhenItIsNotThere) {
    ServerOnVirtualReader chosen("Kestrix Virtual Reader 0");
    EXPECT_EQ(chosen.server->DiscoverDevices(), std::vector<std::string>{"Kestrix Virtual Reader 0"});
    ServerOnVirtualReader absent("Reader Z");
    EXPECT_EQ(absent.server->ServerSettings("", "", "Reader Z"), TavroServer::ServerStatus::UnknownDefaultDevice);
    EXPECT_EQ(absent.server->ActiveCardCouplers(), std::vector<std::string>{"Kestrix Virtual Reader 0"});
}

// Without a card of the caller's the virtual reader holds the data root's
// simulator card, which pauses with the sleeper the wiring gives and keeps it
// as long as the card lives; without a sleeper it is refused, not made with
// pauses of its own.
TEST(ServerVirtualReader, TheStoredCardKeepsTheSleeperItIsGiven) {
    ::unsetenv("KESTRIX50_HOME");
    Tavro::MemorySettings settings;
    settings.Set("DataRoot", TavroTest::FreshTempDir("root").string());
    TavroServer::ReaderWiring wiring;
    wiring.backend = "virtual";
    EXPECT_THROW(static_cast<void>(TavroServer::MakeReaderBackend(wiring, settings)), std::invalid_argument);

    auto sleeper = std::make_shared<Tavro::FastSleeper>();
    const std::weak_ptr<Tavro::Sleeper> given = sleeper;
    wiring.sleeper = std::move(sleeper);
    {
        Norvane::SmartCard::CWinScard reader(TavroServer::MakeReaderBackend(wiring, settings));
        wiring.sleeper.reset();
        ASSERT_EQ(reader.EstablishContext(0), 0);
        EXPECT_EQ(reader.Connect("Kestrix Virtual Reader 0", 2), 0);
        EXPECT_FALSE(reader.GetCardSoftwareVersion().empty());
        EXPECT_FALSE(given.expired());
    }
    EXPECT_TRUE(given.expired());
}

}  // namespace
