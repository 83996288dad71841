// The simulated terminal against a card of programmed answers: which script
// lines it sends, and how it follows a 61xx or 6Cxx itself.
#include <gtest/gtest.h>

#include <deque>

#include "devices/SimulatedTerminal.h"

using namespace TavroDevices;

namespace {

// Answers in order; records what it was sent.
class ProgrammedCard : public Norvane::SmartCard::CardDevice {
public:
    explicit ProgrammedCard(std::vector<std::string> answers) : answers_(answers.begin(), answers.end()) {}
    bool IsPresent() override { return true; }
    std::optional<Norvane::SmartCard::PowerOnResult> PowerOn() override {
        return Norvane::SmartCard::PowerOnResult{{0x3B, 0x60, 0x00, 0x00}, 1};
    }
    void PowerOff() override {}
    std::optional<std::vector<uint8_t>> Exchange(const std::vector<uint8_t>& command) override {
        sent.push_back(ToHex(command));
        if (answers_.empty()) return std::nullopt;
        Bytes reply = FromHex(answers_.front());
        answers_.pop_front();
        return reply;
    }
    std::vector<std::string> sent;

private:
    std::deque<std::string> answers_;
};

std::string Script(const std::vector<std::string>& commands) {
    std::string text = "* a script\n";
    for (const auto& c : commands) text += "* > EXPECT TERMINAL COMMAND DATA > " + c + "\nresponse line\n";
    return text;
}

TEST(SimulatedTerminal, FollowsUpAndSkipsTheScriptsOwnFollowUps) {
    struct Row {
        const char* what;
        std::vector<std::string> script, answers, sent;
    };
    for (const auto& r : std::vector<Row>{
             {"61xx: GET RESPONSE sent by the terminal, the script's left out",
              {"00A4040002A001", "00C0000004", "00B2010C00"},
              {"6104", "6F0284009000", "9000"},
              {"00A4040002A001", "00C0000004", "00B2010C00"}},
             {"6Cxx on Le 00: the repeat with the right Le, the script's left out",
              {"00B2010C00", "00B2010C1D", "0084000008"},
              {"6C1D", "70009000", "11223344556677889000"},
              {"00B2010C00", "00B2010C1D", "0084000008"}},
             {"Le 00 answered at once: the scripted repeat is not sent",
              {"00B2010C00", "00B2010C1D", "00B2020C00"},
              {"70009000", "70009000"},
              {"00B2010C00", "00B2020C00"}},
             {"6Cxx to a command with data: the same again with an Le",
              {"0088000002AABB"},
              {"6C04", "112233449000"},
              {"0088000002AABB", "0088000002AABB04"}},
             {"the same VERIFY twice is sent twice",
              {"0020008008241234FFFFFFFFFF", "0020008008241234FFFFFFFFFF"},
              {"63C2", "9000"},
              {"0020008008241234FFFFFFFFFF", "0020008008241234FFFFFFFFFF"}},
         }) {
        ProgrammedCard card(r.answers);
        TransactionResult result = SimulatedTerminal(card).Run(ExpectedCommands(Script(r.script)));
        EXPECT_TRUE(result.completed) << r.what << ": " << result.error;
        EXPECT_EQ(card.sent, r.sent) << r.what;
    }
}

TEST(SimulatedTerminal, FillsGpoAndGenerateAcFromTheCardsDols) {
    TerminalProfile profile;
    profile.Set("amount", "000000012345");
    profile.Set("un", "01020304");
    profile.Set("date", "261224");
    profile.Set("9F35", "22");
    ProgrammedCard card({
        "6F0BA5099F38069F1A029F35019F66009000",          // PDOL: country, terminal type, a tag of length 0
        "77009000",                                      // GPO
        "70128C0B9F02069A039F37049F45028D039F37049000",  // CDOL1 and CDOL2
        "80009000",
        "80009000",
    });
    TransactionResult r =
        SimulatedTerminal(card, profile)
            .Run(ExpectedCommands(Script({"00A4040002A001", "80A8000005", "00B2010C00", "80AE80000F", "80AE400004"})));
    ASSERT_TRUE(r.completed) << r.error;
    ASSERT_EQ(card.sent.size(), 5u);
    EXPECT_EQ(card.sent[1],
              "80A8000005"
              "8303"
              "0826"
              "22");
    EXPECT_EQ(card.sent[3],
              "80AE80000F"
              "000000012345"
              "261224"
              "01020304"
              "0000");
    EXPECT_EQ(card.sent[4],
              "80AE400004"
              "01020304");
}

TEST(SimulatedTerminal, StopsAtTheFirstExchangeWithoutAnswer) {
    ProgrammedCard card({"9000"});
    TransactionResult r = SimulatedTerminal(card).Run(ExpectedCommands(Script({"00A4040002A001", "00B2010C00"})));
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(r.error, "the card gave no answer to 00B2010C00");
}

TEST(SimulatedTerminal, BadInputIsNamed) {
    EXPECT_THROW(ExpectedCommands("* > EXPECT TERMINAL COMMAND DATA > 00A4XY\n"), std::invalid_argument);
    try {
        ExpectedCommands("line one\n* > EXPECT TERMINAL COMMAND DATA > 00A4\n");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("script line 2"), std::string::npos) << e.what();
    }
    TerminalProfile p;
    EXPECT_THROW(p.Set("amount", "12G4"), std::invalid_argument);
    EXPECT_THROW(p.Set("colour", "00"), std::invalid_argument);
}

}  // namespace
