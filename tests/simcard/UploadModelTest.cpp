// The upload against the simulator-card model after a real transaction: a
// sample script downloaded with the card layer's own commands, a simulated
// terminal that performs it, and what the upload reads back compared with what
// the terminal sent and received (not with the model's own bookkeeping).
#include <gtest/gtest.h>

#include <sstream>

#include "cardlib/CMiscFx.h"
#include "cardlib/ReaderBackend.h"
#include "devices/SimulatedTerminal.h"
#include "devices/SimulatorCard.h"
#include "interp/clsInterpretationDefs.h"
#include "script/ScriptText.h"
#include "simcard/CardCommandText.h"
#include "simcard/clsJavaCard.h"

namespace {

using namespace TavroDevices;
using Norvane::MiscFxClasses::CMiscFx;
using TavroServer::clsJavaCard;
using TavroServer::StartsWith;

std::string Hex(const TavroDevices::Bytes& b) { return CMiscFx::BinToHexStr(std::vector<uint8_t>(b.begin(), b.end())); }

std::vector<std::string> ScriptLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

// The last template line of the script for TVR or TSI, whole.
std::string TemplateLine(const std::string& text, const std::string& which) {
    std::string found;
    for (const auto& l : ScriptLines(text))
        for (const std::string lead : {"* ", "* NO ", "***** ", "***** NO "})
            if (l.rfind(lead + which + " TEMPLATE", 0) == 0) found = l;
    return found;
}

struct ModelCase {
    const char* script;
    const char* version;
    Protocol protocol;
    const char* option = "";  // an option line put in after the first line
    bool vetra = false;
};
void PrintTo(const ModelCase& c, std::ostream* os) {
    *os << c.script << " " << c.version << (c.protocol == Protocol::T0 ? " T0" : " T1") << " " << c.option
        << (c.vetra ? " Vetra" : "");
}

class UploadFromModel : public ::testing::TestWithParam<ModelCase> {
protected:
    void SetUp() override {
        const ModelCase& c = GetParam();
        CardState state;
        state.variant.SetVersionText(c.version);
        state.variant.protocol = c.protocol;
        if (c.vetra) state.variant.edition = Edition::Vetra;
        card_ = std::make_unique<SimulatorCard>(state);
        reader_ = std::make_unique<Norvane::SmartCard::CWinScard>(
            Norvane::SmartCard::MakeVirtualBackend(card_->ReaderSide()));
        reader_->EstablishContext(0);
        ASSERT_EQ(reader_->Connect("Kestrix Virtual Reader 0", 2), 0);
        defs_.ReadCommandDef(std::string(TAVRO_DEFAULT_DEFS_DIR) + "/Command.def");
        script_ = TavroServer::ReadScriptFile(std::string(TAVRO_SOURCE_DIR) + "/samples/scripts/" + c.script);
        ASSERT_FALSE(script_.empty());
        if (*c.option) script_.insert(script_.find('\n') + 1, std::string(c.option) + "\n");
    }

    // The download's card steps in their order, as the script object runs them.
    void Download() {
        clsJavaCard dl(*reader_, GetParam().vetra);
        dl.m_Script.SetText(script_);
        dl.csTestFile = kName;
        dl.Interpretations = &defs_;
        ASSERT_FALSE(dl.JavaReadVersion()) << dl.ErrorMessage;
        const std::string& v = dl.csResponseData;
        dl.csVersion = std::string{v[1], v[3], '.', v[5], v[7]};
        dl.bNewJavaCard = true;
        for (auto step : {&clsJavaCard::JavaWriteTestFile, &clsJavaCard::JavaInitialiseLog,
                          &clsJavaCard::JavaWriteCardRSAData, &clsJavaCard::JavaWriteCardDESData,
                          &clsJavaCard::JavaWriteTestFileName, &clsJavaCard::JavaWriteTestOutcome})
            ASSERT_FALSE((dl.*step)()) << dl.ErrorMessage;
    }

    TransactionResult Transact() {
        card_->MoveTo(CardPlace::Terminal);
        TerminalProfile profile;
        profile.Set("date", "261224");
        profile.Set("un", "CAFEF00D");
        TransactionResult r = SimulatedTerminal(card_->TerminalSide(), profile).Run(ExpectedCommands(script_));
        card_->MoveTo(CardPlace::Reader);
        reader_->ReConnect();
        return r;
    }

