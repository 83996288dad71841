// The splitter over a generated log of some thousand exchanges: the generator
// knows what each exchange must leave, independently of the splitter.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HostLogFixture.h"
#include "samples/hostlogs/generator/HostLogGenerator.h"

namespace {

TEST(HostLogGenerated, SplitterFindsWhatTheGeneratorWrote) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        HostLogTest::TempFile file("");
        HostLogSamples::GeneratedLog written = HostLogSamples::WriteHostLogFile(file.Path(), 2'000'000, seed);
        ASSERT_GT(written.transactions, 500u);
        EXPECT_GE(written.bytes, 2'000'000u);

        KestrixTavroTIP::TrafficSplitter splitter(file.Path(),
                                                  std::make_shared<KestrixTavroTIP::SilentPleaseWaitView>());
        EXPECT_EQ(splitter.LineCount(), written.lines);
        splitter.SplitFullLogIntoPairs();
        const HostPairsList& pairs = splitter.FullHostLogPairs;
        ASSERT_EQ(static_cast<std::uint64_t>(pairs.Count()), written.storedPairs);

        std::uint64_t completed = 0, withoutAuthCode = 0;
        std::string previousTan;
        bool inCompletedPart = false;
        for (std::int32_t i = 0; i < pairs.Count(); ++i) {
            auto pair = pairs.GetHostPairByIndex(i);
            ASSERT_EQ(pairs.GetHostPair("-", pair->TraceAuditNumber), pair) << "trace numbers are unique";
            if (pair->Response0110.empty()) continue;
            ++completed;
            if (pair->AuthCode.empty()) ++withoutAuthCode;
            EXPECT_NE(pair->Response0110.find("DE011\tn 6\t" + pair->TraceAuditNumber), std::string::npos);
            EXPECT_EQ(pair->Response0110.find("(orphan)"), std::string::npos);
            EXPECT_EQ(pair->Response0110.find("(repeat)"), std::string::npos);
            EXPECT_EQ(pair->Request0100.find("(repeat)"), std::string::npos);
            inCompletedPart = true;
        }
        (void)inCompletedPart;
        EXPECT_EQ(completed, written.completedPairs);
        EXPECT_EQ(withoutAuthCode, written.withoutAuthCode);
    }
}

// The pairs of a split, field for field, after the number of lines.
std::vector<std::string> PairsOf(KestrixTavroTIP::TrafficSplitter& splitter) {
    const std::size_t lines = splitter.LineCount();
    splitter.SplitFullLogIntoPairs();
    std::vector<std::string> pairs{std::to_string(lines)};
    for (std::int32_t i = 0; i < splitter.FullHostLogPairs.Count(); ++i) {
        const auto pair = splitter.FullHostLogPairs.GetHostPairByIndex(i);
        pairs.push_back(pair->TraceAuditNumber + "|" + pair->AppCryptogram + "|" + pair->PAN + "|" + pair->AuthCode +
                        "|" + pair->Request0100 + "|" + pair->Response0110);
    }
    return pairs;
}

// The pairs of text given through a pipe, which the splitter holds whole.
std::vector<std::string> PairsThroughAPipe(const std::string& text) {
    const std::string fifo = std::filesystem::temp_directory_path() /
                             ("tavro-hostlog-pipe-" + std::to_string(::getpid()) + "-" + std::to_string(text.size()));
    if (::mkfifo(fifo.c_str(), 0600) != 0) {
        ADD_FAILURE() << "cannot make a pipe " << fifo;
        return {};
    }
    std::thread writer([&fifo, &text] { std::ofstream(fifo, std::ios::binary) << text; });
    std::vector<std::string> pairs;
    {
        KestrixTavroTIP::TrafficSplitter splitter(fifo, std::make_shared<KestrixTavroTIP::SilentPleaseWaitView>());
        pairs = PairsOf(splitter);
    }
    writer.join();
    std::filesystem::remove(fifo);
    return pairs;
}

// The scan reads a file a block of whole lines at a time, and input through a
// pipe in runs of as many bytes: over a log of several blocks, CR LF and lone
// CR line ends (the latter a file with no line feed at all, read as one run)
// must give what line feeds give, field for field, from a file or a pipe.
TEST(HostLogGenerated, EveryLineEndGivesTheSamePairsAcrossBlocks) {
    std::ostringstream generated;
    HostLogSamples::WriteHostLog(generated, 3'000'000, 4);
    const std::string lf = generated.str();
    auto splitWith = [&](const char* end) {
        std::string text;
        text.reserve(lf.size() * 2);
        for (char c : lf) {
            if (c == '\n') {
                text += end;
            } else {
                text += c;
            }
        }
        HostLogTest::TempFile file(text);
        KestrixTavroTIP::TrafficSplitter splitter(file.Path(),
                                                  std::make_shared<KestrixTavroTIP::SilentPleaseWaitView>());
        std::vector<std::string> pairs = PairsOf(splitter);
        EXPECT_EQ(PairsThroughAPipe(text), pairs) << "line end " << int(end[0]) << int(end[1]);
        return pairs;
    };
    const auto byLineFeeds = splitWith("\n");
    ASSERT_GT(byLineFeeds.size(), 1000u);
    EXPECT_EQ(splitWith("\r\n"), byLineFeeds);
    EXPECT_EQ(splitWith("\r"), byLineFeeds);
}

TEST(HostLogGenerated, SameSeedSameLog) {
    std::ostringstream a, b, c;
    HostLogSamples::WriteHostLog(a, 50'000, 9);
    HostLogSamples::WriteHostLog(b, 50'000, 9);
    HostLogSamples::WriteHostLog(c, 50'000, 10);
    EXPECT_EQ(a.str(), b.str());
    EXPECT_NE(a.str(), c.str());
}

}  // namespace
