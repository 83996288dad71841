// Pairing of requests and responses over small host logs.
#include <gtest/gtest.h>

#include "HostLogFixture.h"

namespace {

using namespace HostLogTest;

struct ExpectedPair {
    std::string tan;
    std::string authCode;
    std::string responseHolds;  // empty: the pair has no response text
};

struct PairingCase {
    const char* name;
    std::vector<std::string> log;
    std::vector<ExpectedPair> pairs;  // in list order
};

std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class Pairing : public ::testing::TestWithParam<PairingCase> {};

TEST_P(Pairing, FindsThePairsInListOrder) {
    const PairingCase& c = GetParam();
    auto pairs = Split(c.log);
    ASSERT_EQ(pairs.size(), c.pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE("pair " + std::to_string(i));
        const HostPair& got = *pairs[i];
        const ExpectedPair& want = c.pairs[i];
        EXPECT_EQ(got.TraceAuditNumber, want.tan);
        EXPECT_EQ(got.AuthCode, want.authCode);
        EXPECT_EQ(Occurrences(got.Request0100, "DE011\tn\t" + want.tan), 1u) << got.Request0100;
        if (want.responseHolds.empty()) {
            EXPECT_EQ(got.Response0110, "");
        } else {
            EXPECT_NE(got.Response0110.find(want.responseHolds), std::string::npos) << got.Response0110;
            EXPECT_EQ(Occurrences(got.Response0110, "DE011\t"), 1u) << got.Response0110;
        }
    }
}

const PairingCase kPairingCases[] = {
    {"RequestAndResponse",
     Join({Request("0100", "000123"), Response("0110", "000123", "AB1234"), {kEnd}}),
     {{"000123", "AB1234", "0110 message"}}},
    {"EachMessageType",
     Join({Request("0100", "000001"),
           Response("0110", "000001", "A1"),
           Request("0200", "000002"),
           Response("0210", "000002", "A2"),
           Request("0400", "000003"),
           Response("0410", "000003", "A3"),
           {kEnd}}),
     {{"000001", "A1", "0110"}, {"000002", "A2", "0210"}, {"000003", "A3", "0410"}}},
    // Nothing after the last response finishes it.
    {"LastResponseWithoutEndIsNotMerged",
     Join({Request("0200", "000123"), Response("0210", "000123", "AB1234")}),
     {{"000123", "", ""}}},
    {"RequestWithoutResponseAndOrphanResponse",
     Join({Request("0100", "000001"),
           {Outside("timeout")},
           Response("0110", "000777", "ZZ"),
           Request("0100", "000002"),
           Response("0110", "000002", "B2"),
           {kEnd}}),
     {{"000001", "", ""}, {"000002", "B2", "0110"}}},
    {"RepeatedRequestAndRepeatedResponseAreDropped",
     Join({Request("0200", "000005"),
           Request("0200", "000005"),
           Response("0210", "000005", "FIRST"),
           Response("0210", "000005", "SECOND"),
           {kEnd}}),
     {{"000005", "FIRST", "FIRST"}}},
    // The late request is not stored again; its response replaces the stored
    // one and moves the pair to the end.
    {"LateRequestReplacesTheResponse",
     Join({Request("0100", "000001"),
           Response("0110", "000001", "OLD"),
           Request("0100", "000002"),
           Response("0110", "000002", "B2"),
           Request("0100", "000001"),
           Response("0110", "000001", "NEW"),
           {kEnd}}),
     {{"000002", "B2", "B2"}, {"000001", "NEW", "NEW"}}},
    {"ResponseWithoutAuthCodeEmptiesIt",
     Join({Request("0100", "000009", Fields().AuthCode("REQ038")), Response("0110", "000009", ""), {kEnd}}),
     {{"000009", "", "DE039"}}},
    {"RequestKeepsItsOwnAuthCodeUntilCompleted",
     Join({Request("0100", "000009", Fields().AuthCode("REQ038")), {kEnd}}),
     {{"000009", "REQ038", ""}}},
    // Requests stay where they were stored; completions go to the end in merge order.
    {"CompletedPairsMoveToTheEnd",
     Join({Request("0100", "000001"),
           {Outside("x")},
           Request("0100", "000002"),
           {Outside("x")},
           Request("0100", "000003"),
           Response("0110", "000003", "C3"),
           Response("0110", "000001", "C1"),
           {kEnd}}),
     {{"000002", "", ""}, {"000003", "C3", "C3"}, {"000001", "C1", "C1"}}},
    // A response right after a repeat of its own request still merges.
    {"RepeatThenResponse",
     Join({Request("0100", "000004"),
           Request("0100", "000004"),
           Request("0100", "000005"),
           Response("0110", "000004", "R4"),
           {kEnd}}),
     {{"000005", "", ""}, {"000004", "R4", "R4"}}},
    // A stored pair is looked up with its cryptogram left out as "-": a pair
    // whose logged cryptogram is "-" is the one found for every later message.
    {"ACryptogramLoggedAsADashMatchesEveryLaterMessage",
     Join({Request("0100", "000001", Fields().Cryptogram("-")),
           Response("0110", "000001", "A1"),
           Request("0100", "000002"),
           Response("0110", "000002", "A2"),
           {kEnd}}),
     {{"000001", "A2", "DE011\tn\t000002"}}},
};

INSTANTIATE_TEST_SUITE_P(HostLog, Pairing, ::testing::ValuesIn(kPairingCases),
                         [](const ::testing::TestParamInfo<PairingCase>& p) { return std::string(p.param.name); });

TEST(HostLogSplit, PairTakesItsFieldsFromTheRequestAndTheAuthCodeFromTheResponse) {
    Fields f = Fields()
                   .Pan("5413330089010434")
                   .Amount("000000002500")
                   .When("1224121502")
                   .EntryMode("071")
                   .Cryptogram("1122334455667788");
    auto pairs = Split(Join({Request("0200", "000123", f), Response("0210", "000123", "AB1234"), {kEnd}}));
    ASSERT_EQ(pairs.size(), 1u);
    const HostPair& p = *pairs[0];
    EXPECT_EQ(p.PAN, f.pan);
    EXPECT_EQ(p.AmountTrans, f.amount);
    EXPECT_EQ(p.DateTime, f.when);
    EXPECT_EQ(p.POSEntryMode, f.entryMode);
    EXPECT_EQ(p.AppCryptogram, f.cryptogram);
    EXPECT_EQ(p.AuthCode, "AB1234");
    EXPECT_EQ(p.Request0100,
              "0200 message\n"
              "DE002\tn\t5413330089010434\tDE 002\n"
              "DE004\tn\t000000002500\tDE 004\n"
              "DE007\tn\t1224121502\tDE 007\n"
              "DE011\tn\t000123\tDE 011\n"
              "DE022\tn\t071\tDE 022\n"
              "DE055\tn\t9F260831313232333334343535363637373838\tDE 055\n"
              "DE055.9F26\tb\t1122334455667788\ttag 9F26\n");
    EXPECT_EQ(p.Response0110,
              "0210 message\nDE011\tn\t000123\tDE 011\nDE038\tn\tAB1234\tDE 038\nDE039\tn\t00\tDE 039\n");
}

TEST(HostLogSplit, RowsOutsideAMessageAreNotCaptured) {
    auto pairs = Split(Join({{Element("011", "000999")},
                             Request("0100", "000001"),
                             {Outside("link noise"), Element("048", "after the BLK01 line")},
                             Response("0110", "000001", "OK"),
                             {kEnd}}));
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0]->Request0100.find("after the BLK01 line"), std::string::npos);
    EXPECT_EQ(pairs[0]->Request0100.find("000999"), std::string::npos);
}

