#include "hostlog/HostPairsList.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "hostlog/HostLogText.h"
#include "hostlog/HostLogTime.h"

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool BeginsWith(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::int32_t HostPairsList::Count() const { return static_cast<std::int32_t>(m_Slots.size() - m_TakenOut); }

const std::string& HostPairsList::KeyOf(const HostPair& pair, Key key) {
    return key == Key::TraceNumber ? pair.TraceAuditNumber : pair.AppCryptogram;
}

void HostPairsList::Add(std::shared_ptr<HostPair> HostEntry) {
    if (!HostEntry) throw std::invalid_argument("HostPairsList::Add: no pair given");
    Append(std::move(HostEntry));
}

namespace {

std::size_t HashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }

}  // namespace

// The chain of this hash, or the free slot where it would go.
HostPairsList::Chain& HostPairsList::ChainSlot(Index& index, std::size_t hash) {
    const std::size_t mask = index.chains.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        Chain& chain = index.chains[slot];
        if (!chain.used || chain.hash == hash) return chain;
    }
}

void HostPairsList::Insert(Index& index, std::size_t hash, std::size_t position) {
    if ((index.used + 1) * 2 > index.chains.size()) {
        std::vector<Chain> old(std::max<std::size_t>(64, index.chains.size() * 2));
        old.swap(index.chains);
        for (const Chain& chain : old) {
            if (chain.used) ChainSlot(index, chain.hash) = chain;
        }
    }
    if (index.next.size() <= position) index.next.resize(position + 1, kNoPosition);
    Chain& chain = ChainSlot(index, hash);
    if (!chain.used) {
        chain.used = true;
        chain.hash = hash;
        ++index.used;
    }
    if (chain.first == kNoPosition) {
        chain.first = position;
    } else {
        index.next[chain.last] = position;
    }
    chain.last = position;
}

void HostPairsList::Append(std::shared_ptr<HostPair> pair) {
    const std::size_t position = m_Slots.size();
    if (m_ByTraceNumber.built) Insert(m_ByTraceNumber, HashOf(pair->TraceAuditNumber), position);
    if (m_ByCryptogram.built) Insert(m_ByCryptogram, HashOf(pair->AppCryptogram), position);
    m_Slots.push_back(std::move(pair));
}

std::size_t HostPairsList::FirstWithoutRepair(Key key, const std::string& value, bool& stale) const {
    Index& index = IndexOf(key);
    if (index.chains.empty()) return kNone;  // an empty list
    const std::size_t hash = HashOf(value);
    Chain& chain = ChainSlot(index, hash);
    std::size_t previous = kNoPosition;
    for (std::size_t position = chain.first; position != kNoPosition;) {
        const std::size_t following = index.next[position];
        const auto& pair = m_Slots[position];
        if (!pair) {
            // Taken out by UpdateHostPair: unlinked, so no later lookup walks it.
            (previous == kNoPosition ? chain.first : index.next[previous]) = following;
            if (chain.last == position) chain.last = previous;
            position = following;
            continue;
        }
        const std::string& held = KeyOf(*pair, key);
        if (held == value) return position;
        if (HashOf(held) != hash) {
            stale = true;  // the caller changed a held pair's key
            return kNone;
        }
        previous = position;  // another key of the same hash
        position = following;
    }
    return kNone;
}

std::size_t HostPairsList::FirstWith(Key key, const std::string& value) const {
    if (!IndexOf(key).built) BuildIndex(key);
    bool stale = false;
    std::size_t position = FirstWithoutRepair(key, value, stale);
    if (!stale) return position;
    DropIndexes();
    BuildIndex(key);
    return FirstWithoutRepair(key, value, stale);
}

std::shared_ptr<HostPair> HostPairsList::FindHostPair(const std::string& AC, const std::string& TAN) const {
    std::size_t byCryptogram = FirstWith(Key::Cryptogram, AC);
    std::size_t byTraceNumber = FirstWith(Key::TraceNumber, TAN);
    std::size_t first = std::min(byCryptogram, byTraceNumber);  // kNone is the largest size_t
    return first == kNone ? nullptr : m_Slots[first];
}

std::shared_ptr<HostPair> HostPairsList::FindByTraceNumber(const std::string& TAN) const {
    const std::size_t position = FirstWith(Key::TraceNumber, TAN);
    return position == kNone ? nullptr : m_Slots[position];
}

std::shared_ptr<HostPair> HostPairsList::GetHostPair(const std::string& AC, const std::string& TAN) const {
    std::shared_ptr<HostPair> pair = FindHostPair(AC, TAN);
    return pair ? pair : std::make_shared<HostPair>();
}

