// The server's search for a card and the answer to reset.
#include <gtest/gtest.h>

#include "server/ServerFixture.h"

namespace {

namespace SC = Norvane::SmartCard;
using TavroServer::CardInterfaceType;

constexpr int32_t kNoCard = SC::SCARD_E_NO_SMARTCARD_CODE;
constexpr int32_t kRemoved = SC::SCARD_W_REMOVED_CARD_CODE;
constexpr int32_t kSharing = SC::SCARD_E_SHARING_VIOLATION_CODE;
constexpr int32_t kUnresponsive = SC::SCARD_W_UNRESPONSIVE_CARD_CODE;
constexpr int32_t kInternal = SC::SCARD_F_INTERNAL_ERROR_CODE;
constexpr int32_t kCancelled = SC::SCARD_E_CANCELLED_CODE;

struct SearchCase {
    const char* name;
    int32_t connectA, connectB, reconnect;
    bool present;
    std::string device;
    std::vector<std::string> tried;
    bool powerOnBox;
};
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class CardSearch : public testing::TestWithParam<SearchCase> {};

TEST_P(CardSearch, TriesTheReadersInOrder) {
    const SearchCase& c = GetParam();
    TavroTest::ServerOnScriptedReaders s;
    s.server->DiscoverDevices();
    s.backend->connectCodes = {{"Reader A", c.connectA}, {"Reader B", c.connectB}};
    s.backend->reconnectCode = c.reconnect;
    s.backend->calls.clear();

    EXPECT_EQ(s.server->CheckForCardPresence(), c.present);
    EXPECT_EQ(s.server->m_CardPresent, c.present);
    EXPECT_EQ(s.server->m_ActiveDevice, c.device);
    EXPECT_EQ(s.server->m_CardInterfaceType, c.present ? CardInterfaceType::Dual : CardInterfaceType::None);
    EXPECT_EQ(s.backend->SharedConnects(), c.tried);
    EXPECT_EQ(s.boxes->Shown().size(), c.powerOnBox ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CardSearch,
    testing::Values(
        SearchCase{"CardInFirstReader", 0, 0, 0, true, "Reader A", {"Reader A"}, false},
        SearchCase{"NoCardThenCard", kNoCard, 0, 0, true, "Reader B", {"Reader A", "Reader B"}, false},
        SearchCase{
            "RemovedCountsAsNoCard", kRemoved, 0, kUnresponsive, true, "Reader B", {"Reader A", "Reader B"}, false},
        SearchCase{"NoCardAnywhere", kNoCard, kNoCard, 0, false, "", {"Reader A", "Reader B"}, false},
        SearchCase{"RefusedButResetWorks", kSharing, 0, 0, true, "Reader A", {"Reader A"}, false},
        SearchCase{
            "RefusedAndResetFindsNoCard", kSharing, 0, kRemoved, true, "Reader B", {"Reader A", "Reader B"}, false},
        // A card that will not power on stops the search: the next reader is never tried.
        SearchCase{"PowerOnFailureStops", kSharing, 0, kUnresponsive, false, "", {"Reader A"}, true},
        SearchCase{"InternalErrorStops", kSharing, 0, kInternal, false, "", {"Reader A"}, true},
        // STOP broke off the call: the search ends, and the card is not blamed.
        SearchCase{"StoppedConnectEndsTheSearchUntold", kCancelled, 0, 0, false, "", {"Reader A"}, false},
        SearchCase{"StoppedResetEndsTheSearchUntold", kSharing, 0, kCancelled, false, "", {"Reader A"}, false}),
    [](const testing::TestParamInfo<SearchCase>& p) { return std::string(p.param.name); });

TEST(CardSearch, PowerOnFailureBoxNamesTheCode) {
    TavroTest::ServerOnScriptedReaders s;
    s.server->DiscoverDevices();
    s.backend->connectCodes = {{"Reader A", kSharing}};
    s.backend->reconnectCode = kUnresponsive;
    s.server->CheckForCardPresence();
    auto shown = s.boxes->Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Failed to power on Smartcard!\r\n\r\nError Code: 0x80100066\r\nscripted error " +
                                 std::to_string(kUnresponsive) +
                                 "\r\n\r\nIf this error is not cleared on next attempt it is recommended\r\n"
                                 "that you remove and re-present the card to the coupler\r\n"
                                 "and make sure the coupler is not indicating an error.\r\n");
    EXPECT_EQ(shown[0].caption, "TavroServer");
    EXPECT_EQ(shown[0].buttons, Tavro::MessageButtons::OK);
    EXPECT_EQ(shown[0].icon, Tavro::MessageIcon::Error);
}

// A wait for a card searches again and again: the operator is told once, and
// again only when the failure changes or comes back after a card was found.
TEST(CardSearch, PowerOnFailureIsShownOnceUntilItChanges) {
    TavroTest::ServerOnScriptedReaders s;
    s.server->DiscoverDevices();
    s.backend->connectCodes = {{"Reader A", kUnresponsive}};
    s.backend->reconnectCode = kUnresponsive;
    for (int pass = 0; pass < 5; ++pass) EXPECT_FALSE(s.server->CheckForCardPresence());
    EXPECT_EQ(s.boxes->Shown().size(), 1u);

    s.backend->reconnectCode = kSharing;
    for (int pass = 0; pass < 5; ++pass) EXPECT_FALSE(s.server->CheckForCardPresence());
    EXPECT_EQ(s.boxes->Shown().size(), 2u);

    s.backend->connectCodes = {{"Reader A", kNoCard}};
    EXPECT_FALSE(s.server->CheckForCardPresence());
    s.backend->connectCodes = {{"Reader A", kUnresponsive}};
    EXPECT_FALSE(s.server->CheckForCardPresence());
    EXPECT_EQ(s.boxes->Shown().size(), 3u);
}

TEST(CardSearch, InternalErrorReleasesTheContext) {
    TavroTest::ServerOnScriptedReaders s;
    s.server->DiscoverDevices();
    s.backend->connectCodes = {{"Reader A", kSharing}};
    s.backend->reconnectCode = kInternal;
    s.backend->calls.clear();
    s.server->CheckForCardPresence();
    ASSERT_FALSE(s.backend->calls.empty());
    EXPECT_EQ(s.backend->calls.back(), "ReleaseContext");
}

TEST(CardSearch, ConnectedCardIsOnlyCheckedUntilItLeaves) {
    TavroTest::ServerOnScriptedReaders s;
    s.server->DiscoverDevices();
    s.backend->connectCodes = {{"Reader B", 0}};
    ASSERT_TRUE(s.server->CheckForCardPresence());

    // Still there: a status query, no new search.
    s.backend->calls.clear();
    EXPECT_TRUE(s.server->CheckForCardPresence());
    EXPECT_TRUE(s.backend->SharedConnects().empty());
    EXPECT_TRUE(s.backend->Called("Status"));

    // Gone: this call only notices it and gives false; the next one searches again.
    s.backend->statusCode = kRemoved;
    s.backend->connectCodes = {{"Reader B", kNoCard}};
    s.backend->calls.clear();
    EXPECT_FALSE(s.server->CheckForCardPresence());
    EXPECT_EQ(s.server->m_ActiveDevice, "");
    EXPECT_TRUE(s.backend->Called("Disconnect"));
    EXPECT_TRUE(s.backend->SharedConnects().empty());
    EXPECT_FALSE(s.server->CheckForCardPresence());
    EXPECT_EQ(s.backend->SharedConnects(), (std::vector<std::string>{"Reader A", "Reader B"}));

    // Back again.
    s.backend->statusCode = 0;
    s.backend->connectCodes = {{"Reader B", 0}};
    EXPECT_TRUE(s.server->CheckForCardPresence());
    EXPECT_EQ(s.server->m_ActiveDevice, "Reader B");
}

TEST(AnswerToReset, HexOfTheResetAnswerOrEmptyWithoutACard) {
    TavroTest::ServerOnScriptedReaders s;
    s.server->DiscoverDevices();
    EXPECT_EQ(s.server->AnswerToReset().Response, "");

    s.backend->connectCodes = {{"Reader A", 0}};
    TavroServer::ATR atr = s.server->AnswerToReset();
    EXPECT_EQ(atr.Response, "3B021450");
    EXPECT_EQ(atr.Status, 0);

    // A reset that fails leaves the text empty even with the card connected.
    s.backend->reconnectCode = kUnresponsive;
    EXPECT_EQ(s.server->AnswerToReset().Response, "");
}

}  // namespace