TEST(HostLogSplit, IssuerScriptTemplateAndCommandRowsAreNamedInFull) {
    auto pairs = Split(Join({Request("0100", "000001"),
                             Response("0110", "000001", "OK"),
                             {Element("055", "#91#02#30#30"), Sub("71", "71 0B 9F 18 04 11 22 33 44 86 02 80 CA"),
                              Row("BLK04", {"ICC Command", "1", "80 CA", "Get Data"}), kEnd}}));
    ASSERT_EQ(pairs.size(), 1u);
    const std::string& r = pairs[0]->Response0110;
    EXPECT_NE(r.find("DE055\tn\t91023030\tDE 055\n"
                     "DE055.71\th(0-256)\t\tIssuer Script Template 1\n"
                     "DE055.71.9F18\t\t11223344\t\n"
                     "DE055.71.86\t\t80CA\t\n"
                     "DE055.71.86\t1\t80 CA\tGet Data\t\n"),
              std::string::npos)
        << r;
}

// Rows shorter than the layout, a template whose lengths run past its data:
// the row is kept as it is and nothing else is lost.
TEST(HostLogSplit, ShortRowsAndBrokenTemplatesDoNotStopTheScan) {
    auto pairs = Split(Join({{Mark("0100"), Row("BLK02", {"011"}), Row("BLK02", {"002", "n"}), Row("BLK02", {"055"}),
                              Row("BLK03", {"9F26"}), Sub("71", "71 0B 9F 18 09 11"), Row("BLK04", {"ICC COMMAND"}),
                              Element("011", "000042")},
                             Response("0110", "000042", "OK"),
                             {kEnd}}));
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0]->TraceAuditNumber, "000042");
    EXPECT_EQ(pairs[0]->PAN, "");
    EXPECT_EQ(pairs[0]->AppCryptogram, "");
    EXPECT_EQ(pairs[0]->AuthCode, "OK");
    EXPECT_NE(pairs[0]->Request0100.find("DE011\n"), std::string::npos);
    EXPECT_NE(pairs[0]->Request0100.find(".71\tb\t71 0B 9F 18 09 11\ttag 71\n"), std::string::npos);
    EXPECT_NE(pairs[0]->Request0100.find(".86\t\n"), std::string::npos);
}

