// The TLV analysis text: tags, lengths, dumps, interpretations, parts and the
// failure texts.
#include <gtest/gtest.h>

#include "DefsFixture.h"

namespace {

using InterpTest::DefsUnderTest;

const std::string kFail = " Failed to interpret TLV message";
const std::string kLabel = "\n*\t- Inter\t";

std::string TagLine(const std::string& tag) { return "\n* Tag " + tag + " * UNDEFINED TAG *"; }
std::string Len(const std::string& len) { return "\n*\t- Len\t" + len; }
std::string Value(const std::string& dump) { return "\n*\t- Value\t" + dump; }
std::string Padding(int bytes) {
    return "\n* Padding\t00 x " + std::to_string(bytes) + " (bytes without meaning between data objects)";
}

std::string Bytes(int from, int count) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < count; ++i) {
        int b = (from + i) & 0xFF;
        s += d[b >> 4];
        s += d[b & 15];
    }
    return s;
}

TEST(AnalyseTLVTest, ElementsWithoutDefinitions) {
    DefsUnderTest t;
    struct Case {
        const char* name;
        std::string data;
        std::string expected;
    };
    const std::string atc = TagLine("9F36") + Len("02") + Value("00 1A ");
    const Case cases[] = {
        {"one primitive", "9F3602001A", atc},
        {"template continued at the same level", "70059F3602001A",
         TagLine("70") + Len("05") + " ( Constructed Data Object :- )" + atc},
        {"81 FB keeps its length text", "9F3681FB" + Bytes(0, 251), ""},
        {"0x80 is a length of 128", "5A80" + Bytes(0, 128), ""},
        {"82 0100", "5A820100" + Bytes(0, 256), ""},
        {"20 bytes, 16 a line", "5A14" + Bytes(0, 20),
         TagLine("5A") + Len("14") + Value("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n*\t\t10 11 12 13 ")},
        {"zero length in the middle",
         "9F3600"
         "82021234",
         TagLine("9F36") + Len("00") + Value("") + TagLine("82") + Len("02") + Value("12 34 ")},
        {"zero length at the end", "9F3600", TagLine("9F36") + Len("00") + Value("")},
        {"zero length last in a template", "70029200",
         TagLine("70") + Len("02") + " ( Constructed Data Object :- )" + TagLine("92") + Len("00") + Value("")},
        {"empty template at the end", "7000", TagLine("70") + Len("00") + " ( Constructed Data Object :- )"},
        {"long form of zero at the end", "9F368100", TagLine("9F36") + Len("00") + Value("")},
        {"empty data", "", ""},
        // '00' bytes between data objects have no meaning (EMV Book 3, Annex B):
        // no tag, no length, and the objects after them are read.
        {"padding before an element", "7006005F2D016500",
         TagLine("70") + Len("06") + " ( Constructed Data Object :- )" + Padding(1) + TagLine("5F2D") + Len("01") +
             Value("65 ") + Padding(1)},
        {"odd padding last", "9F3601AA000000", TagLine("9F36") + Len("01") + Value("AA ") + Padding(3)},
        {"padding alone", "0000", Padding(2)},
        {"padding up to its template's end, then the next element", "7002000082021980",
         TagLine("70") + Len("02") + " ( Constructed Data Object :- )" + Padding(2) + TagLine("82") + Len("02") +
             Value("19 80 ")},
        {"element right after a closed template", "70039F36009F3600",
         TagLine("70") + Len("03") + " ( Constructed Data Object :- )" + TagLine("9F36") + Len("00") + Value("") +
             TagLine("9F36") + Len("00") + Value("")},
        {"fifteen length bytes, then padding", "5A8F" + std::string(30, '0') + "00",
         TagLine("5A") + Len(std::string(30, '0')) + Value("") + Padding(1)},
        // The digits are shown as they came: lower case stays, and only a tag's
        // first byte is read as hex.
        {"lower-case digits", "9f3602001a", TagLine("9f36") + Len("02") + Value("00 1a ")},
        {"second tag byte not hex", "9FZZ01AA", TagLine("9FZZ") + Len("01") + Value("AA ")},
    };
    for (const auto& c : cases) {
        const std::string text = t.defs.AnalyseTLV(c.data, "80CA9F3600", "");
        if (!c.expected.empty() || c.data.empty()) {
            EXPECT_EQ(text, c.expected) << c.name;
        }
        EXPECT_EQ(text.find(kFail), std::string::npos) << c.name;
    }
    EXPECT_NE(t.defs.AnalyseTLV("9F3681FB" + Bytes(0, 251), "", "").find(Len("FB") + Value("00 01 ")),
              std::string::npos);
    EXPECT_NE(t.defs.AnalyseTLV("5A80" + Bytes(0, 128), "", "").find(Len("80") + Value("00 01")), std::string::npos);
    EXPECT_NE(t.defs.AnalyseTLV("5A820100" + Bytes(0, 256), "", "").find(Len("0100") + Value("00 01")),
              std::string::npos);
}

