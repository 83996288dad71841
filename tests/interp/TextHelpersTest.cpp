// The line splitting every definition reader relies on: the breaks CR LF, CR
// and LF, empty lines, and a last line with or without its break.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "interp/TextHelpers.h"

namespace {

using TavroServer::TextHelpers::SplitLines;
using TavroServer::TextHelpers::SplitLineViews;

struct SplitCase {
    std::string_view text;
    std::vector<std::string> lines;
};

TEST(SplitLinesTest, BreaksEmptyLinesAndTheLastLine) {
    const SplitCase cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"\n", {""}},
        {"\n\n", {"", ""}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\nb\n", {"a", "", "b"}},
        // A CR alone, then a CR LF: two breaks, not three.
        {"a\r\r\nb", {"a", "", "b"}},
        // LF CR is two breaks (the CR is not part of the LF's).
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\rb\n", {"a", "", "b"}},
        {"CR only\rlines\rmixed\r\nwith\nLF", {"CR only", "lines", "mixed", "with", "LF"}},
        {"\r", {""}},
        {"\r\r\n\n", {"", "", ""}},
        // Breaks of one kind far from those of the other.
        {"a\nb\nc\rd\r\ne", {"a", "b", "c", "d", "e"}},
        {"a\rb\rc\nd\n\re", {"a", "b", "c", "d", "", "e"}},
        {"no break at the end\r\nlast", {"no break at the end", "last"}},
        {std::string_view("nul\0inside\n", 11), {std::string("nul\0inside", 10)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(SplitLines(c.text), c.lines);
        const auto views = SplitLineViews(c.text);
        EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), c.lines);
    }
}

TEST(SplitLinesTest, ViewsPointIntoTheText) {
    const std::string text = "one\r\ntwo\n";
    const auto views = SplitLineViews(text);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].data(), text.data());
    EXPECT_EQ(views[1].data(), text.data() + 5);
}

TEST(HexDumpTest, BytesInRowsOfSixteenAfterWhatIsThere) {
    // Rows break before the 17th, 33rd... byte; the tail after the last full
    // group of four in a row and a final odd digit are where a faster copy
    // would go wrong.
    const std::string row1 = "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ";
    const std::string row2 = "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F ";
    const struct {
        std::string hex, dump;
    } cases[] = {
        {"", ""},
        {"A", ""},
        {"AB", "AB "},
        {"ABC", "AB "},
        {"a1b2c3", "a1 b2 c3 "},
        {"00010203", "00 01 02 03 "},
        {"0001020304", "00 01 02 03 04 "},
        {"000102030405060708090A0B0C0D0E", "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E "},
        {"000102030405060708090A0B0C0D0E0F", row1},
        {"000102030405060708090A0B0C0D0E0F10", row1 + "\n*\t\t10 "},
        {"000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F2", row1 + "\n*\t\t" + row2},
        {"000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F2021",
         row1 + "\n*\t\t" + row2 + "\n*\t\t20 21 "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TavroServer::TextHelpers::HexDump(c.hex), c.dump) << c.hex;
        std::string out = "before";
        TavroServer::TextHelpers::AppendHexDump(out, c.hex);
        EXPECT_EQ(out, "before" + c.dump) << c.hex;
    }
}

}  // namespace
