// The scan of a log in parts on several threads against the scan of the whole
// log in order (the one a drawn window gets), over logs cut at every place.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HostLogFixture.h"
#include "hostlog/ChunkedScan.h"
#include "samples/hostlogs/generator/HostLogGenerator.h"

namespace {

using namespace HostLogTest;
using KestrixTavroTIP::ChunkPlan;
using KestrixTavroTIP::TextBytes;

// A view that draws (as a window or a terminal does), so that the splitter
// scans the whole log in order and shows each line.
struct DrawnView : KestrixTavroTIP::PleaseWaitView {
    void Show(const KestrixTavroTIP::PleaseWaitTexts&) override {}
    void Repaint(const KestrixTavroTIP::PleaseWaitTexts&) override {}
    void Close() override {}
};

std::vector<std::string> Listed(const HostPairsList& list) {
    std::vector<std::string> pairs;
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        const auto pair = list.GetHostPairByIndex(i);
        pairs.push_back(pair->TraceAuditNumber + "|" + pair->AppCryptogram + "|" + pair->PAN + "|" + pair->AmountTrans +
                        "|" + pair->AuthCode + "|" + pair->DateTime + "|" + pair->POSEntryMode + "|" +
                        pair->Request0100 + "|" + pair->Response0110);
    }
    return pairs;
}

std::vector<std::string> InOrder(const std::string& text) {
    TempFile file(text);
    KestrixTavroTIP::TrafficSplitter splitter(file.Path(), std::make_shared<DrawnView>());
    splitter.SplitFullLogIntoPairs();
    return Listed(splitter.FullHostLogPairs);
}

std::vector<std::string> InParts(const std::string& text, ChunkPlan plan) {
    HostPairsList pairs;
    KestrixTavroTIP::ScanInChunks(TextBytes(text), pairs, plan);
    return Listed(pairs);
}

// Every part size up to a few lines, then a sample of the larger ones: each
// byte of a small log is a part's end in some of them.
std::vector<std::uintmax_t> PartSizes(std::size_t bytes) {
    std::vector<std::uintmax_t> sizes;
    for (std::uintmax_t size = 1; size <= 300 && size <= bytes + 1; ++size) sizes.push_back(size);
    for (std::uintmax_t size = 301; size <= bytes + 1; size += 37) sizes.push_back(size);
    return sizes;
}

struct BorderCase {
    const char* name;
    std::string text;
};
void PrintTo(const BorderCase& c, std::ostream* out) { *out << c.name; }

std::string WithEnds(const std::vector<std::string>& lines, const char* end) { return Lines(lines, end); }

const std::vector<std::string> kRequestResponse =
    Join({Request("0100", "000001", Fields().Cryptogram("AAAAAAAAAAAAAAAA")),
          Response("0110", "000001", "A1"),
          Request("0200", "000002"),
          Response("0210", "000002", "A2"),
          {kEnd}});

const BorderCase kBorderCases[] = {
    // A response completes a request a border before it, and moves the pair.
    {"ResponseAfterABorder", WithEnds(kRequestResponse, "\n")},
    {"CrLfEnds", WithEnds(kRequestResponse, "\r\n")},
    // No line feed: no place where a part may begin, so one part.
    {"LoneCrEnds", WithEnds(kRequestResponse, "\r")},
    // A mark after a lone CR is no border; the one after the line feed is.
    {"MixedEnds", Lines({Mark("0100"), Element("011", "000003")}, "\r") +
                      Lines(Join({Response("0110", "000003", "M3"), Request("0100", "000004")}), "\r\n") +
                      Lines({Mark("0110") + "\r" + Element("011", "000004"), kEnd})},
    // The host's repeats, each across a border from the message it repeats.
    {"RepeatsAcrossBorders", Lines(Join({Request("0200", "000005"),
                                         Request("0200", "000005"),
                                         Response("0210", "000005", "FIRST"),
                                         Response("0210", "000005", "SECOND"),
                                         Request("0200", "000006"),
                                         Response("0210", "000006", "R6"),
                                         {kEnd}}))},
    // A repeat known by the first of its two trace number rows only.
    {"RepeatByAnEarlierTraceNumber",
     Lines(Join({Request("0100", "000007"),
                 {Mark("0100"), Element("011", "000007"), Element("011", "000008"), Element("002", "5555")},
                 Response("0110", "000008", "X8"),
                 Response("0110", "000007", "X7"),
                 {kEnd}}))},
    // Request and response marks on one line; a message left by a line outside any.
    {"TwoMarksOnALineAndLinesOutside",
     Lines(Join({Request("0100", "000009"),
                 {Outside("link down"), Element("038", "LOST"), Outside("link up")},
                 {Mark("0100") + Mark("0110"), Element("011", "000009"), Element("038", "BOTH")},
                 Request("0400", "000010"),
                 Response("0410", "000010", ""),
                 {kEnd}}))},
    // Lines after the end of the log, a response without its request, and a
    // message never ended.
    {"AfterTheEndAndUnfinished", Lines(Join({{"<HTML>", "<BODY>"},
                                             Response("0110", "000777", "ORPHAN"),
                                             Request("0100", "000011"),
                                             {kEnd, Element("011", "000011"), Element("038", "LATE")},
                                             Request("0100", "000012")}))},
    // The first line a mark; a row longer than many parts.
    {"FirstLineAMarkAndALongRow", Lines(Join({Request("0200", "000013"),
                                              {Element("043", std::string(900, 'N'))},
                                              Response("0210", "000013", "L1"),
                                              {kEnd}}))},
    // A pair whose cryptogram is "-" is found for the messages after it, across borders.
    {"DashCryptogramAcrossBorders", Lines(Join({Request("0200", "000014"),
                                                Response("0210", "000014", "D0"),
                                                Request("0200", "000015", Fields().Cryptogram("-")),
                                                Request("0200", "000016"),
                                                Response("0210", "000016", "D6"),
                                                {kEnd}}))},
    {"NoMarks", Lines({"<HTML>", "<BODY>", Element("011", "000001"), kEnd})},
};

