// Hex as users have it, in every command that takes hex: either case, blanks
// between the digits. Each form must give the very answer of the upper-case
// form, never a silently different one.
#include <gtest/gtest.h>

#include "TavroProcess.h"

namespace {

using TavroTest::RunTavro;

const std::string kHostLog = TAVRO_SOURCE_DIR "/samples/hostlogs/acquirer-session.html";

struct HexForms {
    std::string name;                    // the case's name in the test list
    std::vector<std::string> canonical;  // the command with upper-case hex
    std::vector<std::string> typed;      // the same as a user may type it
};

class HexArguments : public ::testing::TestWithParam<HexForms> {};

TEST_P(HexArguments, GiveTheAnswerOfUpperCaseHex) {
    const auto want = RunTavro(GetParam().canonical);
    ASSERT_EQ(want.status, 0) << want.err;
    const auto got = RunTavro(GetParam().typed);
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.out, want.out);
}

INSTANTIATE_TEST_SUITE_P(
    EveryHexArgument, HexArguments,
    ::testing::Values(HexForms{"LowerCaseTag", {"lookup", "tag", "9F26"}, {"lookup", "tag", "9f26"}},
                      HexForms{"BlankInTag", {"lookup", "tag", "9F26"}, {"lookup", "tag", "9F 26"}},
                      HexForms{"LowerCaseDescTag", {"lookup", "desc", "9F26"}, {"lookup", "desc", "9f 26"}},
                      HexForms{"BlankInStatusWord", {"lookup", "sw", "6A82"}, {"lookup", "sw", "6A 82"}},
                      HexForms{"LowerCaseStatusWord", {"lookup", "sw", "6A82"}, {"lookup", "sw", "6a82"}},
                      HexForms{"CommandAsATraceShowsIt",
                               {"lookup", "command", "00A404000E315041592E5359532E4444463031"},
                               {"lookup", "command", "00 a4 04 00 0e 31 50 41 59 2e 53 59 53 2e 44 44 46 30 31"}},
                      HexForms{"TlvDataAndCommand",
                               {"tlv", "--command", "80A8000002830000", "770E82021980940810010100180101009000"},
                               {"tlv", "--command", "80 a8 00 00 02 83 00 00",
                                "77 0e 82 02 19 80 94 08 10 01 01 00 18 01 01 00 90 00"}},
                      HexForms{"HostLogCryptogram",
                               {"hostlog", kHostLog, "--ac", "DEADBEEF01020304"},
                               {"hostlog", kHostLog, "--ac", "deadbeef 01020304"}}),
    [](const ::testing::TestParamInfo<HexForms>& param) { return param.param.name; });

TEST(HexArguments, ATagIsNotLeftUndefinedForItsCase) {
    // The fault this holds: a lower-case tag answered "* UNDEFINED TAG *" with
    // exit 0.
    const auto r = RunTavro({"lookup", "tag", "9f26"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("UNDEFINED"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.rfind("9F26 ", 0), 0u) << r.out;
}

TEST(HexArguments, PartNamesKeepTheirCase) {
    // IsDD is a part name, not hex: looked up as written.
    const auto r = RunTavro({"lookup", "tag", "IsDD"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "IsDD Issuer Discretionary Data\n");
}

TEST(HexArguments, ANonHexCharacterIsNamedWithItsPosition) {
    const auto r = RunTavro({"lookup", "sw", "6A 8G"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("'G' at position 5 is not a hex digit"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
}

}  // namespace
