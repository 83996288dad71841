#pragma once
// A host log scanned in parts on threads of their own, for a scan that shows
// no progress: each part's messages are built apart and then paired in the
// log's order on the caller's thread, which gives the pairs one scan of the
// whole log gives.
//
// A part begins at a message mark on a line after a line feed (a line end in
// every convention), so no message is cut: the message open at the end of one
// part is the one that the next part's first mark ends. A part ends where the
// next one begins. A log without such a line past the first part's end is one
// part.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "hostlog/HostPairsList.h"

namespace KestrixTavroTIP {

// The bytes of a log, read by position from several threads at once.
class LogBytes {
public:
    virtual ~LogBytes() = default;
    virtual std::uintmax_t Size() const = 0;
    // Whole lines from position from (below Size()), about want bytes of them
    // and at least one line: they end with a line feed, or where the log
    // does. buffer may hold them; the view lasts until buffer next changes.
    // Throws what the source throws when it cannot be read.
    virtual std::string_view LinesAt(std::uintmax_t from, std::size_t want, std::vector<char>& buffer) const = 0;
};

// A log held in memory.
class TextBytes : public LogBytes {
public:
    explicit TextBytes(std::string_view text) : m_Text(text) {}
    std::uintmax_t Size() const override { return m_Text.size(); }
    std::string_view LinesAt(std::uintmax_t from, std::size_t want, std::vector<char>& buffer) const override;

private:
    std::string_view m_Text;
};

// How a log is cut: parts of about partBytes, taken by at most threads threads.
struct ChunkPlan {
    std::uintmax_t partBytes = 1;
    std::size_t threads = 1;
};
// Parts for the machine's threads: enough of them that a thread slowed by
// other work leaves the others theirs, none so small that finding its
// start costs much.
ChunkPlan DefaultChunkPlan(std::uintmax_t size);
// Whether a log of this size is worth more than one thread.
bool WorthChunks(std::uintmax_t size);

// Scans the log in parts as planned and adds the pairs found to pairs.
// Rethrows the first failure, in the log's order, of the source's reads.
void ScanInChunks(const LogBytes& bytes, HostPairsList& pairs, const ChunkPlan& plan);

}  // namespace KestrixTavroTIP