    static constexpr const char* kName = "C:\\Kestrix50\\Scripts\\sample.txt";
    std::unique_ptr<SimulatorCard> card_;
    std::unique_ptr<Norvane::SmartCard::CWinScard> reader_;
    TavroServer::clsInterpretationDefs defs_{TAVRO_DEFAULT_DEFS_DIR};
    std::string script_;
};

TEST_P(UploadFromModel, TheRecordIsWhatTheTerminalSent) {
    ASSERT_NO_FATAL_FAILURE(Download());
    const TransactionResult r = Transact();
    ASSERT_TRUE(r.completed) << r.error;

    const std::string version = GetParam().version;
    clsJavaCard up(*reader_, GetParam().vetra);
    up.Interpretations = &defs_;
    // Every card but the 07.x9 versions keeps its record in the newer layout.
    up.bNewLogging = !(version.rfind("07", 0) == 0 && version[4] == '9');
    ASSERT_FALSE(up.JavaReadTestFileName()) << up.ErrorMessage;
    EXPECT_EQ(up.csTestFile, kName);
    ASSERT_FALSE(up.JavaReadCardLogData()) << up.ErrorMessage;
    ASSERT_FALSE(up.JavaReadTestFileData()) << up.ErrorMessage;
    ASSERT_FALSE(up.JavaReadTestOutcome()) << up.ErrorMessage;
    EXPECT_EQ(up.csVersion, version);

    // One line per command, in the order sent; GET RESPONSE fetches an answer
    // and is no command of the transaction's own.
    std::vector<std::string> sent;
    std::vector<std::string> gacAnswers;  // what the terminal finally got for each Generate AC
    for (std::size_t i = 0; i < r.exchanges.size(); ++i) {
        const std::string command = Hex(r.exchanges[i].command);
        if (StartsWith(command, "00C0")) continue;
        sent.push_back(command);
        if (StartsWith(command, "80AE")) {
            const bool followUp = i + 1 < r.exchanges.size() && StartsWith(Hex(r.exchanges[i + 1].command), "00C0");
            gacAnswers.push_back(Hex(followUp ? r.exchanges[i + 1].response : r.exchanges[i].response));
        }
    }
    std::vector<std::string> lines;
    for (std::size_t i = 0; i + 1 < up.CardLogFile.LineCount(); ++i) lines.emplace_back(up.CardLogFile.Line(i));
    EXPECT_EQ(lines, sent);

    // A card that keeps its Generate ACs apart (00.02 to 00.04) logs no answers.
    const bool bGacsApart = version == "00.02" || version == "00.03" || version == "00.04";
    if (up.bNewLogging && !bGacsApart) {
        ASSERT_GE(gacAnswers.size(), 1u);
        for (std::size_t n = 0; n < gacAnswers.size() && n < 3; ++n)
            EXPECT_EQ(up.LoggedGACResponse(static_cast<int>(n + 1)), "C0" + gacAnswers[n]) << "Generate AC " << n + 1;
    } else {
        EXPECT_EQ(up.LoggedGACResponses(), "");
    }

    // Every decoded entry is an expected command of the script with the
    // response lines that follow it; a signed Internal Authenticate shows the
    // signature the terminal received.
    const std::vector<std::string> scriptLines = ScriptLines(script_);
    auto responsesAfter = [&scriptLines](const std::string& command) {
        for (std::size_t i = 0; i + 1 < scriptLines.size(); ++i) {
            if (scriptLines[i] != "* > EXPECT TERMINAL COMMAND DATA > " + command) continue;
            std::vector<std::string> after{scriptLines[i + 1]};
            if (i + 3 < scriptLines.size() && scriptLines[i + 2].rfind("* > EXPECT", 0) == 0)
                after.push_back(scriptLines[i + 3]);
            return after;
        }
        return std::vector<std::string>{};
    };
    std::size_t entries = 0;
    for (const auto* list : {&up.InputEntries(), &up.OutputEntries()}) {
        for (const auto& e : *list) {
            ++entries;
            const auto after = responsesAfter(e.Command);
            ASSERT_FALSE(after.empty()) << e.Command << " is no expected command of the script";
            EXPECT_EQ(e.FirstResponse, after[0]) << e.Command;
            if (e.SecondResponseLen == 0) continue;
            ASSERT_EQ(after.size(), 2u) << e.Command;
            if (StartsWith(e.Command, "0088")) {
                for (std::size_t i = 0; i + 1 < r.exchanges.size(); ++i) {
                    if (Hex(r.exchanges[i].command) == e.Command) {
                        EXPECT_EQ(e.SecondResponse, "C0" + Hex(r.exchanges[i + 1].response));
                    }
                }
            } else {
                EXPECT_EQ(e.SecondResponse, after[1]) << e.Command;
            }
        }
    }
    EXPECT_GT(entries, 3u);

    EXPECT_EQ(up.m_Outcome.Text(), TemplateLine(script_, "TVR") + "\n" + TemplateLine(script_, "TSI") + "\n");
    EXPECT_EQ(up.ReadFlags().bPSEConfigured, script_.find("00A404000E") != std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Samples, UploadFromModel,
                         ::testing::Values(ModelCase{"sample1-pse-dda-online.txt", "07.05", Protocol::T1},
                                           ModelCase{"sample1-pse-dda-online.txt", "07.09", Protocol::T0},
                                           ModelCase{"sample1-pse-dda-online.txt", "00.03", Protocol::T1},
                                           ModelCase{"sample1-pse-dda-online.txt", "08.01", Protocol::T0},
                                           ModelCase{"sample2-t0-enciphered-pin.txt", "07.05", Protocol::T0},
                                           ModelCase{"sample3-options-offline-decline.txt", "07.02", Protocol::T1},
                                           // Older-layout cards that keep their Generate ACs apart.
                                           ModelCase{"sample1-pse-dda-online.txt", "07.09", Protocol::T1, "* Yes2CDDA"},
                                           ModelCase{"sample1-pse-dda-online.txt", "07.19", Protocol::T0, "* ISFlag1"},
                                           ModelCase{"sample1-pse-dda-online.txt", "07.09", Protocol::T1, "* No2CDDA"},
                                           ModelCase{"sample1-pse-dda-online.txt", "07.09", Protocol::T1,
                                                     "* No2ShortCDDA"},
                                           ModelCase{"sample1-pse-dda-online.txt", "08.01", Protocol::T0, "", true}));

TEST(UploadFromModelCard, AFreshCardHasNoLog) {
    SimulatorCard card;
    Norvane::SmartCard::CWinScard reader(Norvane::SmartCard::MakeVirtualBackend(card.ReaderSide()));
    reader.EstablishContext(0);
    ASSERT_EQ(reader.Connect("Kestrix Virtual Reader 0", 2), 0);
    clsJavaCard up(reader, false);
    EXPECT_FALSE(up.IsLogPresent());
    EXPECT_EQ(up.ErrorMessage, "No Card Log available");
}

}  // namespace
