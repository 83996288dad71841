// The analysis over exchanges recorded from real cards and over the reference
// vectors of another EMV project, many of them malformed on purpose.
#include <gtest/gtest.h>

#include "DefsFixture.h"
#include "TraceFixture.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

namespace {

using namespace InterpTest;

const std::string kFailure = " Failed to interpret TLV message";

std::string TracePath(const char* name) { return std::string(TAVRO_FIXTURES_DIR) + "/emv-traces/" + name; }

// The traces recorded from real cards; emv-utils-tests.txt holds reference
// vectors written to be malformed.
const char* const kRealCardTraces[] = {"devnied-emv-nfc-paycard.txt", "emv-bertlv-cases.txt"};

// Every trace of the fixture folder, so that a file added there is checked too.
std::vector<std::string> AllTraceFiles() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(TracePath("")))
        if (entry.path().extension() == ".txt") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// EMV application records lie in template 70 (EMV Book 3, 7.2). A READ RECORD
// answer without it is a transaction log record laid out by the Log Format
// 9F4F (Book 3, Annex D) or a proprietary file such as GeldKarte's: not TLV.
bool IsNonTlvRecord(const TraceExchange& e) {
    return e.command.size() >= 4 && e.command.compare(2, 2, "B2") == 0 && !e.data.empty() &&
           !e.data.starts_with("70") && !e.data.starts_with("77");
}

TEST(TraceTest, RealCardResponsesAnalyseWithoutFailure) {
    TavroServer::clsInterpretationDefs defs(StarterDir());
    LoadStarter(defs);
    for (const char* file : kRealCardTraces) {
        const auto trace = ReadTrace(TracePath(file));
        ASSERT_GT(trace.size(), 80u) << file;
        int tlv = 0, records = 0;
        for (const auto& e : trace) {
            const std::string where = std::string(file) + ":" + std::to_string(e.line) + " (" + e.session + ")";
            // As in the log: the application selected before chooses the readings.
            defs.SelectApplication(e.application);
            defs.csLastCommandData = e.previousCommand;
            const std::string text = defs.AnalyseTLV(e.data, e.command, "");
            if (IsNonTlvRecord(e)) {
                // Shown whole under their name: read as TLV they would be misread.
                ++records;
                EXPECT_TRUE(text.starts_with("\n* Record outside template 70, not TLV: a transaction log record"))
                    << where << ": " << text;
                EXPECT_EQ(text.find(kFailure), std::string::npos) << where;
                continue;
            }
            ++tlv;
            EXPECT_EQ(text.find(kFailure), std::string::npos) << where << ": " << text;
            if (!e.data.empty()) {
                EXPECT_TRUE(text.starts_with("\n* Tag ")) << where;
            }
        }
        EXPECT_GT(tlv, 70) << file;
        EXPECT_GT(records, 0) << file;
    }
}

// A careful reading of BER-TLV (ISO/IEC 8825-1, as EMV Book 3 Annex B uses
// it), written apart from the analysis: every element in document order with
// its tag and length field, constructed ones followed by their contents.
struct Element {
    std::string tag, lengthText;
};