class PartsBorder : public ::testing::TestWithParam<BorderCase> {};

TEST_P(PartsBorder, GivesThePairsOfTheWholeLogInOrder) {
    const BorderCase& c = GetParam();
    const std::vector<std::string> expected = InOrder(c.text);
    for (const std::size_t threads : {1, 4}) {
        for (const std::uintmax_t partBytes : PartSizes(c.text.size())) {
            ASSERT_EQ(InParts(c.text, {partBytes, threads}), expected)
                << "parts of " << partBytes << " bytes, " << threads << " threads";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(HostLog, PartsBorder, ::testing::ValuesIn(kBorderCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(HostLogParts, TheBorderCasesHavePairsToCompare) {
    // A case whose whole-log scan found nothing would compare nothing.
    for (const BorderCase& c : kBorderCases) {
        if (std::string(c.name) == "NoMarks") continue;
        EXPECT_FALSE(InOrder(c.text).empty()) << c.name;
    }
}

// Generated logs and the sample session, in parts of a few sizes, from a
// file (as the command reads one) and from memory.
TEST(HostLogParts, GeneratedLogsAndTheSampleGiveThePairsOfTheWholeLog) {
    std::vector<std::string> logs;
    for (std::uint32_t seed : {5u, 6u, 7u}) {
        std::ostringstream generated;
        HostLogSamples::WriteHostLog(generated, 400'000, seed);
        logs.push_back(generated.str());
    }
    std::ifstream sample(std::string(TAVRO_SOURCE_DIR) + "/samples/hostlogs/acquirer-session.html", std::ios::binary);
    logs.push_back(std::string(std::istreambuf_iterator<char>(sample), {}));
    ASSERT_GT(logs.back().size(), 1000u);
    for (const std::string& log : logs) {
        const std::vector<std::string> expected = InOrder(log);
        ASSERT_FALSE(expected.empty());
        for (const std::uintmax_t partBytes : {97u, 4096u, 65536u}) {
            EXPECT_EQ(InParts(log, {partBytes, 6}), expected) << "parts of " << partBytes << " bytes";
        }
        TempFile file(log);
        KestrixTavroTIP::TrafficSplitter splitter(file.Path(),
                                                  std::make_shared<KestrixTavroTIP::SilentPleaseWaitView>());
        splitter.SplitFullLogIntoPairs();
        EXPECT_EQ(Listed(splitter.FullHostLogPairs), expected) << "from the file, parts as planned";
    }
}

// A source that fails as a file does when it can no longer be read: past a
// place, every read throws.
class FailingBytes : public KestrixTavroTIP::LogBytes {
public:
    FailingBytes(std::string_view text, std::uintmax_t failFrom) : m_Text(text), m_FailFrom(failFrom) {}
    std::uintmax_t Size() const override { return m_Text.Size(); }
    std::string_view LinesAt(std::uintmax_t from, std::size_t want, std::vector<char>& buffer) const override {
        const std::string_view lines = m_Text.LinesAt(from, want, buffer);
        if (from + lines.size() > m_FailFrom) throw KestrixTavroTIP::HostLogFileError("cannot read");
        return lines;
    }

private:
    TextBytes m_Text;
    std::uintmax_t m_FailFrom;
};

TEST(HostLogParts, AReadThatFailsFailsTheScan) {
    std::ostringstream generated;
    HostLogSamples::WriteHostLog(generated, 200'000, 8);
    const std::string log = generated.str();
    for (const std::uintmax_t failFrom : {std::uintmax_t{0}, log.size() / 2, log.size() - 1}) {
        for (const std::size_t threads : {1, 4}) {
            HostPairsList pairs;
            EXPECT_THROW(KestrixTavroTIP::ScanInChunks(FailingBytes(log, failFrom), pairs, {4096, threads}),
                         KestrixTavroTIP::HostLogFileError)
                << "failing from " << failFrom << ", " << threads << " threads";
        }
    }
}

}  // namespace
