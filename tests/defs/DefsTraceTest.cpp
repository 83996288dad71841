// The default dictionary over exchanges recorded from real cards (the
// devnied/EMV-NFC-Paycard-Enrollment and binaryfoo/emv-bertlv fixtures): every
// tag of a well-formed response has a name, unless it is proprietary, and the
// selected scheme's readings apply to the cards' own values.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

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
// - 9F28: in the PPSE directory entries of the Cartes Bancaires and American
//   Express cards (beside their AIDs); EMV leaves the tag unassigned, the
//   schemes use it.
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

std::vector<InterpTest::TraceExchange> RealCardTrace(const char* name) {
    return InterpTest::ReadTrace(std::string(TAVRO_FIXTURES_DIR) + "/emv-traces/" + name);
}

const char* const kRealCardTraces[] = {"devnied-emv-nfc-paycard.txt", "emv-bertlv-cases.txt"};

// The analysis of one response as the log gives it: after the command before
// it, under the application the session selected.
std::string AnalyseInLog(TavroServer::clsInterpretationDefs& defs, const InterpTest::TraceExchange& e) {
    defs.SelectApplication(e.application);
    defs.csLastCommandData = e.previousCommand;
    return defs.AnalyseTLV(e.data, e.command, "");
}

TEST(DefaultDefsTrace, RealCardResponsesNameEveryPublicTag) {
    TavroServer::clsInterpretationDefs defs(DefaultDir());
    LoadDefaults(defs);
    const std::string marker = "\n* Tag ";
    const std::string undefined = " * UNDEFINED TAG *";
    std::map<std::string, int> proprietarySeen;
    for (const char* file : kRealCardTraces) {
        const auto trace = RealCardTrace(file);
        ASSERT_GT(trace.size(), 80u) << file;
        int analysed = 0;
        for (const auto& e : trace) {
            if (e.data.empty() || IsNonTlvRecord(e)) continue;
            const std::string text = AnalyseInLog(defs, e);
            const std::string where = std::string(file) + ":" + std::to_string(e.line) + " (" + e.session + ")";
            if (text.find("Failed to interpret TLV message") != std::string::npos) continue;
            ++analysed;
            for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
                const auto end = text.find('\n', at + 1);
                const std::string line = text.substr(
                    at + marker.size(), end == std::string::npos ? std::string::npos : end - at - marker.size());
                if (!line.ends_with(undefined)) continue;
                const std::string tag = line.substr(0, line.size() - undefined.size());
                if (IsPrivateClass(tag) || kProprietary.count(tag)) {
                    ++proprietarySeen[tag];
                    continue;
                }
                ADD_FAILURE() << where << ": tag " << tag << " is undefined";
            }
            EXPECT_EQ(text.find("TLV Parse Failure"), std::string::npos) << where << text;
        }
        EXPECT_GT(analysed, 70) << file;
    }
    for (const auto& tag : kProprietary)
        EXPECT_TRUE(proprietarySeen.count(tag)) << tag << " no longer needs its place in the list";
}

// The format 1 GET PROCESSING OPTIONS answers of the fixture cards: AIP bits
// and the AFL reading appear.
TEST(DefaultDefsTrace, FormatOneAnswersOfRealCardsAreSplit) {
    TavroServer::clsInterpretationDefs defs(DefaultDir());
    LoadDefaults(defs);
    for (const char* file : kRealCardTraces) {
        int split = 0;
        for (const auto& e : RealCardTrace(file)) {
            if (!e.command.starts_with("80A8") || !e.data.starts_with("80")) continue;
            const std::string text = AnalyseInLog(defs, e);
            EXPECT_NE(text.find("Tag 82 Application Interchange Profile (AIP)"), std::string::npos)
                << file << ":" << e.line;
            EXPECT_NE(text.find("\n*\t\tRead SFI "), std::string::npos) << file << ":" << e.line << text;
            ++split;
        }
        EXPECT_GT(split, 0) << file;
    }
}

}  // namespace

namespace {

// The readings that depend on the selected scheme, on the values the test
// cards of binaryfoo/emv-bertlv gave; each response is found by its session
// (the source file) and the start of its command.
struct SchemeCase {
    const char* session;  // the end of the session's name
    const char* command;  // the start of the command answered
    const char* shown;    // a text the analysis shows
};

const SchemeCase kSchemeCases[] = {
    // M/Chip IAD (key index, CVN, six-byte CVR), not the Visa layout.
    {"contact-mastercard-in.txt", "80AE8000", "*\t- Value\t10 M/Chip cryptogram version 10"},
    {"contact-mastercard-in.txt", "80AE4000", "* Tag MCVR Card Verification Results (M/Chip layout)"},
    {"contactless-mastercard-in.txt", "80AE5000", "*\t- Value\t10 M/Chip cryptogram version 10"},
    // Visa IAD: length, key index, CVN 0A, CVR with its own length byte.
    {"contact-visa-in.txt", "80AE8000", "*\t- Value\t0A Visa cryptogram version number 10"},
    // AIP byte 2 as the contactless kernels define it.
    {"contactless-mastercard-in.txt", "80A8", "*\t\tByte 2 Bit 8 EMV mode is supported"},
    {"amex-msd-mobile.txt", "80A8", "*\t\tByte 2 Bit 7 Expresspay Mobile is supported"},
    // Kernel 2's magnetic-stripe data, not Visa's Card Transaction Qualifiers.
    {"contactless-msd-in.txt", "00B2010C", "*\t- Value\t00 01 \n*\t- Inter\t** none **"},
    // A binary count: sixteen tries, beyond the nibble some CVRs keep.
    {"contact-visa-in.txt", "80CA9F17", "*\t- Inter\t16 PIN tries left"},
};

TEST(DefaultDefsTrace, RealValuesReadUnderTheSelectedScheme) {
    TavroServer::clsInterpretationDefs defs(DefaultDir());
    LoadDefaults(defs);
    const auto trace = RealCardTrace("emv-bertlv-cases.txt");
    for (const auto& c : kSchemeCases) {
        const auto e = std::find_if(trace.begin(), trace.end(), [&c](const InterpTest::TraceExchange& x) {
            return x.session.ends_with(c.session) && x.command.starts_with(c.command);
        });
        ASSERT_NE(e, trace.end()) << c.session << " " << c.command;
        const std::string text = AnalyseInLog(defs, *e);
        EXPECT_NE(text.find(c.shown), std::string::npos)
            << c.session << ":" << e->line << " lacks \"" << c.shown << "\":" << text;
    }
}

}  // namespace
