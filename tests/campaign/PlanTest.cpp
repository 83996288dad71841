// Reading a campaign plan: what a person writes is read whole, and every
// mistake is refused before any card work with the file and line named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "campaign/CampaignPlan.h"

namespace fs = std::filesystem;
using TavroCampaign::Expectation;
using TavroCampaign::PlanError;
using TavroCampaign::ReadPlan;

namespace {

class PlanFile : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(testing::TempDir()) / ("plan-" + std::to_string(++serial));
        fs::create_directories(dir / "scripts");
        Write(dir / "scripts" / "one.txt", "***** Kestrix Terminal Test Script *****\n");
        Write(dir / "plan.rtf", "{\\rtf1\\ansi Online approval\\par}");
    }
    static void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    fs::path Plan(const std::string& text) {
        Write(dir / "plan.toml", text);
        return dir / "plan.toml";
    }
    std::string Refusal(const std::string& text) {
        try {
            ReadPlan(Plan(text));
        } catch (const PlanError& e) {
            return e.what();
        }
        return "(read without a complaint)";
    }
    fs::path dir;
    static inline int serial = 0;
};

TEST_F(PlanFile, ReadsEveryFieldWithPathsFromThePlansFolder) {
    const auto plan = ReadPlan(Plan(R"(title = "Contact acceptance"
host_log = "scripts/one.txt"
[[case]]
id = "2CM.001.00"
name = "Online approval"
script = "scripts/one.txt"   # a comment
test_plan = "plan.rtf"
card_required = "Visa credit"
terminal_prerequisites = "online capable"
host_prerequisites = "approves"
transaction = "GBP 15.00"
script_details = "PSE, DDA"
observation_required = true
host = { trace_number = "000101", amount = "1500/2000", from = "12240900", to = "12241000" }

[[case]]
id = "2CM.002.00"
name = "Declined"
script = "scripts/one.txt"
expect = "fail"
)"));
    EXPECT_EQ(plan.title, "Contact acceptance");
    EXPECT_EQ(plan.sha256.size(), 64u);
    ASSERT_EQ(plan.cases.size(), 2u);
    const auto& first = plan.cases[0];
    EXPECT_EQ(first.id, "2CM.001.00");
    EXPECT_EQ(first.script, (dir / "scripts" / "one.txt").lexically_normal());
    EXPECT_EQ(first.scriptName, "scripts/one.txt");
    EXPECT_EQ(first.expect, Expectation::Pass);
    EXPECT_EQ(first.testPlanRtf, "{\\rtf1\\ansi Online approval\\par}");
    EXPECT_EQ(first.cardRequired, "Visa credit");
    EXPECT_EQ(first.transaction, "GBP 15.00");
    EXPECT_TRUE(first.observationRequired);
    EXPECT_EQ(first.host.traceNumber, "000101");
    EXPECT_EQ(first.host.amount, "1500/2000");
    EXPECT_EQ(first.line, 3);
    EXPECT_EQ(plan.cases[1].expect, Expectation::Fail);
    EXPECT_FALSE(plan.cases[1].observationRequired);
    EXPECT_TRUE(plan.cases[1].host.Empty());
    ASSERT_TRUE(plan.hostLog.has_value());
}

struct BadPlan {
    const char* name;
    const char* text;
    const char* refusal;  // the end of "plan.toml:LINE: ..."
};

class BadPlans : public PlanFile, public testing::WithParamInterface<BadPlan> {};

TEST_P(BadPlans, AreRefusedNamingTheLine) {
    const std::string refusal = Refusal(GetParam().text);
    EXPECT_NE(refusal.find("plan.toml:"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find(GetParam().refusal), std::string::npos) << refusal;
}

INSTANTIATE_TEST_SUITE_P(
    Plan, BadPlans,
    testing::Values(
        BadPlan{"TomlSyntax", "title = \"x\"\n[[case]]\nid = \"A\n", "plan.toml:3:"},
        BadPlan{"MissingScript", "[[case]]\nid = \"A\"\nname = \"a\"\nscript = \"scripts/two.txt\"\n",
                "plan.toml:4: the script \"scripts/two.txt\" not found"},
        BadPlan{"MissingTestPlan",
                "[[case]]\nid = \"A\"\nname = \"a\"\nscript = \"scripts/one.txt\"\ntest_plan = \"gone.rtf\"\n",
                "plan.toml:5: the test plan \"gone.rtf\" not found"},
        BadPlan{"MisspeltKey", "[[case]]\nid = \"A\"\nname = \"a\"\nscirpt = \"scripts/one.txt\"\n",
                "plan.toml:4: unknown key \"scirpt\" in a [[case]]"},
        // What the plan says is quoted: a NUL cuts nothing off, no byte reaches the terminal as a command.
        BadPlan{"KeyWithControlBytes", "\"k\\u001b[2J\\u0000x\" = 1\n", "plan.toml:1: unknown key \"k\\x1B[2J\\x00x\""},
        BadPlan{"IdWithControlBytes", "[[case]]\nid = \"A\\u001b]0;x\\u0007\"\nname = \"a\"\n",
                "plan.toml:1: case \"A\\x1B]0;x\\x07\" has no 'script'"},
        BadPlan{"NoScript", "[[case]]\nid = \"A\"\nname = \"a\"\n", "plan.toml:1: case \"A\" has no 'script'"},
        BadPlan{"NoId", "[[case]]\nname = \"a\"\nscript = \"scripts/one.txt\"\n",
                "plan.toml:1: a [[case]] without an 'id'"},
        BadPlan{"IdTwice",
                "[[case]]\nid = \"A\"\nname = \"a\"\nscript = \"scripts/one.txt\"\n"
                "[[case]]\nid = \"A\"\nname = \"b\"\nscript = \"scripts/one.txt\"\n",
                "plan.toml:5: the case id \"A\" is used twice"},
        BadPlan{"ExpectWord", "[[case]]\nid = \"A\"\nname = \"a\"\nscript = \"scripts/one.txt\"\nexpect = \"ok\"\n",
                "plan.toml:5: 'expect' must be \"pass\" or \"fail\""},
        BadPlan{"WrongType",
                "[[case]]\nid = \"A\"\nname = \"a\"\nscript = \"scripts/one.txt\"\nobservation_required = \"yes\"\n",
                "plan.toml:5: 'observation_required' must be true or false"},
        BadPlan{"HalfTimeWindow",
                "[[case]]\nid = \"A\"\nname = \"a\"\nscript = \"scripts/one.txt\"\nhost = { from = \"12240900\" }\n",
                "plan.toml:5: the host criteria's time window needs both"},
        BadPlan{"NoCases", "title = \"empty\"\n", "plan.toml: the plan has no [[case]]"}),
    [](const testing::TestParamInfo<BadPlan>& p) { return p.param.name; });

TEST_F(PlanFile, AMissingPlanIsNamed) {
    try {
        ReadPlan(dir / "nowhere.toml");
        FAIL() << "a missing plan was read";
    } catch (const PlanError& e) {
        EXPECT_NE(std::string(e.what()).find("nowhere.toml: plan not found"), std::string::npos) << e.what();
    }
}

}  // namespace
