// --reader as pcsc-tools and OpenSC users give it: the full name, the number
// tavro readers shows, or a start of the name that only one reader has.
#include <gtest/gtest.h>

#include "server/ReaderWiring.h"

namespace {

using TavroServer::MatchReaders;
using Names = std::vector<std::string>;

const Names kReaders = {"Virtual PCD 00 00", "Virtual PCD 00 01", "Gemalto PC Twin Reader 00 00", "7 Segment"};

struct MatchCase {
    const char* name;
    std::string given;
    Names expected;
};

class ReaderMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(ReaderMatch, NamesTheReadersAUserMeans) {
    EXPECT_EQ(MatchReaders(GetParam().given, kReaders), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderMatch,
    ::testing::Values(MatchCase{"FullName", "Virtual PCD 00 01", {"Virtual PCD 00 01"}},
                      MatchCase{"Number", "1", {"Virtual PCD 00 01"}},
                      MatchCase{"NumberZero", "0", {"Virtual PCD 00 00"}}, MatchCase{"NumberPastTheEnd", "4", {}},
                      // A number is a number, even where a name starts with its digits.
                      MatchCase{"NumberBeforePrefix", "7", {}},
                      MatchCase{"FullNameBeforeNumber", "7 Segment", {"7 Segment"}},
                      MatchCase{"UniquePrefix", "Gem", {"Gemalto PC Twin Reader 00 00"}},
                      MatchCase{"PrefixOfTwo", "Virtual", {"Virtual PCD 00 00", "Virtual PCD 00 01"}},
                      MatchCase{"NoneStartsSo", "Omni", {}}, MatchCase{"CaseCounts", "gemalto", {}},
                      MatchCase{"Empty", "", {}}),
    [](const ::testing::TestParamInfo<MatchCase>& p) { return std::string(p.param.name); });

}  // namespace