TEST(HostLogSplit, LineEndsOfEveryKindGiveTheSamePairs) {
    auto log = Join({Request("0100", "000001"), Response("0110", "000001", "OK"), {kEnd}});
    for (const char* end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(end[0] == '\r' ? (end[1] ? "CRLF" : "CR") : "LF");
        TempFile file(Lines(log, end));
        KestrixTavroTIP::TrafficSplitter splitter(file.Path(),
                                                  std::make_shared<KestrixTavroTIP::SilentPleaseWaitView>());
        EXPECT_EQ(splitter.LineCount(), log.size());
        splitter.SplitFullLogIntoPairs();
        ASSERT_EQ(splitter.FullHostLogPairs.Count(), 1);
        EXPECT_EQ(splitter.FullHostLogPairs.GetHostPairByIndex(0)->AuthCode, "OK");
    }
}

TEST(HostLogSplit, LineEndsMixedInOneFileGiveTheSamePairs) {
    // Runs of lone CRs between line feeds, and a CR LF split across them, as a
    // log edited on several systems has.
    auto log = Join({Request("0100", "000001"), Response("0110", "000001", "OK"), {kEnd}});
    const char* ends[] = {"\r", "\r", "\n", "\r\n", "\r", "\n"};
    std::string text;
    for (std::size_t i = 0; i < log.size(); ++i) text += log[i] + ends[i % std::size(ends)];
    TempFile file(text);
    KestrixTavroTIP::TrafficSplitter splitter(file.Path(), std::make_shared<KestrixTavroTIP::SilentPleaseWaitView>());
    EXPECT_EQ(splitter.LineCount(), log.size());
    splitter.SplitFullLogIntoPairs();
    ASSERT_EQ(splitter.FullHostLogPairs.Count(), 1);
    EXPECT_EQ(splitter.FullHostLogPairs.GetHostPairByIndex(0)->AuthCode, "OK");
}

TEST(HostLogSplit, ARowLongerThanAReadBlockIsOneRow) {
    const std::string pan(3'000'000, '7');
    auto log = Join({Request("0100", "000001", Fields().Pan(pan)), Response("0110", "000001", "OK"), {kEnd}});
    TempFile file(Lines(log));
    KestrixTavroTIP::TrafficSplitter splitter(file.Path(), std::make_shared<KestrixTavroTIP::SilentPleaseWaitView>());
    EXPECT_EQ(splitter.LineCount(), log.size());
    splitter.SplitFullLogIntoPairs();
    ASSERT_EQ(splitter.FullHostLogPairs.Count(), 1);
    EXPECT_EQ(splitter.FullHostLogPairs.GetHostPairByIndex(0)->PAN, pan);
    EXPECT_EQ(splitter.FullHostLogPairs.GetHostPairByIndex(0)->AuthCode, "OK");
}

// The scan reads the file again: what the host appends meanwhile is left for
// the next splitter, and a file cut shorter is an error, not a partial split.
TEST(HostLogSplit, TheScanReadsTheBytesCountedOrFails) {
    auto first = Join({Request("0100", "000001"), Response("0110", "000001", "OK")});
    TempFile file(Lines(first));
    {
        KestrixTavroTIP::TrafficSplitter splitter(file.Path(),
                                                  std::make_shared<KestrixTavroTIP::SilentPleaseWaitView>());
        std::ofstream(file.Path(), std::ios::binary | std::ios::app)
            << Lines(Join({Request("0100", "000002"), {kEnd}}));
        splitter.SplitFullLogIntoPairs();
        EXPECT_EQ(splitter.LineCount(), first.size());
        // The response's mark stored the request; the response itself ends
        // only at the end mark, which came after the bytes counted.
        ASSERT_EQ(splitter.FullHostLogPairs.Count(), 1);
        EXPECT_EQ(splitter.FullHostLogPairs.GetHostPairByIndex(0)->TraceAuditNumber, "000001");
        EXPECT_EQ(splitter.FullHostLogPairs.GetHostPairByIndex(0)->Response0110, "");
    }
    KestrixTavroTIP::TrafficSplitter splitter(file.Path(), std::make_shared<KestrixTavroTIP::SilentPleaseWaitView>());
    std::filesystem::resize_file(file.Path(), 10);
    try {
        splitter.SplitFullLogIntoPairs();
        ADD_FAILURE() << "a shorter file was split";
    } catch (const KestrixTavroTIP::HostLogFileError& e) {
        EXPECT_NE(std::string(e.what()).find("became shorter"), std::string::npos) << e.what();
    }
}

