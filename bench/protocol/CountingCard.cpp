#include "CountingCard.h"

#include <algorithm>
#include <set>

namespace TavroBench {

namespace {
bool Matches(const std::vector<uint8_t>& c, uint8_t cla, std::initializer_list<uint8_t> ins) {
    return c.size() >= 2 && c[0] == cla && std::find(ins.begin(), ins.end(), c[1]) != ins.end();
}
}  // namespace

std::size_t CountingCard::Count(uint8_t cla, std::initializer_list<uint8_t> ins) const {
    return static_cast<std::size_t>(
        std::count_if(m_Commands.begin(), m_Commands.end(), [&](const auto& c) { return Matches(c, cla, ins); }));
}

std::size_t CountingCard::Distinct(uint8_t cla, std::initializer_list<uint8_t> ins) const {
    std::set<std::vector<uint8_t>> seen;
    for (const auto& c : m_Commands)
        if (Matches(c, cla, ins)) seen.insert(c);
    return seen.size();
}

}  // namespace TavroBench
