#include <gtest/gtest.h>

#include "core/Checked.h"

namespace {

TEST(Checked, CutsWithinTheTextAndRefusesPastItsEnd) {
    EXPECT_EQ(Tavro::Mid("9F3602001C", 4, 2), "02");
    EXPECT_EQ(Tavro::Mid("9F36", 4), "");
    EXPECT_EQ(Tavro::Left("9F36", 4), "9F36");
    EXPECT_EQ(Tavro::Right("6F1C9000", 4), "9000");
    EXPECT_THROW(Tavro::Mid("9F36", 3, 2), Tavro::CutError);
    EXPECT_THROW(Tavro::Mid("9F36", 5), Tavro::CutError);
    EXPECT_THROW(Tavro::Right("90", 4), Tavro::CutError);
    EXPECT_THROW(Tavro::At("", 0), Tavro::CutError);
    // A huge length must not wrap around the bounds check.
    EXPECT_THROW(Tavro::Mid("9F36", 1, static_cast<std::size_t>(-1)), Tavro::CutError);
}

}  // namespace