TEST(HostLogSplit, CountAfterCompletionsAndLookupsOnTheSplitter) {
    auto log = Join({Request("0100", "000001", Fields().Cryptogram("AAAAAAAAAAAAAAAA")),
                     {Outside("-")},
                     Request("0100", "000002", Fields().Cryptogram("BBBBBBBBBBBBBBBB")),
                     {Outside("-")},
                     Request("0100", "000003", Fields().Cryptogram("CCCCCCCCCCCCCCCC")),
                     Response("0110", "000001", "R1"),
                     Response("0110", "000002", "R2"),
                     Response("0110", "000003", "R3"),
                     {kEnd}});
    TempFile file(Lines(log));
    KestrixTavroTIP::TrafficSplitter splitter(file.Path(), std::make_shared<KestrixTavroTIP::SilentPleaseWaitView>());
    splitter.SplitFullLogIntoPairs();
    const HostPairsList& pairs = splitter.FullHostLogPairs;
    EXPECT_EQ(pairs.Count(), 3);
    EXPECT_EQ(pairs.GetHostPairByIndex(2)->TraceAuditNumber, "000003");
    EXPECT_EQ(pairs.GetHostPairByIndex(pairs.Count())->TraceAuditNumber, "");
    EXPECT_EQ(pairs.GetHostPairByIndex(-1)->TraceAuditNumber, "");
    EXPECT_EQ(splitter.GetHostPair("BBBBBBBBBBBBBBBB")->AuthCode, "R2");
    EXPECT_EQ(splitter.GetHostPair("-")->TraceAuditNumber, "");
    // A failed lookup hands out a new pair each time, never a stored one.
    auto empty = splitter.GetHostPair("DDDDDDDDDDDDDDDD");
    empty->TraceAuditNumber = "000001";
    EXPECT_EQ(splitter.GetHostPair("DDDDDDDDDDDDDDDD")->TraceAuditNumber, "");
}

// A data element row whose first cell is 20 KB, then a thousand short
// sub-element rows: each row is named after the element, and the pair's text
// stays near the size of the log instead of holding the cell a thousand times.
TEST(HostLogSplit, ALongElementCellIsNotRepeatedBeforeEachSubElementRow) {
    std::vector<std::string> log = {Mark("0100"), Element("011", "000007"),
                                    Element("9" + std::string(20000, 'X'), "v")};
    for (int i = 0; i < 1000; ++i) log.push_back(Sub("9F26", "01"));
    log.push_back(kEnd);
    const std::size_t logBytes = Lines(log).size();

    auto pairs = Split(log);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0]->TraceAuditNumber, "000007");
    EXPECT_LT(pairs[0]->Request0100.size(), 2 * logBytes);
    EXPECT_NE(pairs[0]->Request0100.find("\nDE9" + std::string(61, 'X') + ".9F26\tb\t01\ttag 9F26\n"),
              std::string::npos);
}

TEST(HostLogSplit, ALogWithoutMarksHasNoPairs) {
    EXPECT_TRUE(Split({"<HTML>", "<BODY>", Element("011", "000001"), "</BODY>", "</HTML>"}).empty());
    EXPECT_TRUE(Split({}).empty());
}

// A host log over the bound (1 GiB) is refused before it is read: here a
// sparse file, which takes no room on the disk.
TEST(HostLogSplit, AFileOverTheBoundIsRefusedUnread) {
    TempFile file("x");
    const std::string path = file.Dir().string() + "/huge.html";
    std::ofstream(path) << "";
    std::filesystem::resize_file(path, (std::uintmax_t{1} << 30) + 1);
    try {
        KestrixTavroTIP::TrafficSplitter splitter(path, std::make_shared<KestrixTavroTIP::SilentPleaseWaitView>());
        ADD_FAILURE() << "a file over the bound was read";
    } catch (const KestrixTavroTIP::HostLogFileError& e) {
        EXPECT_NE(std::string(e.what()).find("'" + path + "' is larger than 1073741824 bytes"), std::string::npos)
            << e.what();
    }
    std::filesystem::remove(path);
}

TEST(HostLogSplit, AFileThatCannotBeReadIsNamedInTheError) {
    TempFile file("x");
    for (const std::string& path : {file.Dir().string() + "/missing.html", file.Dir().string()}) {
        try {
            KestrixTavroTIP::TrafficSplitter splitter(path, std::make_shared<KestrixTavroTIP::SilentPleaseWaitView>());
            ADD_FAILURE() << "no error for " << path;
        } catch (const KestrixTavroTIP::HostLogFileError& e) {
            EXPECT_NE(std::string(e.what()).find("'" + path + "'"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
