// tavro hostlog over the sample logs.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "HostLogFixture.h"
#include "app/Args.h"
#include "app/Commands.h"
#include "samples/hostlogs/generator/HostLogGenerator.h"
#include "support/FileText.h"

namespace {

using TavroTest::FileText;

const std::string kSample = std::string(TAVRO_SOURCE_DIR) + "/samples/hostlogs/acquirer-session.html";

std::string RunCommand(const std::vector<std::string>& args, int* status = nullptr) {
    ::testing::internal::CaptureStdout();
    int code = TavroApp::RunHostlog(args);
    std::string out = ::testing::internal::GetCapturedStdout();
    if (status) *status = code;
    return out;
}

// The trace numbers of the pairs printed as JSON, in order.
std::string Tans(const std::string& json) {
    std::string out;
    std::regex field("\"TraceAuditNumber\": \"([0-9]*)\"");
    for (std::sregex_iterator it(json.begin(), json.end(), field), end; it != end; ++it) {
        out += (out.empty() ? "" : " ") + (*it)[1].str();
    }
    return out;
}

TEST(HostLogCommand, PrintsEveryPairOfTheSampleAsJson) {
    int status = -1;
    std::string json = RunCommand({kSample, "--json"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(json, FileText(std::string(TAVRO_SOURCE_DIR) + "/samples/hostlogs/acquirer-session.pairs.json"));
    EXPECT_EQ(Tans(json), "000102 000103 000104 000105 000101");
}

struct SelectCase {
    const char* name;
    std::vector<std::string> options;
    std::string tans;
};

class HostLogSelect : public ::testing::TestWithParam<SelectCase> {};

TEST_P(HostLogSelect, PrintsTheSelectedPairs) {
    std::vector<std::string> args = {kSample, "--json"};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    EXPECT_EQ(Tans(RunCommand(args)), GetParam().tans);
}

const SelectCase kSelectCases[] = {
    {"Pan", {"--pan", "4761739001010010"}, "000104 000101"},
    {"Amounts", {"--amount", "000000000999/000000004000"}, "000103 000104"},
    {"AuthCode", {"--auth", "A10009"}, "000101"},
    {"TimeWindow", {"--from", "12241215", "--to", "12241230"}, "000102 000103"},
    {"EntryModeWildcard", {"--pos", "05x"}, "000104 000101"},
    {"EntryModePrefix", {"--pos", "9"}, "000103"},
    {"Criteria", {"--pan", "6011000990139424", "--pos", "07"}, "000102 000103 000105"},
    // The reversal carries the cryptogram of the exchange it reverses; the first in list order is found.
    {"Cryptogram", {"--ac", "1122334455667788"}, "000102"},
    {"TraceNumber", {"--tan", "000105"}, "000105"},
    {"CryptogramOrTraceNumber", {"--ac", "8A1F3C5D7E902B46", "--tan", "000104"}, "000104"},
    {"OrphanResponseIsNotAPair", {"--tan", "000999"}, ""},
    {"Index", {"--index", "4"}, "000101"},
    {"IndexPastTheEnd", {"--index", "5"}, ""},
};

INSTANTIATE_TEST_SUITE_P(HostLog, HostLogSelect, ::testing::ValuesIn(kSelectCases),
                         [](const ::testing::TestParamInfo<SelectCase>& p) { return std::string(p.param.name); });

TEST(HostLogCommand, ReadableOutputShowsFieldsAndMessages) {
    std::string text = RunCommand({kSample, "--tan", "000104"});
    EXPECT_EQ(text.rfind("1 pair\n\nPair 1\n  Trace audit number      000104\n", 0), 0u) << text;
    EXPECT_NE(text.find("  Authorisation code      -\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Request:\n    0100 Authorisation Request\n    DE002\tLLVAR n..19\t4761739001010010"),
              std::string::npos);
    EXPECT_NE(text.find("  Response: none\n"), std::string::npos);
    EXPECT_EQ(RunCommand({kSample, "--tan", "000999"}), "0 pairs\n");
    EXPECT_EQ(RunCommand({kSample, "--tan", "000999", "--json"}), "[]\n");
}

TEST(HostLogCommand, JsonEscapesControlAndHighBytes) {
    HostLogTest::TempFile file(HostLogTest::Lines(HostLogTest::Join(
        {HostLogTest::Request("0100", "000001", HostLogTest::Fields().Pan("a\"b\\c\x01\xE9")), {HostLogTest::kEnd}})));
    std::string json = RunCommand({file.Path(), "--json"});
    EXPECT_NE(json.find("\"PAN\": \"a\\\"b\\\\c\\u0001\\u00E9\""), std::string::npos) << json;
}

// The listing cut a cell at its first NUL byte (what followed was lost) and
// wrote an escape byte raw to the terminal.
TEST(HostLogCommand, ReadableOutputCutsNothingAndWritesControlBytesOut) {
    const std::string pan = std::string("47") + '\0' + "61\x1b[2J73E9\xE9";
    HostLogTest::TempFile file(HostLogTest::Lines(HostLogTest::Join(
        {HostLogTest::Request("0100", "000001", HostLogTest::Fields().Pan(pan)), {HostLogTest::kEnd}})));
    const std::string text = RunCommand({file.Path()});
    EXPECT_NE(text.find("  PAN                     47\\x0061\\x1B[2J73E9\xE9\n"), std::string::npos) << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.find('\0'), std::string::npos);
}

// The listing seeks the bytes to escape many at a time: one before, at and
// after each sixteen-byte step of a long cell, in the field and in its
// message row alike, and the bytes around the control range that stay.
TEST(HostLogCommand, ReadableOutputEscapesEachControlByteWhereverItLies) {
    const std::string base = "4761739001010010476173900101001047617390010100";
    for (const std::size_t at : {0, 1, 14, 15, 16, 17, 31, 32, 33, 45}) {
        for (const char byte : {'\0', '\x1F', '\x7F', '\x0B', ' ', '~', '\x80', '\xFF'}) {
            std::string pan = base;
            pan[at] = byte;
            std::string shown;
            for (const char c : pan) {
                const auto code = static_cast<unsigned char>(c);
                if (code < 0x20 || code == 0x7F) {
                    static const char kDigits[] = "0123456789ABCDEF";
                    shown += std::string("\\x") + kDigits[code >> 4] + kDigits[code & 0xF];
                } else {
                    shown += c;
                }
            }
            HostLogTest::TempFile file(HostLogTest::Lines(HostLogTest::Join(
                {HostLogTest::Request("0100", "000001", HostLogTest::Fields().Pan(pan)), {HostLogTest::kEnd}})));
            const std::string text = RunCommand({file.Path()});
            const std::string field = "  PAN                     " + shown + "\n";
            const std::string row = "\t" + shown + "\t";
            EXPECT_NE(text.find(field), std::string::npos) << "byte " << int(byte) << " at " << at << ": " << text;
            EXPECT_NE(text.find(row), std::string::npos) << "byte " << int(byte) << " at " << at << ": " << text;
        }
    }
}

TEST(HostLogCommand, RefusesWrongOptionsWithTheirReason) {
    struct Bad {
        std::vector<std::string> args;
        std::string reason;
    };
    const Bad bad[] = {
        {{}, "missing host log FILE"},
        {{kSample, "--from", "12241215"}, "--from and --to go together"},
        {{kSample, "--from", "1224121", "--to", "12241230"}, "--from '1224121' is not a date and time MMddHHmm"},
        {{kSample, "--from", "12241215", "--to", "12322400"}, "--to '12322400' is not a date and time MMddHHmm"},
        {{kSample, "--index", "-1"}, "--index '-1' is not a position from 0"},
        {{kSample, "--pan", "1", "--index", "0"}, "choose one way to select"},
        {{kSample, "--ac", "1", "--pos", "05"}, "choose one way to select"},
        {{kSample, "--pan", ""}, "--pan needs a value"},
        {{kSample, "--colour"}, "unknown option --colour"},
    };
    for (const Bad& b : bad) {
        try {
            TavroApp::RunHostlog(b.args);
            ADD_FAILURE() << "accepted: " << b.reason;
        } catch (const TavroApp::UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(b.reason), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(TavroApp::RunHostlog({kSample + ".missing"}), KestrixTavroTIP::HostLogFileError);
}

// The block of pair number (from 1) in a readable listing, without its number.
std::string BlockOf(const std::string& listing, std::size_t number) {
    const std::string head = "\nPair " + std::to_string(number) + "\n";
    const std::size_t start = listing.find(head);
    if (start == std::string::npos) return "missing";
    const std::size_t end = listing.find("\nPair " + std::to_string(number + 1) + "\n", start);
    return listing.substr(start + head.size(),
                          end == std::string::npos ? std::string::npos : end - start - head.size());
}

// A listing of many pairs (made in batches, on several threads where there
// are) holds each pair once, in order, as the listing of that pair alone
// shows it; the pairs about the batches' borders among those looked at.
TEST(HostLogCommand, AListingOfManyPairsIsEachPairsListingInOrder) {
    HostLogTest::TempFile file("");
    const auto written = HostLogSamples::WriteHostLogFile(file.Path(), 1'500'000, 12);
    ASSERT_GT(written.storedPairs, 600u);
    const std::string listing = RunCommand({file.Path()});
    const std::size_t pairs = written.storedPairs;
    ASSERT_EQ(listing.rfind(std::to_string(pairs) + " pairs\n\nPair 1\n", 0), 0u);
    std::size_t at = 0;
    for (std::size_t number = 1; number <= pairs; ++number) {
        at = listing.find("\nPair " + std::to_string(number) + "\n", at);
        ASSERT_NE(at, std::string::npos) << "pair " << number << " is missing or out of order";
    }
    for (std::size_t index : {std::size_t{0}, std::size_t{1}, std::size_t{255}, std::size_t{256}, std::size_t{257},
                              std::size_t{511}, std::size_t{512}, pairs / 2, pairs - 2, pairs - 1}) {
        const std::string alone = RunCommand({file.Path(), "--index", std::to_string(index)});
        EXPECT_EQ(BlockOf(listing, index + 1), BlockOf(alone, 1)) << "pair at " << index;
    }
}

TEST(HostLogCommand, HelpGoesToStandardOutput) {
    int status = -1;
    std::string help = RunCommand({"--help"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(help.rfind("Usage: tavro hostlog FILE", 0), 0u);
}

}  // namespace
