// The pair list: lookups in list order, updates, matching criteria.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "hostlog/HostLogTime.h"
#include "hostlog/HostPairsList.h"

namespace {

std::shared_ptr<HostPair> Pair(std::string tan, std::string ac = "", std::string pan = "", std::string amount = "",
                               std::string auth = "", std::string when = "", std::string pos = "") {
    auto p = std::make_shared<HostPair>();
    p->TraceAuditNumber = std::move(tan);
    p->AppCryptogram = std::move(ac);
    p->PAN = std::move(pan);
    p->AmountTrans = std::move(amount);
    p->AuthCode = std::move(auth);
    p->DateTime = std::move(when);
    p->POSEntryMode = std::move(pos);
    return p;
}

std::string Tans(const HostPairsList& list) {
    std::string out;
    for (std::int32_t i = 0; i < list.Count(); ++i)
        out += (i ? " " : "") + list.GetHostPairByIndex(i)->TraceAuditNumber;
    return out;
}

// Trace numbers name the pairs: a b c d e f.
HostPairsList Sample() {
    HostPairsList list;
    list.Add(Pair("a", "", "P1", "100", "A1", "0101120000", "051"));
    list.Add(Pair("b", "", "P2", "200", "A2", "0101123000", "071"));
    list.Add(Pair("c", "", "P3", "", "A3", "0101123015", "052"));
    list.Add(Pair("d", "", "P4", "300", "", "garbage", "901"));
    list.Add(Pair("e", "", "P1", "999", "A5", "0229120000", "05"));
    list.Add(Pair("f", "", "P6", "999", "A6", "", "x1"));
    return list;
}

struct MatchCase {
    const char* name;
    std::string pan, amounts, auth, from, to, pos;
    std::string tans;
};

class MatchingPairs : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchingPairs, AreTheOnesThatMeetAnyCriterionInListOrder) {
    const MatchCase& c = GetParam();
    HostPairsList list = Sample();
    EXPECT_EQ(Tans(list.ListMatchingPairs(c.pan, c.amounts, c.auth, c.from, c.to, c.pos, 2026)), c.tans);
}

const MatchCase kMatchCases[] = {
    {"NothingAsked", "", "", "", "", "", "", ""},
    {"Pan", "P1", "", "", "", "", "", "a e"},
    {"PanIsCaseSensitive", "p1", "", "", "", "", "", ""},
    {"TwoAmounts", "", "100/200", "", "", "", "", "a b"},
    {"EmptyAmountMatchesAPairWithout", "", "300/", "", "", "", "", "c d"},
    {"AuthCode", "", "", "A3", "", "", "", "c"},
    {"PanOrAuthCode", "P2", "", "A3", "", "", "", "b c"},
    {"MatchingTwiceAddsOnce", "P1", "100", "A1", "", "", "05x", "a c e"},
    {"WindowIncludesBothEnds", "", "", "", "01011200", "01011230", "", "a b"},
    {"WindowEndIsTheFirstSecondOfItsMinute", "", "", "", "01011201", "01011230", "", "b"},
    {"WindowNeedsBothEnds", "", "", "", "01011200", "", "", ""},
    {"WindowEndNotEightDigits", "", "", "", "01011200", "0101123", "", ""},
    {"WindowEndNotADate", "", "", "", "01011200", "13011230", "", ""},
    {"NoLeapDayIn2026", "", "", "", "02281200", "03011200", "", ""},
    {"PosWildcard", "", "", "", "", "", "05x", "a c e"},
    {"PosPrefix", "", "", "", "", "", "07", "b"},
    {"PosWholeValue", "", "", "", "", "", "051", "a"},
    {"PosUpperCaseXIsNoWildcard", "", "", "", "", "", "05X", ""},
    {"PosLoneXIsNoWildcard", "", "", "", "", "", "x", "f"},
};

INSTANTIATE_TEST_SUITE_P(HostLog, MatchingPairs, ::testing::ValuesIn(kMatchCases),
                         [](const ::testing::TestParamInfo<MatchCase>& p) { return std::string(p.param.name); });

TEST(HostLogMatching, DatesAreReadInTheGivenYear) {
    HostPairsList list = Sample();
    EXPECT_EQ(Tans(list.ListMatchingPairs("", "", "", "02291100", "02291300", "", 2024)), "e");
    EXPECT_EQ(Tans(list.ListMatchingPairs("", "", "", "02291100", "02291300", "", 2026)), "");
    EXPECT_EQ(KestrixTavroTIP::ReadMonthDayTimeSeconds("1231235959", 2026), 365L * 86400 - 1);
    EXPECT_EQ(KestrixTavroTIP::ReadMonthDayTimeSeconds("0101000060", 2026), std::nullopt);
    EXPECT_EQ(KestrixTavroTIP::ReadMonthDayTimeMinutes("0101240000", 2026), std::nullopt);
    EXPECT_EQ(KestrixTavroTIP::ReadMonthDayTimeMinutes("0101 200", 2026), std::nullopt);
}

