// The index of the tables' short keys: the first row of each word, whatever
// the words and however many.
#include "interp/ShortKeyIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

namespace {

using TavroServer::ShortKeyIndex;

constexpr std::size_t kNone = 999999;

TEST(ShortKeyIndex, EmptyIndexFindsNothing) {
    ShortKeyIndex index;
    EXPECT_EQ(index.Find(0, kNone), kNone);
    EXPECT_EQ(index.Find(0x0200000000003639ULL, kNone), kNone);
    index.Reserve(100);
    EXPECT_EQ(index.Find(0, kNone), kNone);
}

TEST(ShortKeyIndex, KeepsTheFirstRowOfEachWord) {
    // The word 0 (an empty key packs to it) is a word like any other.
    const std::vector<std::pair<std::uint64_t, std::size_t>> adds = {
        {7, 0}, {0, 1}, {7, 2}, {0x0200000000003639ULL, 3}, {0, 4}, {~std::uint64_t{0}, 5}, {7, 6}};
    ShortKeyIndex index;
    for (const auto& [word, row] : adds) index.AddFirst(word, row);
    const std::vector<std::pair<std::uint64_t, std::size_t>> expected = {
        {7, 0}, {0, 1}, {0x0200000000003639ULL, 3}, {~std::uint64_t{0}, 5}, {8, kNone}, {1, kNone}};
    for (const auto& [word, row] : expected) EXPECT_EQ(index.Find(word, kNone), row) << word;
}

TEST(ShortKeyIndex, GrowsWithoutLosingRowsAndClears) {
    // Words that share their low bits, high bits or both, past many growths,
    // against a map that answers the same questions.
    ShortKeyIndex index;
    index.Reserve(3);
    std::map<std::uint64_t, std::size_t> first;
    std::size_t row = 0;
    for (std::uint64_t i = 0; i < 3000; ++i) {
        for (const std::uint64_t word : {i << 48, i, i * 0x10001, (i % 50) << 56}) {
            index.AddFirst(word, row);
            first.try_emplace(word, row);
            ++row;
        }
    }
    for (const auto& [word, firstRow] : first) ASSERT_EQ(index.Find(word, kNone), firstRow) << word;
    EXPECT_EQ(index.Find(0xDEADBEEFULL << 8, kNone), kNone);
    index.Clear();
    EXPECT_EQ(index.Find(1, kNone), kNone);
    index.AddFirst(1, 42);
    EXPECT_EQ(index.Find(1, kNone), 42U);
}

}  // namespace
