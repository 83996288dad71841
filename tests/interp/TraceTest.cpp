// The analysis over exchanges recorded from real cards and over the reference
// vectors of another EMV project, many of them malformed on purpose.
#include <gtest/gtest.h>

#include "DefsFixture.h"
#include "TraceFixture.h"

namespace {

using namespace InterpTest;

const std::string kFailure = " Failed to interpret TLV message";

std::string TracePath(const char* name) { return std::string(TAVRO_FIXTURES_DIR) + "/emv-traces/" + name; }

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
    const auto trace = ReadTrace(TracePath("devnied-emv-nfc-paycard.txt"));
    ASSERT_GT(trace.size(), 200u);
    int tlv = 0, records = 0;
    for (const auto& e : trace) {
        defs.csLastCommandData = e.previousCommand;
        const std::string text = defs.AnalyseTLV(e.data, e.command, "");
        if (IsNonTlvRecord(e)) {
            // Shown whole under their name: read as TLV they would be misread.
            ++records;
            EXPECT_TRUE(text.starts_with("\n* Record outside template 70, not TLV: a transaction log record"))
                << "line " << e.line << ": " << text;
            EXPECT_EQ(text.find(kFailure), std::string::npos) << "line " << e.line;
            continue;
        }
        ++tlv;
        EXPECT_EQ(text.find(kFailure), std::string::npos) << "line " << e.line << " (" << e.session << "): " << text;
        if (!e.data.empty()) {
            EXPECT_TRUE(text.starts_with("\n* Tag ")) << "line " << e.line;
        }
    }
    EXPECT_GT(tlv, 150);
    EXPECT_GT(records, 0);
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
