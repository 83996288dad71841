#pragma once
// The first row of each key packed into one word: the tables' index of their
// short keys (tags, status words, instructions). Every element of every
// analysed response is looked up here twice or more, so the index is an open
// table of a power-of-two size, found with one multiply and a short probe,
// where std::unordered_map divides and follows a node for each look-up.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace TavroServer {

class ShortKeyIndex {
public:
    void Clear() {
        slots_.clear();
        used_ = 0;
    }
    // Room for n words without growing.
    void Reserve(std::size_t n);
    // Row for word, unless word already has one: the first row is kept.
    void AddFirst(std::uint64_t word, std::size_t row);
    // The row of word, or none for a word never added.
    std::size_t Find(std::uint64_t word, std::size_t none) const {
        if (slots_.empty()) return none;
        for (std::size_t i = Home(word);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& slot = slots_[i];
            if (slot.rowPlusOne == 0) return none;
            if (slot.word == word) return slot.rowPlusOne - 1;
        }
    }

private:
    struct Slot {
        std::uint64_t word = 0;
        std::size_t rowPlusOne = 0;  // 0: the slot is free
    };
    // Fibonacci hashing: the high bits of the product pick the slot.
    std::size_t Home(std::uint64_t word) const {
        return static_cast<std::size_t>((word * 0x9E3779B97F4A7C15ULL) >> shift_);
    }
    // The slot holding word, or the free slot where it would go.
    Slot& SlotFor(std::uint64_t word);
    void Rehash(std::size_t slots);

    std::vector<Slot> slots_;  // at most half of them used, so that a probe ends
    std::size_t used_ = 0;
    unsigned shift_ = 64;  // set with the slots: no word is looked for before there are any
};

}  // namespace TavroServer