TEST(AnalyseTLVTest, FailureTexts) {
    DefsUnderTest t;
    struct Case {
        const char* name;
        std::string data;
        std::string expected;
    };
    const Case cases[] = {
        {"ends inside a two-byte tag", "9F", kFail},
        {"ends after the tag", "9F36", TagLine("9F36") + kFail},
        {"ends after the length", "9F3602", TagLine("9F36") + kFail},
        {"value runs past the end", "9F360200", TagLine("9F36") + Len("02") + kFail},
        {"ends after 81", "9F3681", TagLine("9F36") + kFail},
        {"template longer than the data", "7002", TagLine("70") + kFail},
        // The log shows elements at one level: one running past its template's
        // end, or a template past its parent's, would look well formed.
        {"template longer than its contents", "70059F3601AA", TagLine("70") + Len("05") + kFail},
        {"element past its template's end", "70035F2D0165",
         TagLine("70") + Len("03") + " ( Constructed Data Object :- )" + TagLine("5F2D") + kFail},
        {"value past its template's end", "70045F2D026565",
         TagLine("70") + Len("04") + " ( Constructed Data Object :- )" + TagLine("5F2D") + Len("02") + kFail},
        {"length past its template's end", "70015F2D0165",
         TagLine("70") + Len("01") + " ( Constructed Data Object :- )" + TagLine("5F2D") + kFail},
        {"element past an inner template's end", "77067003820219809000",
         TagLine("77") + Len("06") + " ( Constructed Data Object :- )" + TagLine("70") + Len("03") +
             " ( Constructed Data Object :- )" + TagLine("82") + Len("02") + kFail},
        {"template past its parent's end", "770370038201199000",
         TagLine("77") + Len("03") + " ( Constructed Data Object :- )" + TagLine("70") + Len("03") + kFail},
        {"ends after the long length", "9F368102", TagLine("9F36") + kFail},
        {"long length cut short", "9F3682010", TagLine("9F36") + kFail},
        {"odd digit after an element", "9F3601AA9", TagLine("9F36") + Len("01") + Value("AA ") + kFail},
        {"odd digit in a length", "9F360", TagLine("9F36") + kFail},
        {"not hex", "ZZ01AA", kFail},
        {"padding, then a tag without its length", "00005A", Padding(2) + TagLine("5A") + kFail},
        {"huge long length", "5A84FFFFFFFF00", TagLine("5A") + Len("FFFFFFFF") + kFail},
        {"long length not hex", "5A82ZZ01AA", TagLine("5A") + kFail},
    };
    for (const auto& c : cases) EXPECT_EQ(t.defs.AnalyseTLV(c.data, "", ""), c.expected) << c.name;
}

