// A whole transaction for each sample script: the tool's download into the
// model, the simulated terminal following the script, and the record read back
// as the upload reads it, with the log showing what the terminal received.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "LogSide.h"
#include "cardlib/CWinScard.h"
#include "cardlib/ReaderBackend.h"
#include "devices/VirtualCardFactory.h"
#include "interp/clsInterpretationDefs.h"
#include "script/clsTermScript.h"
#include "support/SampleScripts.h"

using namespace TavroDevices;

namespace {

const std::string kSamples = std::string(TAVRO_SOURCE_DIR) + "/samples/scripts/";

struct Sample {
    std::string file;
    Protocol protocol;
    const char* version;
};
void PrintTo(const Sample& s, std::ostream* os) {
    *os << s.file << (s.protocol == Protocol::T0 ? " T0 " : " T1 ") << s.version;
}

class SampleTransaction : public ::testing::TestWithParam<Sample> {};

TEST_P(SampleTransaction, LogShowsWhatTheTerminalReceived) {
    const Sample& sample = GetParam();
    CardState fresh;
    fresh.variant.protocol = sample.protocol;
    fresh.variant.SetVersionText(sample.version);
    SimulatorCard card(fresh);
    Norvane::SmartCard::CWinScard reader(Norvane::SmartCard::MakeVirtualBackend(card.ReaderSide()));
    ASSERT_EQ(reader.EstablishContext(0), 0);
    ASSERT_EQ(reader.Connect("Kestrix Virtual Reader 0", 2), 0);
    TavroServer::clsInterpretationDefs defs(TAVRO_DEFAULT_DEFS_DIR);
    defs.ReadCommandDef(std::string(TAVRO_DEFAULT_DEFS_DIR) + "/Command.def");
    TavroServer::clsTermScript script(reader, false);
    script.Interpretations = &defs;
    ASSERT_TRUE(script.InitialiseScript(kSamples + sample.file, "")) << script.ErrorText();
    script.ScriptFilename = sample.file;  // the card's name holds 63 characters
    ASSERT_TRUE(script.DownloadToICC()) << script.ErrorText();
    reader.DisConnect();

    card.MoveTo(CardPlace::Terminal);
    TransactionResult r =
        SimulatedTerminal(card.TerminalSide()).Run(ExpectedCommands(ReadScriptFile(kSamples + sample.file)));
    ASSERT_TRUE(r.completed) << r.error;
    // Every command answered from the test file, none refused as unknown.
    for (const auto& x : r.exchanges) {
        std::string reply = ToHex(x.response);
        EXPECT_TRUE(reply != "6D00" && reply != "6A82") << ToHex(x.command) << " got " << reply;
    }
    // A script whose Internal Authenticate template the download recognised gets the card's signature.
    const CardState after = card.State();
    if (after.iaOffsets[4] == 1) {
        EXPECT_EQ(after.iaDynamic.size(), 2 + 64u);
    }
    DevicesTest::ExpectLogShowsWhatTheTerminalReceived(card, r);
}

// Every plain sample script of the samples folder, in three makes of card.
std::vector<Sample> Samples() {
    std::vector<Sample> out;
    for (const auto& f : TavroTest::TransactionSampleScripts()) {
        out.push_back({f, Protocol::T1, "07.05"});
        out.push_back({f, Protocol::T0, "07.09"});
        out.push_back({f, Protocol::T0, "00.03"});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleTransaction, ::testing::ValuesIn(Samples()));

}  // namespace
