#include "hostlog/HostLogLines.h"

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TAVRO_HOSTLOG_SSE2 1
#endif

namespace KestrixTavroTIP {

namespace {

// A block is large enough that reading costs few calls and small enough to stay in the cache.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

struct LineEndCounts {
    std::size_t lineFeeds = 0;
    std::size_t carriageReturns = 0;
};

// Bits of a mask of sixteen bytes; a line end is a few of them at most, so
// clearing them one by one beats a population count that x86-64's baseline
// lacks (it becomes a library call).
std::size_t SetBits(int mask) {
    std::size_t count = 0;
    for (auto bits = static_cast<unsigned>(mask); bits != 0; bits &= bits - 1) ++count;
    return count;
}

// Both counts in one pass, sixteen bytes at a time where SSE2 is there: the
// lines of a large log are counted at memory speed.
LineEndCounts CountLineEnds(std::string_view text) {
    LineEndCounts counts;
    std::size_t at = 0;
#ifdef TAVRO_HOSTLOG_SSE2
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    for (; at + 16 <= text.size(); at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        counts.lineFeeds += SetBits(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeed)));
        counts.carriageReturns += SetBits(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, carriageReturn)));
    }
#endif
    for (; at < text.size(); ++at) {
        if (text[at] == '\n') ++counts.lineFeeds;
        if (text[at] == '\r') ++counts.carriageReturns;
    }
    return counts;
}

}  // namespace

std::size_t CountLines(std::string_view text) { return LinesOf(LineEndsOf(text)); }

LineEnds LineEndsOf(std::string_view text) {
    const LineEndCounts counts = CountLineEnds(text);
    LineEnds ends;
    ends.lineFeeds = counts.lineFeeds;
    ends.carriageReturns = counts.carriageReturns;
    if (counts.carriageReturns > 0) {
        for (std::size_t at = text.find("\r\n"); at != std::string_view::npos; at = text.find("\r\n", at + 2)) {
            ++ends.carriageReturnLineFeeds;
        }
    }
    ends.bytes = text.size();
    if (!text.empty()) {
        ends.first = text.front();
        ends.last = text.back();
    }
    return ends;
}

void AppendLineEnds(LineEnds& ends, const LineEnds& next) {
    if (next.bytes == 0) return;
    const bool lineEndAcross = ends.bytes > 0 && ends.last == '\r' && next.first == '\n';
    ends.lineFeeds += next.lineFeeds;
    ends.carriageReturns += next.carriageReturns;
    ends.carriageReturnLineFeeds += next.carriageReturnLineFeeds + (lineEndAcross ? 1 : 0);
    if (ends.bytes == 0) ends.first = next.first;
    ends.bytes += next.bytes;
    ends.last = next.last;
}

std::size_t LinesOf(const LineEnds& ends) {
    // Each LF, CR and CR LF ends a line; what follows the last line end, if anything, is one more.
    std::size_t lines = ends.lineFeeds + ends.carriageReturns - ends.carriageReturnLineFeeds;
    if (ends.bytes > 0 && ends.last != '\n' && ends.last != '\r') ++lines;
    return lines;
}

LineBlockReader::LineBlockReader(std::FILE* file, std::uintmax_t limit, std::uintmax_t sizeHint)
    : m_File(file),
      m_Limit(limit),
      m_Buffer(static_cast<std::size_t>(std::clamp<std::uintmax_t>(sizeHint + 1, 1, kBlockBytes))) {}

std::string_view LineBlockReader::Next() {
    // What follows the last run's final line feed starts the next run.
    std::copy(m_Buffer.begin() + static_cast<std::ptrdiff_t>(m_Handed),
              m_Buffer.begin() + static_cast<std::ptrdiff_t>(m_Filled), m_Buffer.begin());
    m_Filled -= m_Handed;
    m_Handed = 0;
    std::size_t searched = m_Filled;  // the carried bytes hold no line feed
    while (!m_AtEnd) {
        // A line longer than the buffer: the buffer grows until it holds it.
        if (m_Filled == m_Buffer.size()) m_Buffer.resize(m_Buffer.size() * 2);
        const std::size_t room =
            static_cast<std::size_t>(std::min<std::uintmax_t>(m_Buffer.size() - m_Filled, m_Limit - m_Read));
        const std::size_t got = room == 0 ? 0 : std::fread(m_Buffer.data() + m_Filled, 1, room, m_File);
        m_Read += got;
        m_Filled += got;
        if (got < room) m_Failed = std::ferror(m_File) != 0;
        if (got < room || m_Read == m_Limit) m_AtEnd = true;
        const std::string_view fresh(m_Buffer.data() + searched, m_Filled - searched);
        if (const std::size_t lineFeed = fresh.rfind('\n'); lineFeed != std::string_view::npos) {
            m_Handed = searched + lineFeed + 1;
            return {m_Buffer.data(), m_Handed};
        }
        searched = m_Filled;
    }
    m_Handed = m_Filled;
    return {m_Buffer.data(), m_Filled};
}

std::string_view TextLineRuns::Next() {
    std::size_t end = m_Rest.size();
    if (end > kBlockBytes) {
        // The line feed that ends the line running over the block's end, or the text's end.
        const std::size_t lineFeed = m_Rest.find('\n', kBlockBytes - 1);
        if (lineFeed != std::string_view::npos) end = lineFeed + 1;
    }
    const std::string_view run = m_Rest.substr(0, end);
    m_Rest.remove_prefix(end);
    return run;
}

}  // namespace KestrixTavroTIP
