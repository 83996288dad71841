// Reading single host log lines: marks, cleaning, the data element 55 and
// Issuer Script Template rebuilds, and the names rows get.
#include <gtest/gtest.h>

#include "hostlog/HostLogRow.h"
#include "hostlog/HostLogText.h"

namespace {

using namespace KestrixTavroTIP;

struct CleanCase {
    const char* name;
    std::string raw;
    std::string cleaned;
};

class CleanUpRow : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanUpRow, GivesTheCellsAsTheLogShowsThem) { EXPECT_EQ(CleanUp(GetParam().raw), GetParam().cleaned); }

const CleanCase kCleanCases[] = {
    {"CellsBecomeTabs", "<tr class=\"BLK02\"><td>002</td><td>n..19</td><td>4761</td><td>PAN</td></tr>",
     "002\tn..19\t4761\tPAN"},
    {"StrayCloseAngleGoes", "a > b", "a  b"},
    {"UnclosedTagRunsToTheEnd", "abc<def", "abc"},
    {"CellBreakInsideATagGoesWithIt", "<a title=\"</td><td>\">x", "x"},
    {"QuotesGo", "<td>KESTRIX &quot;TAVRO&quot; LAB</td>", "KESTRIX TAVRO LAB"},
    {"QuoteFormedAcrossMarkupGoes", "&qu<b>ot;x", "x"},
    {"QuoteRemovalIsOnePass", "&&quot;quot;", "&quot;"},
    {"OtherEntitiesStay", "a&amp;b", "a&amp;b"},
    {"WhiteSpaceIsLeftForTheCaller", "  <td>x</td>  ", "  x  "},
    // Data element 55: #hh gives the byte, any other character its code.
    {"IccDataRebuiltAsHex", "<td>055</td><td>b</td><td>#9F#26#08AB CD</td><td>ICC</td>", "055\tb\t9F260841424344\tICC"},
    {"IccDataCellsAfterTheFourthDropped", "<td>055</td><td>b</td><td>#01</td><td>ICC</td><td>more</td>",
     "055\tb\t01\tICC"},
    {"IccDataHashWithoutTwoCharactersIsACharacter", "<td>055</td><td>b</td><td>9#A</td><td>ICC</td>",
     "055\tb\t392341\tICC"},
    // A byte below 10 hex keeps its leading zero, or every byte after it would shift.
    {"IccDataLowCodeKeepsTwoDigits", "<td>055</td><td>b</td><td>\x05Z</td><td>ICC</td>", "055\tb\t055A\tICC"},
    {"IccDataHighBytes", "<td>055</td><td>b</td><td>\xE9</td><td>ICC</td>", "055\tb\tE9\tICC"},
    {"IccDataNeedsFourCells", "<td>055</td><td>b</td><td>AB</td>", "055\tb\tAB"},
    {"OnlyElement55IsRebuilt", "<td>0550</td><td>b</td><td>AB</td><td>x</td>", "0550\tb\tAB\tx"},
    {"IndentedElement55IsNotRecognised", " <td>055</td><td>b</td><td>AB</td><td>x</td>", " 055\tb\tAB\tx"},
    // Marks are sought sixteen bytes at a time: marks on either side of a
    // step of sixteen, a cell break across one, and texts longer than one.
    {"MarksAroundSixteenByteSteps", "0123456789abcde<b>f<i>ghijklmno</i>p<u>q</u>", "0123456789abcdefghijklmnopq"},
    {"CellBreakAcrossASixteenByteStep", "0123456789abc</td><td>def</td><td>0123456789abcdefghij",
     "0123456789abc\tdef\t0123456789abcdefghij"},
    {"LongTextsBetweenMarks", "<td>0123456789abcdefghijklmnopqrstuvwxyz</td><td>" + std::string(40, 'x') + "</td>",
     "0123456789abcdefghijklmnopqrstuvwxyz\t" + std::string(40, 'x')},
    {"StrayCloseAngleAfterASixteenByteStep", "0123456789abcdef>0123456789abcdef>", "0123456789abcdef0123456789abcdef"},
};

