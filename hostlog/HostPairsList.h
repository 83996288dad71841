#pragma once
// An ordered list of host pairs. A list owns nothing: the same HostPair may sit
// in several lists (the lists ListMatchingPairs returns hold the stored pairs),
// so the list holds shared pointers and lookups hand out the stored objects.
//
// Lookups by trace number and by cryptogram go through an index that keeps
// list order, so the first match in the list is still the one found, and a
// whole host log splits in time linear in its size. An index is built by the
// first lookup that needs it, not before: a list that is only filled and read
// in order, as the lists ListMatchingPairs returns mostly are, builds none.
// The index keys on a pair's TraceAuditNumber and AppCryptogram as they are
// when the index takes the pair in; a caller that changes those two fields of
// a held pair calls Reindex() before the next lookup. Lookups tidy the index
// as they go, so a list is for one thread at a time, lookups included.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hostlog/HostPair.h"

class HostPairsList {
public:
    HostPairsList() = default;

    // The number of pairs held.
    std::int32_t Count() const;

    // Appends a pair (a null pointer is refused with std::invalid_argument).
    void Add(std::shared_ptr<HostPair> HostEntry);

    // The first pair, in list order, whose AppCryptogram equals AC or whose
    // TraceAuditNumber equals TAN; a new empty pair when none does. "-" for
    // either key leaves it out in practice: logged values are never "-".
    std::shared_ptr<HostPair> GetHostPair(const std::string& AC, const std::string& TAN) const;
    // The same pair, or null when none matches: tells a stored pair whose
    // fields are empty from no pair at all.
    std::shared_ptr<HostPair> FindHostPair(const std::string& AC, const std::string& TAN) const;

    // The first pair, in list order, whose TraceAuditNumber equals TAN, or
    // null: no cryptogram is looked up.
    std::shared_ptr<HostPair> FindByTraceNumber(const std::string& TAN) const;

    // Takes out the first pair with HostEntry's TraceAuditNumber and appends
    // HostEntry at the end; Count stays the same. No such pair: nothing happens.
    void UpdateHostPair(std::shared_ptr<HostPair> HostEntry);

    // A new list of the pairs that meet any of the criteria, in list order; an
    // empty text leaves a criterion out. AmountTrans may hold several amounts
    // joined by "/"; DateTimeStart and DateTimeEnd are MMddHHmm of the current
    // year (both ends included); a POSEntryMode ending in "x" matches on its
    // first two characters.
    HostPairsList ListMatchingPairs(const std::string& PAN, const std::string& AmountTrans, const std::string& AuthCode,
                                    const std::string& DateTimeStart, const std::string& DateTimeEnd,
                                    const std::string& POSEntryMode) const;
    // The same with the year that the time window and the logged dates are read in.
    HostPairsList ListMatchingPairs(const std::string& PAN, const std::string& AmountTrans, const std::string& AuthCode,
                                    const std::string& DateTimeStart, const std::string& DateTimeEnd,
                                    const std::string& POSEntryMode, int currentYear) const;

    // The pair at position idx for 0 to Count() - 1, a new empty pair otherwise.
    std::shared_ptr<HostPair> GetHostPairByIndex(std::int32_t idx) const;

    // Rebuilds the lookup index from the pairs' present fields.
    void Reindex();

private:
    static constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);
    // The positions of the pairs whose key has one hash, in list order, linked
    // through Index::next. Slots emptied by UpdateHostPair are unlinked when a
    // lookup reaches them.
    struct Chain {
        std::size_t hash = 0;
        std::size_t first = kNoPosition;
        std::size_t last = kNoPosition;
        bool used = false;
    };
    // Open addressing: a power of two of chains, at most half of them used, so
    // that an index costs no allocation per pair.
    struct Index {
        std::vector<Chain> chains;
        std::vector<std::size_t> next;  // by position: the next one in its chain
        std::size_t used = 0;
        bool built = false;
    };

    enum class Key { TraceNumber, Cryptogram };
    static const std::string& KeyOf(const HostPair& pair, Key key);

    static Chain& ChainSlot(Index& index, std::size_t hash);
    static void Insert(Index& index, std::size_t hash, std::size_t position);
    Index& IndexOf(Key key) const { return key == Key::TraceNumber ? m_ByTraceNumber : m_ByCryptogram; }
    void Append(std::shared_ptr<HostPair> pair);
    // Position of the first live pair with this key, or npos. Finding an index
    // entry that no longer agrees with its pair rebuilds the index first.
    std::size_t FirstWith(Key key, const std::string& value) const;
    std::size_t FirstWithoutRepair(Key key, const std::string& value, bool& stale) const;
    void Compact() const;
    void BuildIndex(Key key) const;
    // Drops both indexes; the next lookup builds the one it needs.
    void DropIndexes() const;

    // List order; a null slot is a pair taken out by UpdateHostPair, dropped
    // when the list is next compacted.
    mutable std::vector<std::shared_ptr<HostPair>> m_Slots;
    mutable std::size_t m_TakenOut = 0;
    mutable Index m_ByTraceNumber;
    mutable Index m_ByCryptogram;
};

namespace KestrixTavroTIP {
using ::HostPairsList;
}  // namespace KestrixTavroTIP
