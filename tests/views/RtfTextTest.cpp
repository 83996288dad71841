// The test plan's RTF reader: what a word processor writes comes out as
// paragraphs of bold, italic and plain runs; nothing it is given makes it fail.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "server/RtfText.h"

namespace {

using TavroServer::ReadRtf;
using TavroServer::RtfParagraph;
using TavroServer::RtfPlainText;
using TavroServer::RtfRun;

RtfRun Plain(std::string t) { return {std::move(t), false, false}; }
RtfRun Bold(std::string t) { return {std::move(t), true, false}; }
RtfRun Italic(std::string t) { return {std::move(t), false, true}; }
RtfRun BoldItalic(std::string t) { return {std::move(t), true, true}; }

struct RtfCase {
    const char* name;
    std::string rtf;
    std::vector<RtfParagraph> expected;
};

class RtfReading : public ::testing::TestWithParam<RtfCase> {};

TEST_P(RtfReading, GivesTheParagraphsAndStyles) { EXPECT_EQ(ReadRtf(GetParam().rtf), GetParam().expected); }

// A header as WordPad writes it, around each case's body.
std::string Doc(const std::string& body) {
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}"
           "{\\f1\\fswiss Arial;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
           "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 " +
           body + "}\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfReading,
    ::testing::Values(
        RtfCase{"ParagraphsAfterAWordPadHeader",
                Doc("Insert card\\par Perform a purchase\\par"),
                {{{Plain("Insert card")}}, {{Plain("Perform a purchase")}}}},
        RtfCase{"BoldAndItalicOnAndOff",
                Doc("Step \\b one\\b0  and \\i two\\i0 , \\b\\i both\\b0\\i0 ."),
                {{{Plain("Step "), Bold("one"), Plain(" and "), Italic("two"), Plain(", "), BoldItalic("both"),
                   Plain(".")}}}},
        RtfCase{"GroupsKeepTheirStyleToThemselves",
                Doc("a {\\b bold {\\i both} bold} a"),
                {{{Plain("a "), Bold("bold "), BoldItalic("both"), Bold(" bold"), Plain(" a")}}}},
        RtfCase{"PlainResetsTheStyle", Doc("\\b\\i x\\plain y"), {{{BoldItalic("x"), Plain("y")}}}},
        RtfCase{"EscapedCharacters", Doc("\\\\ \\{ \\} \\'e9t\\'E9 100\\'25"), {{{Plain("\\ { } \xE9t\xE9 100%")}}}},
        RtfCase{"UnicodeWithItsStandIn",
                Doc("caf\\u233?  \\u8364?uro \\u8220?q\\u8221? \\u-4064? \\u128? \\u20320?"),
                // The euro sign and quotes have bytes of Windows-1252; U+E920 (a
                // negative unit), a C1 control and a CJK letter show their stand-in.
                {{{Plain("caf\xE9  \x80uro \x93q\x94 ? ? ?")}}}},
        RtfCase{"UnicodeStandInCountFromUc", Doc("\\uc2 x\\u233\\'3f\\'3fy"), {{{Plain("x\xE9y")}}}},
        RtfCase{"IgnorableDestinationsAndFieldInstructions",
                Doc("{\\*\\unknownthing hidden {nested}}see {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}"
                    "{\\info{\\title T}}!"),
                {{{Plain("see link!")}}}},
        RtfCase{"TabsLinesAndEmptyParagraphs",
                Doc("a\\tab b\\line c\\par\\par d"),
                {{{Plain("a\tb")}}, {{Plain("c")}}, {}, {{Plain("d")}}}},
        RtfCase{"BackslashLineEndIsAParagraph", "{\\rtf1 one\\\ntwo}", {{{Plain("one")}}, {{Plain("two")}}}},
        RtfCase{"LineEndsInTheFileAreNotText", "{\\rtf1 one\r\ntwo}", {{{Plain("onetwo")}}}},
        RtfCase{"BinaryDataIsSkipped", std::string("{\\rtf1 a{\\bin3 \\{}b}"), {{{Plain("ab")}}}},
        RtfCase{"UnbalancedClosingBraces", "{\\rtf1 a}}} b}", {{{Plain("a b")}}}},
        RtfCase{"CutOffInsideAGroupAndAWord",
                "{\\rtf1 {\\b kept\\par more {\\i it",
                {{{Bold("kept")}}, {{Bold("more "), BoldItalic("it")}}}},
        RtfCase{"CutOffAfterABackslashOrHexEscape", "{\\rtf1 a\\'4", {{{Plain("a4")}}}},
        RtfCase{"InvalidHexEscapeDropsTheEscape", "{\\rtf1 a\\'zzb}", {{{Plain("azzb")}}}},
        RtfCase{"OverlongWordAndHugeParameter",
                "{\\rtf1 \\" + std::string(100, 'x') + "99999999999999999999 ok\\b99999999999999 b}",
                {{{Plain("ok"), Bold("b")}}}},
        RtfCase{"NotRtfIsPlainTextOneParagraphALine",
                "First line\r\nSecond {not} \\b rtf\n",
                {{{Plain("First line")}}, {{Plain("Second {not} \\b rtf")}}}},
        RtfCase{"EmptyText", "", {}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(RtfText, PlainTextJoinsParagraphsWithLineFeeds) {
    EXPECT_EQ(RtfPlainText(ReadRtf("{\\rtf1 {\\b Test 1}\\par Insert card\\par}")), "Test 1\nInsert card");
}

TEST(RtfText, DeepNestingIsReadWithoutHarm) {
    std::string rtf = "{\\rtf1 \\b ";
    rtf += std::string(200000, '{') + "deep" + std::string(200000, '}') + " after\\b0 end}";
    EXPECT_EQ(ReadRtf(rtf), (std::vector<RtfParagraph>{{{Bold("deep after"), Plain("end")}}}));
}

// Bytes at random, and RTF cut at every length: the reader returns (the
// sanitizer build sees any read past the end), and a cut after a paragraph
// still holds that paragraph.
TEST(RtfText, GarbageAndEveryCutOfADocumentAreRead) {
    std::mt19937 random(20261224);
    const std::string alphabet = "{}\\'*bu0123456789-? abcdefparlinbinuc\r\n\x01\xff";
    for (int round = 0; round < 2000; ++round) {
        std::string garbage = round % 2 ? "{\\rtf1 " : "";
        const int length = static_cast<int>(random() % 64);
        for (int i = 0; i < length; ++i) garbage += alphabet[random() % alphabet.size()];
        (void)ReadRtf(garbage);
    }
    const std::string whole =
        Doc("{\\b Test plan}\\par 1. Insert the card\\par 2. Enter \\i amount\\i0  12\\'2c00\\par\\u233?");
    const std::size_t firstPar = whole.find("\\par ") + 5;
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        const auto paragraphs = ReadRtf(whole.substr(0, cut));
        if (cut >= firstPar) {
            ASSERT_FALSE(paragraphs.empty()) << "cut at " << cut;
            EXPECT_EQ(paragraphs.front(), (RtfParagraph{{Bold("Test plan")}})) << "cut at " << cut;
        }
    }
    EXPECT_EQ(RtfPlainText(ReadRtf(whole)), "Test plan\n1. Insert the card\n2. Enter amount 12,00\n\xE9");
}

}  // namespace
