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

}  // namespace
