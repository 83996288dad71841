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

}  // namespace