TEST(AnalyseTLVTest, GetChallengeAnswerIsNotParsed) {
    DefsUnderTest t;
    EXPECT_EQ(t.defs.AnalyseTLV("0102030405060708", "0084000000", ""),
              "\n* Response from Get Challenge command" + Len("08") + Value("01 02 03 04 05 06 07 08 "));
    // Le 08 instead of 00: read as TLV like any answer.
    EXPECT_TRUE(t.defs.AnalyseTLV("0102030405060708", "0084000008", "").starts_with(TagLine("01")));
}

TEST(AnalyseTLVTest, ARecordOutsideTemplate70IsShownWholeByName) {
    DefsUnderTest t;
    const std::string name =
        "\n* Record outside template 70, not TLV: a transaction log record laid out by the Log Format (9F4F), "
        "or a proprietary record";
    // A transaction log record (date, amount, ...): zeros would read as empty elements of tag 00.
    EXPECT_EQ(t.defs.AnalyseTLV("4000000022", "00B2015C00", ""), name + Len("05") + Value("40 00 00 00 22 "));
    EXPECT_EQ(t.defs.AnalyseTLV("0000", "00B2015C00", ""), name + Len("02") + Value("00 00 "));
    // Records in template 70 or 77, and other commands' answers, are TLV.
    EXPECT_TRUE(t.defs.AnalyseTLV("70029200", "00B2010C00", "").starts_with(TagLine("70")));
    EXPECT_TRUE(t.defs.AnalyseTLV("77029200", "00B2010C00", "").starts_with(TagLine("77")));
    EXPECT_TRUE(t.defs.AnalyseTLV("9F3600", "80CA9F3600", "").starts_with(TagLine("9F36")));
}

// Schemes.def beside the interpretation files: the selected application's
// sections first, then those for any application, then TagInter.def.
TEST(InterpretTagTest, SchemeRulesChooseTheReadingByApplicationAndValue) {
    DefsUnderTest t({{"TagInter.def", "9F36\nFILE=Plain.def\n"},
                     {"Plain.def", "VALUES\n0A01=plain\n1A01=plain\n"},
                     {"Ours.def", "VALUES\n0A01=ours\n"},
                     {"Wide.def", "VALUES\n0A01=wide\n0B01=wide\n"},
                     {"Schemes.def",
                      "* comment\nAID=A000000099 Ours\n9F36/0A=FILE=Ours.def\n9F36/0A=FILE=Wide.def\n"
                      "9F36/41=ASCII\n\nAID=* Any\n9F36/0=FILE=Wide.def\n"}});
    EXPECT_TRUE(t.defs.DefinitionIssues().empty());
    struct Case {
        const char* aid;
        const char* value;
        std::string reading;
    } cases[] = {
        {"A0000000991010", "0A01", "ours"},  // the first fitting rule of the application's own section
        {"A0000000991010", "4142", "AB"},    // a rule of another source
        {"A0000000991010", "0B01", "wide"},  // no rule of its own fits: the "*" section
        {"A0000000991010", "0F01", kLabel},  // the "*" rule fits, its file has no text for the value
        {"A0000000031010", "0A01", "wide"},  // another application: the "*" section alone
        {"", "0A01", "wide"},                // none selected: the "*" section
        {"", "1A01", "plain"},               // no rule fits: TagInter.def
    };
    for (const auto& c : cases) {
        t.defs.SelectApplication(c.aid);
        EXPECT_EQ(t.defs.InterpretTag("9F36", "02", c.value, ""), c.reading) << c.aid << " " << c.value;
    }
}

