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

void HostPairsList::Append(std::shared_ptr<HostPair> pair) {
    std::size_t position = m_Slots.size();
    m_ByTraceNumber[pair->TraceAuditNumber].at.push_back(position);
    m_ByCryptogram[pair->AppCryptogram].at.push_back(position);
    m_Slots.push_back(std::move(pair));
}

std::size_t HostPairsList::FirstWithoutRepair(Key key, const std::string& value, bool& stale) const {
    Index& index = key == Key::TraceNumber ? m_ByTraceNumber : m_ByCryptogram;
    auto it = index.find(value);
    if (it == index.end()) return kNone;
    Positions& positions = it->second;
    while (positions.head < positions.at.size()) {
        std::size_t position = positions.at[positions.head];
        const auto& pair = m_Slots[position];
        if (!pair) {
            ++positions.head;  // taken out by UpdateHostPair
            continue;
        }
        if (KeyOf(*pair, key) != value) {
            stale = true;  // the caller changed a held pair's key
            return kNone;
        }
        return position;
    }
    return kNone;
}

std::size_t HostPairsList::FirstWith(Key key, const std::string& value) const {
    bool stale = false;
    std::size_t position = FirstWithoutRepair(key, value, stale);
    if (!stale) return position;
    RebuildIndex();
    return FirstWithoutRepair(key, value, stale);
}

std::shared_ptr<HostPair> HostPairsList::FindHostPair(const std::string& AC, const std::string& TAN) const {
    std::size_t byCryptogram = FirstWith(Key::Cryptogram, AC);
    std::size_t byTraceNumber = FirstWith(Key::TraceNumber, TAN);
    std::size_t first = std::min(byCryptogram, byTraceNumber);  // kNone is the largest size_t
    return first == kNone ? nullptr : m_Slots[first];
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

void HostPairsList::Reindex() { RebuildIndex(); }

void HostPairsList::Compact() const {
    std::erase_if(m_Slots, [](const std::shared_ptr<HostPair>& pair) { return !pair; });
    m_TakenOut = 0;
    RebuildIndex();
}

void HostPairsList::RebuildIndex() const {
    m_ByTraceNumber.clear();
    m_ByCryptogram.clear();
    for (std::size_t position = 0; position < m_Slots.size(); ++position) {
        const auto& pair = m_Slots[position];
        if (!pair) continue;
        m_ByTraceNumber[pair->TraceAuditNumber].at.push_back(position);
        m_ByCryptogram[pair->AppCryptogram].at.push_back(position);
    }
}
