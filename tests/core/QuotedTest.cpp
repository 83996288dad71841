// Outside text in a message: every byte that could cut the message or drive
// the terminal is written out, and a long text is cut with its length said.
#include <gtest/gtest.h>

#include <string>

#include "core/Quoted.h"

namespace {

TEST(Quoted, EscapesWhatCouldCutOrDriveTheTerminalAndCutsLongTexts) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"611C", "\"611C\""},
        {"", "\"\""},
        {std::string("61\0ZZ", 5), "\"61\\x00ZZ\""},
        {"\x1b[31mRED", "\"\\x1B[31mRED\""},
        {"\x9b"
         "2J\x7f\t",
         "\"\\x9B2J\\x7F\\x09\""},
        {"say \"hi\" \\", "\"say \\\"hi\\\" \\\\\""},
        {std::string(48, 'A'), "\"" + std::string(48, 'A') + "\""},
        {std::string(2000000, 'A'), "\"" + std::string(48, 'A') + "...\" (2000000 bytes)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Tavro::Quoted(c.text), c.shown) << c.shown;
    EXPECT_EQ(Tavro::Quoted("ABCDEF", 3), "\"ABC...\" (6 bytes)");
}

// A whole message keeps its readable text, also in other scripts than Latin,
// and only what could drive the terminal is written out.
TEST(PrintableMessage, WritesOutOnlyWhatCouldDriveTheTerminal) {
    struct Case {
        std::string message;
        std::string shown;
    };
    const Case cases[] = {
        {"unknown option --x", "unknown option --x"},
        {"two\tcolumns\nand a line", "two\tcolumns\nand a line"},
        {"script '/tmp/caf\xC3\xA9 \xE2\x82\xAC.txt'", "script '/tmp/caf\xC3\xA9 \xE2\x82\xAC.txt'"},
        {"argument '\x1b]0;owned\x07'", "argument '\\x1B]0;owned\\x07'"},
        {std::string("cut\0here", 8), "cut\\x00here"},
        {"C1 as UTF-8 \xC2\x9B"
         "2J, raw \x9B, DEL \x7F",
         "C1 as UTF-8 \\xC2\\x9B2J, raw \\x9B, DEL \\x7F"},
        {"overlong \xC0\xAF, surrogate \xED\xA0\x80, cut \xE2\x82",
         "overlong \\xC0\\xAF, surrogate \\xED\\xA0\\x80, cut \\xE2\\x82"},
        {"a " + std::string(5000, 'A'), "a " + std::string(4094, 'A') + "... (5002 bytes)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Tavro::PrintableMessage(c.message), c.shown) << c.shown;
}

}  // namespace
