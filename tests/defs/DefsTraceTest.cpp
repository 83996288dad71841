// The default dictionary over exchanges recorded from real contactless cards
// (devnied/EMV-NFC-Paycard-Enrollment fixtures): every tag of a well-formed
// response has a name, unless it is proprietary.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "DefsTestSupport.h"
#include "interp/TraceFixture.h"

namespace {

using namespace DefsTest;

// Tags of the private class (first byte C0 to DF) belong to whoever issues the
// application, by ISO/IEC 8825-1; no public dictionary can name them all.
bool IsPrivateClass(const std::string& tag) {
    return tag.size() >= 2 && std::stoi(tag.substr(0, 2), nullptr, 16) >= 0xC0;
}

// Context-specific tags outside EMV's own allocation that the fixture cards
// carry with issuer data:
// - 9F28: in the PPSE directory entries of the Cartes Bancaires card (three
//   bytes beside its AID); EMV leaves the tag unassigned, the scheme uses it.
// - BF63: a constructed object in the FCI issuer data of one card, no public
//   definition.
const std::set<std::string> kProprietary = {"9F28", "BF63"};

// EMV application records lie in template 70 (EMV Book 3, 7.2). A READ RECORD
// answer without it is a transaction log record laid out by the Log Format
// 9F4F (Book 3, Annex D) or a proprietary file: not TLV.
bool IsNonTlvRecord(const InterpTest::TraceExchange& e) {
    return e.command.size() >= 4 && e.command.compare(2, 2, "B2") == 0 && !e.data.empty() &&
           !e.data.starts_with("70") && !e.data.starts_with("77");
}

TEST(DefaultDefsTrace, RealCardResponsesNameEveryPublicTag) {
    TavroServer::clsInterpretationDefs defs(DefaultDir());
    LoadDefaults(defs);
    const auto trace = InterpTest::ReadTrace(std::string(TAVRO_FIXTURES_DIR) + "/emv-traces/devnied-emv-nfc-paycard.txt");
    ASSERT_GT(trace.size(), 200u);
    const std::string marker = "\n* Tag ";
    const std::string undefined = " * UNDEFINED TAG *";
    std::map<std::string, int> proprietarySeen;
    int analysed = 0;
    for (const auto& e : trace) {
        if (e.data.empty() || IsNonTlvRecord(e)) continue;
        defs.csLastCommandData = e.previousCommand;
        const std::string text = defs.AnalyseTLV(e.data, e.command, "");
        if (text.find("Failed to interpret TLV message") != std::string::npos) continue;
        ++analysed;
        for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
            const auto end = text.find('\n', at + 1);
            const std::string line = text.substr(at + marker.size(), end == std::string::npos ? std::string::npos : end - at - marker.size());
            if (!line.ends_with(undefined)) continue;
            const std::string tag = line.substr(0, line.size() - undefined.size());
            if (IsPrivateClass(tag) || kProprietary.count(tag)) {
                ++proprietarySeen[tag];
                continue;
            }
            ADD_FAILURE() << "line " << e.line << " (" << e.session << "): tag " << tag << " is undefined";
        }
        EXPECT_EQ(text.find("TLV Parse Failure"), std::string::npos) << "line " << e.line << text;
    }
    EXPECT_GT(analysed, 120);
    for (const auto& tag : kProprietary) EXPECT_TRUE(proprietarySeen.count(tag)) << tag << " no longer needs its place in the list";
}

// The format 1 GET PROCESSING OPTIONS answers of the fixture cards: AIP bits
// and the AFL reading appear.
TEST(DefaultDefsTrace, FormatOneAnswersOfRealCardsAreSplit) {
    TavroServer::clsInterpretationDefs defs(DefaultDir());
    LoadDefaults(defs);
    const auto trace = InterpTest::ReadTrace(std::string(TAVRO_FIXTURES_DIR) + "/emv-traces/devnied-emv-nfc-paycard.txt");
    int split = 0;
    for (const auto& e : trace) {
        if (!e.command.starts_with("80A8") || !e.data.starts_with("80")) continue;
        defs.csLastCommandData = e.previousCommand;
        const std::string text = defs.AnalyseTLV(e.data, e.command, "");
        EXPECT_NE(text.find("Tag 82 Application Interchange Profile (AIP)"), std::string::npos) << "line " << e.line;
        EXPECT_NE(text.find("\n*\t\tRead SFI "), std::string::npos) << "line " << e.line << text;
        ++split;
    }
    EXPECT_GT(split, 0);
}

}  // namespace