std::optional<std::vector<Element>> ReadBerTlv(const std::string& hex) {
    std::vector<Element> out;
    const auto byteAt = [&hex](std::size_t i) { return std::stoi(hex.substr(2 * i, 2), nullptr, 16); };
    const std::size_t bytes = hex.size() / 2;
    if (hex.size() % 2 != 0 || hex.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
        return std::nullopt;
    // Each open template's end, innermost last.
    std::vector<std::size_t> ends{bytes};
    std::size_t pos = 0;
    while (pos < bytes) {
        while (pos == ends.back() && ends.size() > 1) ends.pop_back();
        // '00' before, between or after objects: padding (EMV Book 3, Annex B).
        if (byteAt(pos) == 0x00) {
            ++pos;
            continue;
        }
        std::size_t tagEnd = pos + 1;
        if ((byteAt(pos) & 0x1F) == 0x1F) {
            // Subsequent tag bytes have bit 8 set while more follow.
            while (tagEnd < bytes && (byteAt(tagEnd) & 0x80)) ++tagEnd;
            ++tagEnd;
        }
        if (tagEnd >= bytes) return std::nullopt;
        const bool constructed = byteAt(pos) & 0x20;
        Element e{hex.substr(2 * pos, 2 * (tagEnd - pos)), ""};
        std::size_t length = byteAt(tagEnd), lengthEnd = tagEnd + 1;
        if (length > 0x80) {
            const std::size_t n = length & 0x7F;
            if (n > 4 || tagEnd + n >= bytes) return std::nullopt;
            length = 0;
            for (std::size_t i = 1; i <= n; ++i) length = (length << 8) | static_cast<std::size_t>(byteAt(tagEnd + i));
            lengthEnd = tagEnd + 1 + n;
            e.lengthText = hex.substr(2 * (tagEnd + 1), 2 * n);
        } else if (length == 0x80) {
            return std::nullopt;  // the indefinite form, which EMV does not use
        } else {
            e.lengthText = hex.substr(2 * tagEnd, 2);
        }
        if (lengthEnd + length > ends.back()) return std::nullopt;
        out.push_back(e);
        if (constructed) {
            ends.push_back(lengthEnd + length);
            pos = lengthEnd;
        } else {
            pos = lengthEnd + length;
        }
    }
    return out;
}

// The tag and length of every element line of an analysis made without
// interpretations, in the order shown.
std::vector<Element> ShownElements(const std::string& text) {
    std::vector<Element> out;
    for (std::size_t at = text.find("\n* Tag "); at != std::string::npos; at = text.find("\n* Tag ", at + 1)) {
        const std::size_t tagStart = at + 7;
        Element e{text.substr(tagStart, text.find(' ', tagStart) - tagStart), ""};
        const std::size_t len = text.find("\n*\t- Len\t", tagStart);
        if (len != std::string::npos) {
            const std::size_t start = len + 9;
            e.lengthText = text.substr(start, text.find_first_of(" \n", start) - start);
        }
        out.push_back(e);
    }
    return out;
}

// Every response of the public traces that is BER-TLV shows the very tree of
// elements the careful reading gives, and only the ones it cannot read fail.
TEST(TraceTest, EveryResponseShowsTheTreeACarefulReadingGives) {
    TavroServer::clsInterpretationDefs defs(StarterDir());  // none read: elements alone, no parts
    int trees = 0;
    const auto files = AllTraceFiles();
    ASSERT_GE(files.size(), 3u);
    for (const std::string& file : files) {
        for (const auto& e : ReadTrace(TracePath(file.c_str()))) {
            if (e.data.empty() || e.command == "0084000000" || IsNonTlvRecord(e)) continue;
            const std::string text = defs.AnalyseTLV(e.data, e.command, "");
            const auto careful = ReadBerTlv(e.data);
            const std::string where = file + ":" + std::to_string(e.line);
            if (!careful) {
                EXPECT_TRUE(text.ends_with(kFailure)) << where << ": " << text;
                continue;
            }
            ++trees;
            EXPECT_EQ(text.find(kFailure), std::string::npos) << where << ": " << text;
            const auto shown = ShownElements(text);
            ASSERT_EQ(shown.size(), careful->size()) << where << ": " << text;
            for (std::size_t i = 0; i < shown.size(); ++i) {
                EXPECT_EQ(shown[i].tag, (*careful)[i].tag) << where << " element " << i;
                EXPECT_EQ(shown[i].lengthText, (*careful)[i].lengthText) << where << " element " << i;
            }
        }
    }
    EXPECT_GT(trees, 230);
}

TEST(TraceTest, MalformedReferenceVectorsEndInTheFailureText) {
    TavroServer::clsInterpretationDefs defs(StarterDir());
    LoadStarter(defs);
    const auto trace = ReadTrace(TracePath("emv-utils-tests.txt"));
    ASSERT_GT(trace.size(), 80u);
    int failures = 0;
    for (const auto& e : trace) {
        defs.csLastCommandData = e.previousCommand;
        const std::string text = defs.AnalyseTLV(e.data, e.command, "");
        // A failure always ends the analysis.
        const auto at = text.find(kFailure);
        if (at != std::string::npos) {
            ++failures;
            EXPECT_EQ(at + kFailure.size(), text.size()) << "line " << e.line;
        }
    }
    EXPECT_GT(failures, 0);
}

}  // namespace
