#include "interp/ShortKeyIndex.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace TavroServer {

namespace {
constexpr std::size_t kFewestSlots = 16;
}

void ShortKeyIndex::Reserve(std::size_t n) {
    if (2 * n > slots_.size()) Rehash(std::bit_ceil(std::max(kFewestSlots, 2 * n)));
}

void ShortKeyIndex::AddFirst(std::uint64_t word, std::size_t row) {
    if (2 * (used_ + 1) > slots_.size()) Rehash(std::max(kFewestSlots, 2 * slots_.size()));
    Slot& slot = SlotFor(word);
    if (slot.rowPlusOne != 0) return;
    slot = {word, row + 1};
    ++used_;
}

ShortKeyIndex::Slot& ShortKeyIndex::SlotFor(std::uint64_t word) {
    for (std::size_t i = Home(word);; i = (i + 1) & (slots_.size() - 1)) {
        Slot& slot = slots_[i];
        if (slot.rowPlusOne == 0 || slot.word == word) return slot;
    }
}

void ShortKeyIndex::Rehash(std::size_t slots) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots));
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots));
    for (const Slot& slot : old)
        if (slot.rowPlusOne != 0) SlotFor(slot.word) = slot;
}

}  // namespace TavroServer
