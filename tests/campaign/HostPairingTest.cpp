// A case's host pair: found by the cryptogram its Generate AC answers carry,
// else by the plan's criteria, in the sample acquirer host log.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "campaign/HostPairing.h"
#include "devices/SimulatedHostLog.h"
#include "hostlog/TrafficSplitter.h"

namespace fs = std::filesystem;

using namespace TavroCampaign;

namespace {

const std::string kHostLog = std::string(TAVRO_SOURCE_DIR) + "/samples/hostlogs/acquirer-session.html";

// The part of a log that matters: command lines and the interpreted answer.
std::string LogWithCryptograms(const std::string& first, const std::string& second) {
    return "* INTERNAL AUTHENTICATE\nT - 00 88 00 00 04 1A 2B 3C 4D \n\n"
           "* Tag 9F26 Application Cryptogram (AC)\n*\t- Len\t08\n*\t- Value\t99 99 99 99 99 99 99 99 \n\n"
           "* GENERATE AC - First issuance\nT - 80 AE 80 00 11 00 00 00 00 15 00 08 26 00 00 00 \n"
           "    80 00 5D 2E 8F 41 \n\nC - C0 80 12 80 00 13 \n\n"
           "* Tag 9F26 Application Cryptogram (AC)\n*\t- Len\t08\n*\t- Value\t" +
           first +
           "\n"
           "* GENERATE AC - Second issuance\nT - 80 AE 40 00 0D 30 30 \n\n"
           "* Tag 9F26 Application Cryptogram (AC)\n*\t- Len\t08\n*\t- Value\t" +
           second + "\n";
}

TEST(HostPairing, ReadsTheCryptogramsOfGenerateAcAnswersOnly) {
    const auto found =
        GenerateAcCryptograms(LogWithCryptograms("65 F8 64 22 A7 EF 10 B0 ", "57 E4 26 91 23 07 97 99 "));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], "65F86422A7EF10B0");
    EXPECT_EQ(found[1], "57E4269123079799");
}

TEST(HostPairing, FindsThePairByTheFirstCryptogramTheHostLogHolds) {
    // The second Generate AC's TC is the one the host logged here.
    const HostMatch m =
        PairHostMessages(kHostLog, LogWithCryptograms("00 00 00 00 00 00 00 01 ", "8A 1F 3C 5D 7E 90 2B 46 "), {});
    EXPECT_EQ(m.note, "by the cryptogram 8A1F3C5D7E902B46");
    EXPECT_EQ(m.request.rfind("0100 Authorisation Request\n", 0), 0u) << m.request;
    EXPECT_EQ(m.response.rfind("0110 Authorisation Request Response\n", 0), 0u) << m.response;
}

TEST(HostPairing, FallsBackToTheTraceNumberThenToTheCriteria) {
    const std::string log = LogWithCryptograms("00 00 00 00 00 00 00 01 ", "00 00 00 00 00 00 00 02 ");
    HostCriteria byTrace;
    byTrace.traceNumber = "000103";
    const HostMatch traced = PairHostMessages(kHostLog, log, byTrace);
    EXPECT_EQ(traced.note, "by the trace number 000103");
    EXPECT_NE(traced.request.find("6011000990139424"), std::string::npos);

    HostCriteria byAmount;
    byAmount.amount = "000000004000";
    const HostMatch amount = PairHostMessages(kHostLog, log, byAmount);
    EXPECT_EQ(amount.note, "by the plan's host criteria");
    EXPECT_NE(amount.request.find("4761739001010010"), std::string::npos);

    const HostMatch none = PairHostMessages(kHostLog, log, {});
    EXPECT_TRUE(none.request.empty());
    EXPECT_NE(none.note.find("no pair in"), std::string::npos);
}

TEST(HostPairing, AHostLogThatCannotBeReadIsANoteNotAFailure) {
    const HostMatch m = PairHostMessages("/nonexistent/host.html", LogWithCryptograms("01 ", "02 "), {});
    EXPECT_TRUE(m.request.empty());
    EXPECT_NE(m.note.find("the host log cannot be read"), std::string::npos) << m.note;
}

}  // namespace

namespace {

TavroDevices::Authorisation SampleAuthorisation(const std::string& cryptogram) {
    TavroDevices::Authorisation a;
    a.pan = "4761730000000011";
    a.amount = "000000001500";
    a.cryptogram = cryptogram;
    a.cid = "80";
    a.atc = "0013";
    a.tvr = "0000008000";
    return a;
}

// What the simulated terminal's host writes is what the splitter reads: each
// authorisation a pair of its own, found by its cryptogram.
TEST(SimulatedHostLog, SplitsIntoOnePairPerOnlineTransaction) {
    const fs::path log = fs::path(testing::TempDir()) / "HostLog.html";
    fs::remove(log);
    TavroDevices::AppendToHostLog(log, SampleAuthorisation("65F86422A7EF10B0"));
    TavroDevices::AppendToHostLog(log, SampleAuthorisation("1817F8E4DDEF7ABE"));
    KestrixTavroTIP::TrafficSplitter splitter(log.string(), std::make_shared<KestrixTavroTIP::SilentPleaseWaitView>());
    splitter.SplitFullLogIntoPairs();
    ASSERT_EQ(splitter.FullHostLogPairs.Count(), 2);
    const auto second = splitter.FullHostLogPairs.FindHostPair("1817F8E4DDEF7ABE", "-");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->TraceAuditNumber, "000002");
    EXPECT_EQ(second->PAN, "4761730000000011");
    EXPECT_EQ(second->AmountTrans, "000000001500");
    EXPECT_EQ(second->AuthCode, "S00002");
    EXPECT_FALSE(second->Response0110.empty());
}

}  // namespace