INSTANTIATE_TEST_SUITE_P(HostLog, CleanUpRow, ::testing::ValuesIn(kCleanCases),
                         [](const ::testing::TestParamInfo<CleanCase>& p) { return std::string(p.param.name); });

TEST(HostLogMarks, RecogniseMessagesAndRowLevels) {
    LineMarks request = FindMarks("<td class=\"BLK00\">0200 Financial</td>");
    EXPECT_TRUE(request.request);
    EXPECT_FALSE(request.response);
    EXPECT_EQ(request.firstMessageType, "0200");

    LineMarks response = FindMarks("<td class=\"BLK00\">0410 x</td>");
    EXPECT_TRUE(response.response);
    EXPECT_FALSE(response.request);

    // Another message type, or a BLK00 not right before the type, is no message mark.
    LineMarks network = FindMarks("<td class=\"BLK00\">0800 echo</td> <td class=\"BLK00\" x>0100");
    EXPECT_FALSE(network.request || network.response);
    EXPECT_EQ(network.firstMessageType, "0800");

    LineMarks levels = FindMarks("BLK01 BLK02 BLK03 BLK04");
    EXPECT_TRUE(levels.outside && levels.element && levels.subElement && levels.belowSubElement);
    EXPECT_EQ(levels.firstMessageType, "");

    LineMarks cut = FindMarks("x class=\"BLK00\">01");
    EXPECT_FALSE(cut.request);
    EXPECT_EQ(cut.firstMessageType, "01");
    EXPECT_FALSE(FindMarks("BLK0").outside);
}

struct TemplateCase {
    const char* name;
    std::string value;
    std::optional<std::string> expanded;
};

class IssuerScriptTemplate : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(IssuerScriptTemplate, SpreadsIntoOneLineAnElement) {
    EXPECT_EQ(ExpandIssuerScriptTemplate("71\tb\t" + GetParam().value + "\tIST"), GetParam().expanded);
}

