// The text holder: lines split at LF, a text ending with LF has an empty last
// line, and a copy indexes its own text.
#include <gtest/gtest.h>

#include <memory>

#include "core/Checked.h"
#include "simcard/TextHolder.h"

namespace {

using TavroServer::TextHolder;

TEST(TextHolder, LinesSplitAtLineFeedsWithAnEmptyLastLineAfterAFinalOne) {
    TextHolder t("a\nbc\n");
    ASSERT_EQ(t.LineCount(), 3u);
    EXPECT_EQ(t.Line(0), "a");
    EXPECT_EQ(t.Line(1), "bc");
    EXPECT_EQ(t.Line(2), "");
    EXPECT_THROW(t.Line(3), Tavro::CutError);
    EXPECT_EQ(TextHolder().LineCount(), 1u);

    t.Append("d");
    EXPECT_EQ(t.Text(), "a\nbc\nd");
    EXPECT_EQ(t.Line(2), "d");
    t.SetText("x");
    EXPECT_EQ(t.LineCount(), 1u);
}

TEST(TextHolder, PrependingAndTakingTheTextIndexAfresh) {
    TextHolder t("body\n");
    ASSERT_EQ(t.Line(0), "body");  // index built
    t.Prepend({"he", "", "ad\n", "neck\n"});
    ASSERT_EQ(t.LineCount(), 4u);
    EXPECT_EQ(t.Line(0), "head");
    EXPECT_EQ(t.Line(1), "neck");
    EXPECT_EQ(t.Line(2), "body");

    EXPECT_EQ(t.TakeText(), "head\nneck\nbody\n");
    EXPECT_EQ(t.Text(), "");
    ASSERT_EQ(t.LineCount(), 1u);
    EXPECT_EQ(t.Line(0), "");
    t.Append("again");
    EXPECT_EQ(t.Line(0), "again");
}

TEST(TextHolder, CopiesAndMovesKeepTheirLinesAfterTheOriginalChanges) {
    auto original = std::make_unique<TextHolder>("short\nlines\n");
    ASSERT_EQ(original->Line(1), "lines");  // index built
    TextHolder copy(*original);
    TextHolder assigned;
    assigned = *original;
    TextHolder moved(std::move(*original));
    original.reset();
    EXPECT_EQ(copy.Line(1), "lines");
    EXPECT_EQ(assigned.Line(0), "short");
    EXPECT_EQ(moved.Line(1), "lines");
}

}  // namespace