TEST(HostLogMatching, TheResultHoldsTheSamePairs) {
    HostPairsList list = Sample();
    HostPairsList found = list.ListMatchingPairs("P2", "", "", "", "", "");
    ASSERT_EQ(found.Count(), 1);
    EXPECT_EQ(found.GetHostPairByIndex(0), list.GetHostPairByIndex(1));
}

TEST(HostLogPairs, LookupFindsTheFirstPairInListOrderByEitherKey) {
    HostPairsList list;
    auto x = Pair("1", "K");
    auto y = Pair("2", "Z");
    auto z = Pair("1", "Z");
    list.Add(x);
    list.Add(y);
    list.Add(z);
    EXPECT_EQ(list.GetHostPair("Z", "1"), x);
    EXPECT_EQ(list.GetHostPair("Z", "-"), y);
    EXPECT_EQ(list.GetHostPair("-", "2"), y);
    EXPECT_EQ(list.FindHostPair("-", "3"), nullptr);
    EXPECT_NE(list.GetHostPair("-", "3"), nullptr);

    // x is taken out and put at the end: z is now the first with trace number 1.
    list.UpdateHostPair(x);
    EXPECT_EQ(Tans(list), "2 1 1");
    EXPECT_EQ(list.GetHostPairByIndex(0), y);
    EXPECT_EQ(list.GetHostPairByIndex(2), x);
    EXPECT_EQ(list.GetHostPair("K", "1"), z);
    EXPECT_EQ(list.GetHostPair("K", "-"), x);
    // By trace number alone: no cryptogram, not even "-", is matched.
    list.Add(Pair("3", "-"));
    EXPECT_EQ(list.FindByTraceNumber("1"), z);
    EXPECT_EQ(list.FindByTraceNumber("4"), nullptr);
    EXPECT_EQ(list.FindHostPair("-", "4")->TraceAuditNumber, "3");
    list.UpdateHostPair(list.FindByTraceNumber("3"));
    EXPECT_EQ(Tans(list), "2 1 1 3");

    // An update with a number nobody has changes nothing.
    list.UpdateHostPair(Pair("9"));
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(Tans(list), "2 1 1 3");
    EXPECT_THROW(list.Add(nullptr), std::invalid_argument);
}

TEST(HostLogPairs, ChangedKeysAreFoundAfterReindex) {
    HostPairsList list;
    auto x = Pair("1", "K");
    list.Add(x);
    list.Add(Pair("2", "L"));
    x->TraceAuditNumber = "7";
    // The stale entry for "1" is noticed and not handed out.
    EXPECT_EQ(list.FindHostPair("-", "1"), nullptr);
    EXPECT_EQ(list.FindHostPair("-", "7"), x);
    x->AppCryptogram = "M";
    list.Reindex();
    EXPECT_EQ(list.FindHostPair("M", "-"), x);
    EXPECT_EQ(list.FindHostPair("K", "-"), nullptr);
}

// The indexed list against a plain vector searched front to back, over a
// long random run of adds, updates and lookups: the first match must be the
// same object every time, also across the list's compactions.
TEST(HostLogPairs, IndexAgreesWithAPlainSearch) {
    std::mt19937 dice(7);
    HostPairsList list;
    std::vector<std::shared_ptr<HostPair>> model;
    auto key = [&](unsigned n) { return std::to_string(dice() % n); };
    auto modelFind = [&](const std::string& ac, const std::string& tan) -> std::shared_ptr<HostPair> {
        for (const auto& p : model) {
            if (p->AppCryptogram == ac || p->TraceAuditNumber == tan) return p;
        }
        return nullptr;
    };
    for (int step = 0; step < 20000; ++step) {
        unsigned op = dice() % 10;
        if (op < 3) {
            auto p = Pair(key(300), key(200));
            list.Add(p);
            model.push_back(p);
        } else if (op < 6) {
            auto p = dice() % 2 ? Pair(key(300), key(200)) : (model.empty() ? Pair("0") : model[dice() % model.size()]);
            list.UpdateHostPair(p);
            for (auto it = model.begin(); it != model.end(); ++it) {
                if ((*it)->TraceAuditNumber == p->TraceAuditNumber) {
                    model.erase(it);
                    model.push_back(p);
                    break;
                }
            }
        } else if (op < 9) {
            std::string ac = dice() % 3 ? key(200) : "-";
            std::string tan = dice() % 3 ? key(300) : "-";
            ASSERT_EQ(list.FindHostPair(ac, tan), modelFind(ac, tan)) << "step " << step;
        } else {
            ASSERT_EQ(list.Count(), static_cast<std::int32_t>(model.size()));
            std::size_t i = model.empty() ? 0 : dice() % model.size();
            if (!model.empty()) {
                ASSERT_EQ(list.GetHostPairByIndex(static_cast<std::int32_t>(i)), model[i]) << "step " << step;
            }
        }
    }
}

}  // namespace
