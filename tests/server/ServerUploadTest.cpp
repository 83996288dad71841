// UploadLog through the status window: the wait for the card's return and for
// its log, Force, NoScript, the Vetra card swap, and what the server hands over
// after an upload, a failure or a Stop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "script/NorvaneCrypto.h"
#include "server/CardCycleFixture.h"
#include "server/WindowFixture.h"
#include "server/frmStatusWindow.h"

namespace {

using TavroServer::ActionState;
using TavroServer::StatusBoxId;
using TavroServer::StatusWindowEvents;
using TavroTest::ReaderSideOf;
using TavroTest::RecordingStatusView;
using TavroTest::SampleScript;
using TavroTest::ServerWithWindow;
using TavroTest::ViewRecord;

void Stop(StatusWindowEvents& window) { window.btnStop_Click(); }

// How often a box has shown text.
int TimesShown(const ViewRecord& r, StatusBoxId box, const std::string& text) {
    int n = 0;
    for (const auto& b : r.boxes) n += b.box == box && b.text == text;
    return n;
}

struct CardAndServer {
    explicit CardAndServer(bool vetra = false, TavroDevices::Edition edition = TavroDevices::Edition::Standard)
        : card(MakeCard(edition)), s(ReaderSideOf(card), vetra) {}
    static std::shared_ptr<TavroDevices::SimulatorCard> MakeCard(TavroDevices::Edition edition) {
        TavroDevices::CardState state;
        state.variant.edition = edition;
        return std::make_shared<TavroDevices::SimulatorCard>(state);
    }
    // A download and the operator's transaction, ready for the upload.
    void DownloadAndTransact() {
        ASSERT_EQ(s.server->DownloadScript(SampleScript()), 0) << s.server->ErrorMessage;
        ASSERT_NO_FATAL_FAILURE(TavroTest::Transact(*card));
    }
    std::shared_ptr<TavroDevices::SimulatorCard> card;
    ServerWithWindow s;
};

TEST(UploadLog, AfterDownloadAndTransactionHandsOverTheLogInTheSameWindow) {
    CardAndServer c;
    ASSERT_NO_FATAL_FAILURE(c.DownloadAndTransact());
    const long long pausedBefore = c.s.sleeper->TotalMilliseconds();

    EXPECT_EQ(c.s.server->UploadLog(), 0) << c.s.server->ErrorMessage;
    EXPECT_TRUE(c.s.boxes->Shown().empty());
    ASSERT_EQ(c.s.records.size(), 1u) << "the upload reuses the window of the download";
    const ViewRecord& w = c.s.LastWindow();
    EXPECT_EQ(w.modalRuns, 2);
    EXPECT_THAT(c.s.server->LogText, testing::HasSubstr("\nT - "));
    EXPECT_THAT(c.s.server->LogText, testing::HasSubstr("sample1-pse-dda-online.txt"));
    EXPECT_THAT(c.s.server->GetUploadTestFileName(), testing::EndsWith("sample1-pse-dda-online.txt"));
    EXPECT_EQ(w.Now(StatusBoxId::Result), "Log Generated");
    EXPECT_EQ(w.Now(StatusBoxId::Action), "Uploading sample1-pse-dda-online.log");
    // The title carries the script's name: after the download the server's
    // current script is its full path, shown without folder and extension.
    EXPECT_EQ(w.Title(), " Uploading log: sample1-pse-dda-online");
    ASSERT_FALSE(w.statusSigns.empty());
    EXPECT_EQ(w.statusSigns.back().first, TavroServer::kLawnGreen);
    EXPECT_EQ(w.statusSigns.back().second, "Uploading Log from card");
    EXPECT_FALSE(w.timerRunning) << "the upload stops the blinking";
    EXPECT_TRUE(c.s.server->LogOnCard);
    // 750 ms after the card was found; the log was there at the first test.
    EXPECT_EQ(c.s.sleeper->TotalMilliseconds() - pausedBefore, 750);
    const auto dataRoot = c.s.settings->Get("DataRoot");
    ASSERT_TRUE(dataRoot.has_value());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(*dataRoot) / "CardLogFile.txt"));
}