TEST(InterpretTagTest, SchemeLinesThatCannotBeReadAreNamed) {
    DefsUnderTest t({{"TagInter.def", "9F36\nNONE\n"},
                     {"Schemes.def",
                      "9F36=ASCII\nAID=a00 lower case\n9F36=ASCII\nAID=A0 Fine\nno equals sign\n"
                      "9F36/XY=ASCII\n9F36=FILE=Missing.def\n"}});
    std::vector<std::string> reasons;
    for (const auto& i : t.defs.DefinitionIssues()) reasons.push_back(std::to_string(i.Line) + " " + i.Reason);
    ASSERT_EQ(reasons.size(), 6u);
    EXPECT_EQ(reasons[0], "1 rule outside a valid AID= section; skipped");
    EXPECT_EQ(reasons[1].substr(0, 7), "2 \"a00\"");
    EXPECT_EQ(reasons[2], "3 rule outside a valid AID= section; skipped");
    EXPECT_EQ(reasons[3], "5 neither an AID= line nor a rule; skipped");
    EXPECT_EQ(reasons[4], "6 \"9F36/XY\" is not a tag with an optional /hex prefix; rule skipped");
    EXPECT_NE(reasons[5].find("not found"), std::string::npos);
    // The one rule read gives the bare label of a missing file.
    t.defs.SelectApplication("A0");
    EXPECT_EQ(t.defs.InterpretTag("9F36", "02", "0001", ""), kLabel);
}

TEST(InterpretTagTest, SourcesAndFileTypes) {
    DefsUnderTest t({{"TagInter.def",
                      "50\nASCII\n84\nNONE\n9F36\nFILE=Missing.def\n9F37\nFILE=Counter.def\n95\nFILE=Bits.def\n"
                      "9F38\nOTHER\n9F39\nFILE=Odd.def\n"},
                     {"Counter.def", "VALUES\n0001=One\n001A=Twenty six=ignored\n"},
                     {"Bits.def", "BITS\n1/8=x\n2/1=y\n3/1=z\n"},
                     {"Odd.def", "SOMETHING\n00=zero\n"}});
    struct Case {
        const char* name;
        std::string data;
        std::string expected;
    };
    const Case cases[] = {
        {"ASCII", "5003414243", TagLine("50") + Len("03") + Value("41 42 43 ") + kLabel + "ABC"},
        {"NONE", "840100", TagLine("84") + Len("01") + Value("00 ") + kLabel + "** none **"},
        {"FILE missing: the label twice", "9F3602001A",
         TagLine("9F36") + Len("02") + Value("00 1A ") + kLabel + kLabel},
        {"VALUES without a match: the label twice", "9F3702001B",
         TagLine("9F37") + Len("02") + Value("00 1B ") + kLabel + kLabel},
        {"VALUES match", "9F3702001A", TagLine("9F37") + Len("02") + Value("00 1A ") + kLabel + "Twenty six"},
        {"BITS", "95028001",
         TagLine("95") + Len("02") + Value("80 01 ") + kLabel + "\n*\t\tByte 1 Bit 8 x\n*\t\tByte 2 Bit 1 y"},
        {"BITS none set", "950100", TagLine("95") + Len("01") + Value("00 ")},
        {"other keyword", "9F380100", TagLine("9F38") + Len("01") + Value("00 ") + kLabel + kLabel},
        {"other file type", "9F390100", TagLine("9F39") + Len("01") + Value("00 ") + kLabel + kLabel},
    };
    for (const auto& c : cases) EXPECT_EQ(t.defs.AnalyseTLV(c.data, "", ""), c.expected) << c.name;
    EXPECT_EQ(t.defs.InterpretTag("50", "00", "", ""), "");
}

