// The EMV sections: GENERATE AC and GET PROCESSING OPTIONS read through the
// card's data object lists, and the TVR/TSI checks against the templates.
#include <gtest/gtest.h>

#include "DefsFixture.h"

namespace {

using InterpTest::DefsUnderTest;

std::string HashElement(const std::string& tag, const std::string& len, const std::string& dump) {
    return "\n# Tag " + tag + " # UNDEFINED TAG #\n#\t- Len\t" + len + "\n#\t- Value\t" + dump;
}

TEST(EMVInterGenACTest, RequestedCryptogramFromTheTopBitsOfP1) {
    DefsUnderTest t;
    struct Case {
        const char* p1;
        const char* word;
    };
    const Case cases[] = {{"00", "an AAC"},  {"40", "a TC"},   {"80", "an ARQC"}, {"C0", "unknown"},
                          {"90", "an ARQC"}, {"10", "an AAC"}, {"5F", "a TC"},    {"FF", "unknown"}};
    for (const auto& c : cases)
        EXPECT_EQ(t.defs.EMVInterGenAC(std::string("80AE") + c.p1 + "0000", 1),
                  std::string("\n\n# 1st Generate AC\n# The terminal requested ") + c.word)
            << c.p1;
    // Every later GENERATE AC is headed 2nd (and read through CDOL2).
    EXPECT_EQ(t.defs.EMVInterGenAC("80AE400000", 3), "\n\n# 2nd Generate AC\n# The terminal requested a TC");
    EXPECT_EQ(t.defs.EMVInterGenAC("80AE400000", 0), "\n\n# 2nd Generate AC\n# The terminal requested a TC");
}

TEST(EMVInterGenACTest, CdolWalkStoresTvrAndTsi) {
    DefsUnderTest t;
    t.defs.EMVFields.CDOL1 = "9F02069505";
    const std::string command =
        "80AE80000B"
        "000000001000"
        "8000048000"
        "00";
    EXPECT_EQ(t.defs.EMVInterGenAC(command, 1),
              "\n\n# 1st Generate AC\n# The terminal requested an ARQC\n# The CDOL1 Data Elements are :-\n" +
                  HashElement("9F02", "06", "00 00 00 00 10 00 ") + HashElement("95", "05", "80 00 04 80 00 "));
    EXPECT_EQ(t.defs.EMVFields.TVR, "8000048000");

    t.defs.EMVFields.CDOL2 = "8A029B02";
    EXPECT_EQ(t.defs.EMVInterGenAC("80AE400004"
                                   "3030"
                                   "E800",
                                   2),
              "\n\n# 2nd Generate AC\n# The terminal requested a TC\n# The CDOL2 Data Elements are :-\n" +
                  HashElement("8A", "02", "30 30 ") + HashElement("9B", "02", "E8 00 "));
    EXPECT_EQ(t.defs.EMVFields.TSI, "E800");
    EXPECT_EQ(t.defs.EMVFields.TVR, "8000048000");
}

TEST(EMVInterGenACTest, ElementsBeyondTheCommandAreLeftOut) {
    DefsUnderTest t;
    t.defs.EMVFields.CDOL1 =
        "9F0206"
        "9505"
        "9F3704";
    t.defs.EMVFields.TVR = "0000000000";
    const std::string text = t.defs.EMVInterGenAC(
        "80AE800008"
        "000000001000"
        "8000",
        1);
    EXPECT_TRUE(text.ends_with(":-\n" + HashElement("9F02", "06", "00 00 00 00 10 00 "))) << text;
    EXPECT_EQ(t.defs.EMVFields.TVR, "0000000000");
    // A list that ends inside a tag and length pair, or holds no hex, stops the walk.
    t.defs.EMVFields.CDOL1 =
        "9F0206"
        "9F";
    EXPECT_TRUE(t.defs
                    .EMVInterGenAC("80AE800006"
                                   "000000001000",
                                   1)
                    .ends_with(HashElement("9F02", "06", "00 00 00 00 10 00 ")));
    t.defs.EMVFields.CDOL1 = "ZZ0206";
    EXPECT_TRUE(t.defs
                    .EMVInterGenAC("80AE800006"
                                   "000000001000",
                                   1)
                    .ends_with("are :-\n"));
}

TEST(EMVInterPDOLTest, CommandTemplate83) {
    DefsUnderTest t;
    EXPECT_EQ(t.defs.EMVInterPDOL("80A8000002830000", true), "\n\n* The PDOL Data Elements are not interpretable\n");
    t.defs.EMVFields.PDOL = "9F1A02";
    const std::string expected = "\n\n# The PDOL Data Elements are :-\n" + HashElement("9F1A", "02", "08 26 ");
    EXPECT_EQ(t.defs.EMVInterPDOL("80A8000004"
                                  "83020826"
                                  "00",
                                  true),
              expected);
    // Length written 81 xx.
    EXPECT_EQ(t.defs.EMVInterPDOL("80A8000005"
                                  "8381020826"
                                  "00",
                                  true),
              expected);
    // 83 00 with a PDOL: the element lies beyond the data and is left out... apart from Le.
    t.defs.EMVFields.PDOL = "9F1A04";
    EXPECT_EQ(t.defs.EMVInterPDOL("80A8000002830000", true), "\n\n# The PDOL Data Elements are :-\n");
}

TEST(EMVInterPDOLTest, DdolChoiceReadsRightAfterLc) {
    DefsUnderTest t;
    t.defs.EMVFields.PDOL = "9F1A02";
    t.defs.EMVFields.DDOL = "9F3704";
    // INTERNAL AUTHENTICATE carries the DDOL data with no template.
    EXPECT_EQ(t.defs.EMVInterPDOL("0088000004"
                                  "11223344"
                                  "00",
                                  false),
              "\n\n# The PDOL Data Elements are :-\n" + HashElement("9F37", "04", "11 22 33 44 "));
    EXPECT_EQ(t.defs.EMVInterPDOL("0088000000", false), "\n\n# The PDOL Data Elements are :-\n");
    t.defs.EMVFields.DDOL.clear();
    EXPECT_EQ(t.defs.EMVInterPDOL("0088000004"
                                  "11223344"
                                  "00",
                                  false),
              "\n\n# The PDOL Data Elements are :-\n");
}

TEST(CheckBitsTest, Templates) {
    DefsUnderTest t;
    struct Case {
        const char* name;
        const char* tmpl;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"no outcome record", "NONE", "8000000000", "UNDEFINED"},
        {"NO TVR with conditions", "* NO TVR TEMPLATE - BIT 1/8=0;", "0000000000", "UNDEFINED"},
        {"NO TSI, five stars", "***** NO TSI TEMPLATE - BIT 1/8=1;", "8000", "UNDEFINED"},
        {"no dash", "* TVR TEMPLATE", "0000000000", "UNDEFINED"},
        {"last piece never checked", "* TVR TEMPLATE - BIT 1/8=0", "8000000000", "PASS"},
        {"last piece never checked, no TVR", "* TVR TEMPLATE - BIT 1/8=0", "", "PASS"},
        {"bit 8 clear", "* TVR TEMPLATE - BIT 1/8=0;", "0000000000", "PASS"},
        {"bit 8 set", "* TVR TEMPLATE - BIT 1/8=0;", "8000000000", "FAIL"},
        {"never collected", "* TVR TEMPLATE - BIT 1/8=0;", "", "FAIL"},
        {"two conditions", "* TVR TEMPLATE - BIT 1/8=0; BIT 3/4=1;", "0000080000", "PASS"},
        {"second fails", "* TVR TEMPLATE - BIT 1/8=0; BIT 3/4=1;", "0000000000", "FAIL"},
        {"value too short", "* TVR TEMPLATE - BIT 6/1=0;", "0000000000", "FAIL"},
        {"dash without conditions", "* TVR TEMPLATE - ", "", "PASS"},
        {"CHECK removed", "* CHECK TVR TEMPLATE - BIT 1/8=1;", "8000000000", "PASS"},
        {"blanks around =", "***** TSI TEMPLATE - BIT 1/8  =  1 ;", "8000", "PASS"},
        {"other pieces skipped", "* TSI TEMPLATE - card read; BIT 1/6=1;", "2000", "PASS"},
        {"bit 9 cannot be read", "* TVR TEMPLATE - BIT 1/9=1;", "FF00000000", "UNDEFINED"},
        {"byte 0 cannot be read", "* TVR TEMPLATE - BIT 0/1=1;", "FF00000000", "UNDEFINED"},
        {"expected value 2", "* TVR TEMPLATE - BIT 1/1=2;", "FF00000000", "UNDEFINED"},
        {"value ends inside the byte", "* TVR TEMPLATE - BIT 2/1=1;", "FF0", "FAIL"},
        {"value not hex", "* TVR TEMPLATE - BIT 1/1=1;", "ZZ", "FAIL"},
    };
    for (const auto& c : cases) EXPECT_EQ(t.defs.CheckBits(c.tmpl, c.value), c.expected) << c.name;
}

TEST(EMVDoTVRTSITest, BothChecks) {
    DefsUnderTest t;
    t.defs.EMVFields.TVRTemplate = "* TVR TEMPLATE - BIT 1/8=0;";
    t.defs.EMVFields.TSITemplate = "* TSI TEMPLATE - BIT 1/8=1;";
    t.defs.EMVFields.TVR = "0000000000";
    t.defs.EMVFields.TSI = "E800";
    EXPECT_EQ(t.defs.EMVDoTVRTSI(), "\nTVR Analysis : PASS\nTSI Analysis : PASS");
    t.defs.EMVFields.TSITemplate = "NONE";
    t.defs.EMVFields.TVR = "8000000000";
    EXPECT_EQ(t.defs.EMVDoTVRTSI(), "\nTVR Analysis : FAIL\nTSI Analysis : UNDEFINED");
}

}  // namespace