TEST(UploadLog, UnderALogKeyTheLogComesAsCiphertext) {
    CardAndServer plain;
    ASSERT_NO_FATAL_FAILURE(plain.DownloadAndTransact());
    ASSERT_EQ(plain.s.server->UploadLog(), 0);

    CardAndServer keyed;
    const std::string key = "0123456789ABCDEF";
    ASSERT_EQ(keyed.s.server->ServerSettings("", key, "Kestrix Virtual Reader 0"), 0);
    ASSERT_NO_FATAL_FAILURE(keyed.DownloadAndTransact());
    ASSERT_EQ(keyed.s.server->UploadLog(), 0) << keyed.s.server->ErrorMessage;
    const std::string& cipher = keyed.s.server->LogText;
    ASSERT_FALSE(cipher.empty());
    EXPECT_EQ(cipher.size() % 16, 0u);
    EXPECT_EQ(cipher.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    const std::string deciphered = TavroServer::NorvaneCrypto::DecryptText(cipher, key);
    EXPECT_EQ(TavroTest::CommandBlocksOf(deciphered).substr(0, 200),
              TavroTest::CommandBlocksOf(plain.s.server->LogText).substr(0, 200));
}

TEST(UploadLog, StopWhileWaitingForTheCardsReturn) {
    CardAndServer c;
    c.card->MoveTo(TavroDevices::CardPlace::Away);
    c.s.server->CheckForCardPresence();
    c.s.prepare = [](RecordingStatusView& view) { view.WhenBox(StatusBoxId::Action, "Wait for card return", Stop); };

    EXPECT_EQ(c.s.server->UploadLog(), TavroServer::ServerStatus::UserCancelled);
    ASSERT_EQ(c.s.boxes->Shown().size(), 1u);
    EXPECT_EQ(c.s.boxes->Shown()[0].text, "User cancelled");
    EXPECT_EQ(c.s.LastWindow().Title(), " Waiting for card");
    EXPECT_EQ(c.s.LastWindow().Now(StatusBoxId::Advice), "Place card in or on reader");
    // A new window's status is 0: its empty log is handed over all the same.
    EXPECT_EQ(c.s.server->LogText, "");
    EXPECT_EQ(c.s.server->StatusWindow(), nullptr) << "a window made by an upload is not kept";
    EXPECT_FALSE(c.s.LastWindow().gaveUp);
}

TEST(UploadLog, CancelledSecondUploadStillHandsOverTheWindowsEarlierLog) {
    CardAndServer c;
    ASSERT_NO_FATAL_FAILURE(c.DownloadAndTransact());
    ASSERT_EQ(c.s.server->UploadLog(), 0);
    const std::string firstLog = c.s.server->LogText;
    ASSERT_FALSE(firstLog.empty());

    c.s.server->LogText = "changed by the host";
    c.card->MoveTo(TavroDevices::CardPlace::Away);
    c.s.prepare = nullptr;
    auto& view = static_cast<RecordingStatusView&>(c.s.server->StatusWindow()->View());
    view.When(
        [](const ViewRecord& r) { return r.modalRuns == 3 && r.Now(StatusBoxId::Action) == "Wait for card return"; },
        Stop);
    EXPECT_EQ(c.s.server->UploadLog(), TavroServer::ServerStatus::UserCancelled);
    EXPECT_EQ(c.s.server->LogText, firstLog);
}

TEST(UploadLog, NoScriptSendsNoCardCommandAndStopEndsWithAnEmptyLog) {
    CardAndServer c;
    ASSERT_NO_FATAL_FAILURE(c.DownloadAndTransact());
    c.s.server->NoScript = true;
    c.s.server->StatusWindow()->m_LogText = "an earlier log";
    auto& view = static_cast<RecordingStatusView&>(c.s.server->StatusWindow()->View());
    view.When([](const ViewRecord& r) { return r.modalRuns == 2 && r.Now(StatusBoxId::Result).empty(); }, Stop);
    const std::size_t exchangesBefore = c.card->ExchangeCount();

    EXPECT_EQ(c.s.server->UploadLog(), 0);
    EXPECT_EQ(c.card->ExchangeCount(), exchangesBefore);
    EXPECT_EQ(c.s.server->LogText, "");
    EXPECT_EQ(c.s.server->GetUploadTestFileName(), "");
    EXPECT_TRUE(c.s.boxes->Shown().empty());
    const ViewRecord& w = c.s.LastWindow();
    EXPECT_TRUE(w.signVisible.at(TavroServer::Sign::NoScript));
    EXPECT_EQ(w.statusSigns.back().second, "Perform the Transaction");
    EXPECT_EQ(w.statusSigns.back().first, TavroServer::kGold);
    EXPECT_FALSE(w.gaveUp);
}

struct ForceCase {
    const char* name;
    TavroServer::KeyModifiers keys;
    int32_t status;
};
void PrintTo(const ForceCase& c, std::ostream* os) { *os << c.name; }

class ForceClick : public testing::TestWithParam<ForceCase> {};

// The card is back but its record is empty (no transaction): only a Ctrl-click
// on Force makes the next poll upload; otherwise the wait goes on until Stop.
TEST_P(ForceClick, UploadsFromAPresentCardOnlyWithControlAlone) {
    const ForceCase& fc = GetParam();
    CardAndServer c;
    ASSERT_EQ(c.s.server->DownloadScript(SampleScript()), 0);
    auto& view = static_cast<RecordingStatusView&>(c.s.server->StatusWindow()->View());
    const TavroServer::KeyModifiers keys = fc.keys;
    view.When(
        [](const ViewRecord& r) {
            return r.modalRuns == 2 && TimesShown(r, StatusBoxId::Advice, "Please perform transaction in device") == 1;
        },
        [keys](StatusWindowEvents& window) { window.btnForce_Click(keys); });
    // Without the upload the wait goes on: Stop ends it a few polls later. (A
    // forced upload has no Stop to race with: the worker may be polls ahead of
    // what the window shows.)
    if (fc.status != 0) {
        view.When(
            [](const ViewRecord& r) {
                return r.modalRuns == 2 &&
                       TimesShown(r, StatusBoxId::Advice, "Please perform transaction in device") == 3;
            },
            Stop);
    }

    EXPECT_EQ(c.s.server->UploadLog(), fc.status) << c.s.server->ErrorMessage;
    const ViewRecord& w = c.s.LastWindow();
    const auto results = w.History(StatusBoxId::Result);
    const bool uploaded = std::find(results.begin(), results.end(), "Read Test File Name OK") != results.end();
    EXPECT_EQ(uploaded, fc.status == 0);
    if (fc.status == 0) {
        // An empty record counts as a log once forced.
        EXPECT_EQ(w.Now(StatusBoxId::Result), "Log Generated");
        EXPECT_THAT(c.s.server->GetUploadTestFileName(), testing::EndsWith("sample1-pse-dda-online.txt"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ForceClick,
                         testing::Values(ForceCase{"ControlAlone", {true, false, false}, 0},
                                         ForceCase{"Plain", {false, false, false}, -1},
                                         ForceCase{"ControlAndShift", {true, true, false}, -1}),
                         [](const testing::TestParamInfo<ForceCase>& p) { return std::string(p.param.name); });

TEST(UploadLog, ForcedFromTheCommandLineGoesStraightToTheCard) {
    CardAndServer c;
    ASSERT_EQ(c.s.server->DownloadScript(SampleScript()), 0);
    EXPECT_EQ(c.s.server->UploadLog(true), 0) << c.s.server->ErrorMessage;
    EXPECT_EQ(TimesShown(c.s.LastWindow(), StatusBoxId::Action, "Wait for log on card"), 1);
}

TEST(UploadLog, FailureShowsTheErrorAndHandsOverNoLog) {
    // The fixed-answer card knows its version and test file name, but has no record to read.
    ServerWithWindow s(TavroTest::FixedCard());
    s.server->LogText = "from before";
    const int32_t status = s.server->UploadLog(true);
    EXPECT_EQ(status, TavroServer::ServerStatus::FreeFormat);
    ASSERT_FALSE(s.server->ErrorMessage.empty());
    ASSERT_EQ(s.boxes->Shown().size(), 1u);
    EXPECT_EQ(s.boxes->Shown()[0].text, "Error on Upload   Status:65530\n" + s.server->ErrorMessage);
    EXPECT_EQ(s.boxes->Shown()[0].icon, Tavro::MessageIcon::Error);
    EXPECT_EQ(s.server->LogText, "from before");
    const ViewRecord& w = s.LastWindow();
    EXPECT_EQ(w.Now(StatusBoxId::Result), s.server->ErrorMessage);
    EXPECT_TRUE(w.NowBold(StatusBoxId::Result));
    EXPECT_EQ(w.statusSigns.back().first, TavroServer::kTomato);
    EXPECT_EQ(w.statusSigns.back().second, "Error Uploading");
}

TEST(UploadLog, VetraEditionAsksForTheVetraCardAndWaitsForTheSwap) {
    CardAndServer c(true, TavroDevices::Edition::Vetra);
    ASSERT_NO_FATAL_FAILURE(c.DownloadAndTransact());
    // A standard card comes back instead of the Vetra card that holds the log.
    const TavroDevices::CardState vetraCard = c.card->State();
    TavroDevices::CardState standardCard = vetraCard;
    standardCard.variant.edition = TavroDevices::Edition::Standard;
    c.card->SetState(standardCard);

    auto swapped = std::make_shared<bool>(false);
    auto& view = static_cast<RecordingStatusView&>(c.s.server->StatusWindow()->View());
    auto card = c.card;
    view.When(
        [](const ViewRecord& r) { return r.modalRuns == 2 && r.Now(StatusBoxId::Advice) == "Please remove card"; },
        [card, swapped, vetraCard](StatusWindowEvents&) {
            card->MoveTo(TavroDevices::CardPlace::Away);
            card->SetState(vetraCard);
            *swapped = true;
        });
    view.When(
        [swapped](const ViewRecord& r) {
            return *swapped && r.Now(StatusBoxId::Advice) == "Place Vetra Card in or on reader";
        },
        [card](StatusWindowEvents&) { card->MoveTo(TavroDevices::CardPlace::Reader); });

    EXPECT_EQ(c.s.server->UploadLog(), 0) << c.s.server->ErrorMessage;
    ASSERT_EQ(c.s.boxes->Shown().size(), 1u);
    EXPECT_EQ(c.s.boxes->Shown()[0].text,
              TavroServer::clsScriptError::GetErrorText(TavroServer::ScriptError::VETRACARD_REQUIRED));
    EXPECT_TRUE(*swapped);
    EXPECT_THAT(c.s.server->LogText, testing::HasSubstr("\nT - "));
    const auto results = c.s.LastWindow().History(StatusBoxId::Result);
    EXPECT_NE(std::find(results.begin(), results.end(),
                        TavroServer::clsScriptError::GetErrorText(TavroServer::ScriptError::VETRACARD_REQUIRED)),
              results.end());
}

}  // namespace