TEST(InterpretTagTest, PrimitivesByTheCommandsInstruction) {
    DefsUnderTest t({{"TagInter.def", "80\nPRIMITIVES\n"}, {"Prim.def", "INS=AE\n9F27=1\n9F36=2\n"}});
    const std::string parts = TagLine("9F27") + Len("01") + Value("40 ") + kLabel +
                              "Transaction Certificate (TC) returned; " + TagLine("9F36") + Len("02") + Value("00 1A ");
    EXPECT_EQ(t.defs.AnalyseTLV("8003"
                                "40001A",
                                "80AE400000", ""),
              TagLine("80") + Len("03") + parts);
    EXPECT_TRUE(t.defs.PrimitiveDone());
    // An empty element after a split one still shows its (empty) value line.
    EXPECT_EQ(t.defs.AnalyseTLV("8003"
                                "40001A"
                                "9F3600",
                                "80AE400000", ""),
              TagLine("80") + Len("03") + parts + TagLine("9F36") + Len("00") + Value(""));
    // No block for GET DATA: the tag and length lines alone.
    EXPECT_EQ(t.defs.AnalyseTLV("8003"
                                "40001A",
                                "80CA9F3600", ""),
              TagLine("80") + Len("03"));
    // GET RESPONSE: the block of the command before it.
    t.defs.csLastCommandData = "80AE4000";
    EXPECT_EQ(t.defs.AnalyseTLV("8003"
                                "40001A",
                                "00C0000005", ""),
              TagLine("80") + Len("03") + parts);
    // A part longer than the data left ends the splitting.
    t.defs.csLastCommandData.clear();
    EXPECT_EQ(t.defs.AnalyseTLV("8002"
                                "4000",
                                "80AE400000", ""),
              TagLine("80") + Len("02") + TagLine("9F27") + Len("01") + Value("40 ") + kLabel +
                  "Transaction Certificate (TC) returned; \n*** TLV Parse Failure - Insufficient data to extract 9F36");
}

TEST(InterpretTagTest, FirstBlockInFileOrderWinsForCurrentOrPrevious) {
    for (bool responseFirst : {true, false}) {
        const std::string c0 = "INS=C0\nAA=1\n", ae = "INS=AE\nBB=1\n";
        DefsUnderTest t(
            {{"TagInter.def", "80\nPRIMITIVES\n"}, {"Prim.def", responseFirst ? c0 + "\n" + ae : ae + "\n" + c0}});
        t.defs.csLastCommandData = "80AE800000";
        const std::string text = t.defs.AnalyseTLV("800100", "00C0000001", "");
        EXPECT_EQ(text, TagLine("80") + Len("01") + TagLine(responseFirst ? "AA" : "BB") + Len("01") + Value("00 "));
    }
}

TEST(InterpretTagTest, IssuerApplicationDataInPrimitivesIsKeptNotShown) {
    DefsUnderTest t({{"TagInter.def", "80\nPRIMITIVES\n"}, {"Prim.def", "INS=AE\n9F36=2\n9F10=X\n"}});
    EXPECT_EQ(t.defs.AnalyseTLV("8005"
                                "001A"
                                "06AABB",
                                "80AE800000", ""),
              TagLine("80") + Len("05") + TagLine("9F36") + Len("02") + Value("00 1A ") + TagLine("9F10") + Len("03"));
    EXPECT_EQ(t.defs.EMVFields.IAD, "06AABB");
    EXPECT_EQ(t.defs.EMVFields.ATC, "001A");
    t.defs.AnalyseTLV(
        "8005"
        "001B"
        "06CCDD",
        "80AE800000", "");
    EXPECT_EQ(t.defs.EMVFields.IAD, "06AABB");  // the first one seen is kept
    EXPECT_EQ(t.defs.EMVFields.ATC, "001B");
}

TEST(InterpretTagTest, ConstructParts) {
    DefsUnderTest t({{"TagInter.def", "9F10\nFILE=IAD.def\nCVN0\nFILE=CVN.def\nIsDD\nASCII\nCVR0\nFILE=CVR.def\n"},
                     {"IAD.def", "CONSTRUCT\nDKI0=1\nCVN0=1\nCVR0=1\nIsDD=X\n"},
                     {"CVN.def", "VALUES\n0A=CVN 10\n"},
                     {"CVR.def", "BITS\n1/1=low bit\n"}});
    const std::string expected = TagLine("9F10") + Len("06") + TagLine("DKI0") + Len("01") + Value("01 ") +
                                 TagLine("CVN0") + Len("01") + Value("0A CVN 10") + TagLine("CVR0") + Len("01") +
                                 Value("01 ") + "\n*\t\tByte 1 Bit 1 low bit" + TagLine("IsDD") + Len("03") + "ABC";
    EXPECT_EQ(t.defs.AnalyseTLV("9F1006010A01414243", "", ""), expected);
    EXPECT_EQ(t.defs.EMVFields.IAD, "010A01414243");
    EXPECT_EQ(t.defs.EMVFields.DKI, "01");
    EXPECT_EQ(t.defs.EMVFields.CVN, "0A");
    EXPECT_EQ(t.defs.EMVFields.CVR, "01");
}