void HostPairsList::UpdateHostPair(std::shared_ptr<HostPair> HostEntry) {
    if (!HostEntry) return;
    std::size_t position = FirstWith(Key::TraceNumber, HostEntry->TraceAuditNumber);
    if (position == kNone) return;
    m_Slots[position].reset();
    ++m_TakenOut;
    Append(std::move(HostEntry));
    // Keep the holes from outgrowing the pairs; compaction renumbers, so it
    // costs one pass for at least as many updates.
    if (m_TakenOut > 64 && m_TakenOut > m_Slots.size() / 2) Compact();
}

HostPairsList HostPairsList::ListMatchingPairs(const std::string& PAN, const std::string& AmountTrans,
                                               const std::string& AuthCode, const std::string& DateTimeStart,
                                               const std::string& DateTimeEnd, const std::string& POSEntryMode) const {
    return ListMatchingPairs(PAN, AmountTrans, AuthCode, DateTimeStart, DateTimeEnd, POSEntryMode,
                             KestrixTavroTIP::CurrentLocalYear());
}

HostPairsList HostPairsList::ListMatchingPairs(const std::string& PAN, const std::string& AmountTrans,
                                               const std::string& AuthCode, const std::string& DateTimeStart,
                                               const std::string& DateTimeEnd, const std::string& POSEntryMode,
                                               int currentYear) const {
    using KestrixTavroTIP::ReadMonthDayTimeMinutes;
    using KestrixTavroTIP::ReadMonthDayTimeSeconds;

    // Amounts of a criterion joined by "/": "100/" is "100" and an empty amount.
    const std::vector<std::string_view> amounts =
        AmountTrans.empty() ? std::vector<std::string_view>{} : KestrixTavroTIP::SplitOn(AmountTrans, '/');
    // A window end that is not a readable MMddHHmm leaves the time criterion out.
    std::optional<KestrixTavroTIP::SecondOfYear> windowStart, windowEnd;
    if (!DateTimeStart.empty() && !DateTimeEnd.empty()) {
        windowStart = ReadMonthDayTimeMinutes(DateTimeStart, currentYear);
        windowEnd = ReadMonthDayTimeMinutes(DateTimeEnd, currentYear);
    }
    const bool timeCriterion = windowStart && windowEnd;
    // "05x" asks for every mode beginning with "05"; a lone "x" names no prefix and is no wildcard.
    const bool posWildcard = POSEntryMode.size() >= 2 && POSEntryMode.back() == 'x';
    const std::string_view posPrefix = posWildcard ? std::string_view(POSEntryMode).substr(0, 2) : std::string_view();

    HostPairsList result;
    for (const auto& pair : m_Slots) {
        if (!pair) continue;
        bool match = false;
        if (!PAN.empty() && PAN == pair->PAN) {
            match = true;
        } else if (!amounts.empty() && std::find(amounts.begin(), amounts.end(), pair->AmountTrans) != amounts.end()) {
            match = true;
        } else if (!AuthCode.empty() && AuthCode == pair->AuthCode) {
            match = true;
        } else if (timeCriterion) {
            auto logged = ReadMonthDayTimeSeconds(pair->DateTime, currentYear);
            match = logged && *logged >= *windowStart && *logged <= *windowEnd;
        }
        if (!match && posWildcard) match = BeginsWith(pair->POSEntryMode, posPrefix);
        if (!match && !POSEntryMode.empty()) match = BeginsWith(pair->POSEntryMode, POSEntryMode);
        if (match) result.Append(pair);
    }
    return result;
}

std::shared_ptr<HostPair> HostPairsList::GetHostPairByIndex(std::int32_t idx) const {
    if (idx < 0 || idx >= Count()) return std::make_shared<HostPair>();
    if (m_TakenOut > 0) Compact();
    return m_Slots[static_cast<std::size_t>(idx)];
}

void HostPairsList::Reindex() { DropIndexes(); }

void HostPairsList::Compact() const {
    std::erase_if(m_Slots, [](const std::shared_ptr<HostPair>& pair) { return !pair; });
    m_TakenOut = 0;
    DropIndexes();  // the positions changed
}

void HostPairsList::DropIndexes() const {
    for (Index* index : {&m_ByTraceNumber, &m_ByCryptogram}) {
        index->chains.clear();
        index->next.clear();
        index->used = 0;
        index->built = false;
    }
}

void HostPairsList::BuildIndex(Key key) const {
    Index& index = IndexOf(key);
    index.chains.clear();
    index.used = 0;
    index.next.assign(m_Slots.size(), kNoPosition);
    for (std::size_t position = 0; position < m_Slots.size(); ++position) {
        if (m_Slots[position]) Insert(index, HashOf(KeyOf(*m_Slots[position], key)), position);
    }
    index.built = true;
}