const TemplateCase kTemplateCases[] = {
    {"ScriptIdentifierAndCommand", "71 0B 9F 18 04 11 22 33 44 86 02 80 CA",
     "71\th(0-256)\t\tIssuer Script Template 1\nDE055.71.9F18\t\t11223344\t\nDE055.71.86\t\t80CA\t"},
    {"LongFormLengths", "71 81 06 86 81 03 84 24 00",
     "71\th(0-256)\t\tIssuer Script Template 1\nDE055.71.86\t\t842400\t"},
    {"EmptyTemplate", "71 00", "71\th(0-256)\t\tIssuer Script Template 1"},
    {"LengthRunsPastTheData", "71 0B 9F 18 09 11 22", std::nullopt},
    {"TagCutShort", "71 03 9", std::nullopt},
    {"LengthMissing", "71 03 86", std::nullopt},
    {"LengthNotHex", "71 03 86 ZZ 00", std::nullopt},
    {"NoLengthAtAll", "71", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(HostLog, IssuerScriptTemplate, ::testing::ValuesIn(kTemplateCases),
                         [](const ::testing::TestParamInfo<TemplateCase>& p) { return std::string(p.param.name); });

// The marks of a line of one block kind (BLK02, BLK03, BLK04).
LineMarks MarkedAs(bool LineMarks::*kind) {
    LineMarks marks;
    marks.*kind = true;
    return marks;
}

TEST(HostLogRowNames, RowsAreNamedAfterTheirElementAndLevel) {
    RowNames names;
    const LineMarks element = MarkedAs(&LineMarks::element), sub = MarkedAs(&LineMarks::subElement),
                    below = MarkedAs(&LineMarks::belowSubElement);

    EXPECT_EQ(ShapeRow("055\tb\t9F26\tICC", element, names), "DE055\tb\t9F26\tICC");
    EXPECT_EQ(names.element, "DE055");
    EXPECT_EQ(ShapeRow("9F26\tb\t0102\tAC", sub, names), "DE055.9F26\tb\t0102\tAC");
    EXPECT_EQ(ShapeRow("71\tb\t71 03 86 01 00\tIST", sub, names),
              "DE055.71\th(0-256)\t\tIssuer Script Template 1\nDE055.71.86\t\t00\t");
    EXPECT_EQ(names.subElement, "DE055.71");
    EXPECT_EQ(ShapeRow("icc command\t1\t80 CA\tGet Data", below, names), "DE055.71.86\t1\t80 CA\tGet Data\t");
    EXPECT_EQ(ShapeRow("Other\tx", below, names), "DE055.71.Other\tx");
    // A template row with an empty value cell is left as it is.
    EXPECT_EQ(ShapeRow("71\tb\t\tIST", sub, names), "DE055.71\tb\t\tIST");
    // A data element row that does not begin with a digit gets no "DE".
    EXPECT_EQ(ShapeRow("MTI\t0100", element, names), "MTI\t0100");
    EXPECT_EQ(names.element, "MTI");
}

// Each name goes before every row below it, so a hostile first cell must not
// be repeated whole: the names are cut to 64 bytes, the rows themselves kept.
TEST(HostLogRowNames, AnOverlongFirstCellNamesTheRowsBelowCutTo64Bytes) {
    RowNames names;
    const LineMarks element = MarkedAs(&LineMarks::element), sub = MarkedAs(&LineMarks::subElement),
                    below = MarkedAs(&LineMarks::belowSubElement);

    const std::string longCell = "9" + std::string(100000, 'A');
    EXPECT_EQ(ShapeRow(longCell + "\tn\t01", element, names), "DE" + longCell + "\tn\t01");
    EXPECT_EQ(names.element, "DE" + longCell.substr(0, 62));
    EXPECT_EQ(ShapeRow("9F26\tb\t0102", sub, names), names.element + ".9F26\tb\t0102");
    EXPECT_EQ(names.subElement, names.element);  // the element's name fills the bound
    EXPECT_EQ(ShapeRow("86\tx", below, names), names.subElement + ".86\tx");

    // A long sub-element cell is cut the same way for the rows below it.
    ShapeRow("055\tb", element, names);
    ShapeRow(std::string(100, 'B') + "\tb", sub, names);
    EXPECT_EQ(names.subElement, "DE055." + std::string(58, 'B'));
}

struct LeadingCase {
    const char* name;
    std::string text;
    std::size_t maxBytes;
    std::string kept;
};

class LeadingBytesOf : public ::testing::TestWithParam<LeadingCase> {};

TEST_P(LeadingBytesOf, NeverEndsInsideAUtf8Character) {
    EXPECT_EQ(LeadingBytes(GetParam().text, GetParam().maxBytes), GetParam().kept);
}

const LeadingCase kLeadingCases[] = {
    {"ShorterThanTheBound", "DE055", 64, "DE055"},
    {"AsciiCutAtTheBound", "ABCDEF", 4, "ABCD"},
    {"TwoByteCharacterAcrossTheBound", "AB\xC3\xA9", 3, "AB"},
    {"FourByteCharacterAcrossTheBound", "A\xF0\x9F\x98\x80Z", 4, "A"},
    {"FourByteCharacterEndingAtTheBound", "A\xF0\x9F\x98\x80Z", 5, "A\xF0\x9F\x98\x80"},
    // Bytes that are no UTF-8 at all are cut where the bound falls.
    {"ContinuationBytesOnly", "\x80\x80\x80\x80\x80\x80", 4, "\x80\x80\x80\x80"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LeadingBytesOf, ::testing::ValuesIn(kLeadingCases),
                         [](const ::testing::TestParamInfo<LeadingCase>& p) { return std::string(p.param.name); });

}  // namespace