TEST(InterpretTagTest, ConstructShortPartAndZeroLengthAfterParts) {
    DefsUnderTest t({{"TagInter.def", "9F10\nFILE=IAD.def\n"}, {"IAD.def", "CONSTRUCT\nDKI0=4\nCVN0=1\n"}});
    // The part takes what is left, says so, and the walk ends with it. The
    // empty element after it shows its empty value line, as anywhere else.
    EXPECT_EQ(t.defs.AnalyseTLV("9F10020102"
                                "9F3700"
                                "82021234",
                                "", ""),
              TagLine("9F10") + Len("02") + TagLine("DKI0") + "  ** Insufficient data for field size **" + Len("02") +
                  Value("01 02 ") + TagLine("9F37") + Len("00") + Value("") + TagLine("82") + Len("02") +
                  Value("12 34 "));
}

TEST(InterpretTagTest, DefinitionsThatLeadBackToThemselvesStop) {
    const std::string stop = "\n*** Interpretation stopped - the definitions of ";
    {
        DefsUnderTest t({{"TagInter.def", "9F50\nFILE=Loop.def\n"}, {"Loop.def", "CONSTRUCT\n9F50=X\n"}});
        const std::string text = t.defs.AnalyseTLV(
            "9F5002ABCD"
            "82021234",
            "", "");
        EXPECT_NE(text.find(stop + "9F50 nest more than 16 levels deep"), std::string::npos);
        EXPECT_TRUE(text.ends_with(TagLine("82") + Len("02") + Value("12 34 ")));  // the analysis goes on after it
    }
    {
        DefsUnderTest t({{"TagInter.def", "80\nPRIMITIVES\n"}, {"Prim.def", "INS=CA\n80=X\n"}});
        const std::string text = t.defs.AnalyseTLV("8002ABCD", "80CA9F3600", "");
        EXPECT_NE(text.find(stop + "80 nest more than 16 levels deep"), std::string::npos);
    }
    {
        // Two definitions leading to each other.
        DefsUnderTest t({{"TagInter.def", "9F50\nFILE=A.def\n9F51\nFILE=B.def\n"},
                         {"A.def", "CONSTRUCT\n9F51=X\n"},
                         {"B.def", "CONSTRUCT\n9F50=X\n"}});
        const std::string first = t.defs.AnalyseTLV("9F5001AB", "", "");
        EXPECT_NE(first.find(stop), std::string::npos);
        EXPECT_EQ(t.defs.AnalyseTLV("9F5001AB", "", ""), first);  // the depth count is back to zero
    }
}

TEST(DoBITSInterpTest, ByteAndBitNumbers) {
    TavroServer::TagInterDef entry{
        "95", "FILE", "BITS", {"BITS", "1/8=x", "2/1=y", "3/1=z", "no equals 1/1", "2/8=w=extra"}};
    DefsUnderTest t;
    EXPECT_EQ(t.defs.DoBITSInterp(entry, "8001"), "\n*\t\tByte 1 Bit 8 x\n*\t\tByte 2 Bit 1 y");
    EXPECT_EQ(t.defs.DoBITSInterp(entry, "0080"), "\n*\t\tByte 2 Bit 8 w");
    EXPECT_EQ(t.defs.DoBITSInterp(entry, "00"), "");
    EXPECT_EQ(t.defs.DoBITSInterp(entry, ""), "");
}

}  // namespace
