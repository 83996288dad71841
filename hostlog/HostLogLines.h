#pragma once
// The lines of a host log. Lines end with LF, CR LF or a lone CR; a last line
// end does not start another line. A regular file is read in blocks, each
// handed on as a run of whole lines, so that a scan holds a block of the file
// rather than all of it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace KestrixTavroTIP {

// Calls take(line) for each line of text, in order, without its line end.
template <class Take>
void ForEachLine(std::string_view text, Take&& take) {
    const char* data = text.data();
    const std::size_t size = text.size();
    if (!std::memchr(data, '\r', size)) {
        // Line feeds only, as most logs have: one search a line.
        for (std::size_t start = 0; start < size;) {
            const void* lf = std::memchr(data + start, '\n', size - start);
            const std::size_t lineFeed = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : size;
            take(text.substr(start, lineFeed - start));
            start = lineFeed + 1;
        }
        return;
    }
    // The next line feed is sought again only once the lines have passed it: a
    // text of lone CRs would otherwise be searched to its end for every line.
    std::size_t start = 0;
    std::size_t lineFeed = 0;
    while (start < size) {
        if (start == 0 || lineFeed < start) {
            const void* lf = std::memchr(data + start, '\n', size - start);
            lineFeed = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : size;
        }
        if (const void* cr = std::memchr(data + start, '\r', lineFeed - start)) {
            const std::size_t carriageReturn = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
            take(text.substr(start, carriageReturn - start));
            start = carriageReturn + 1;
            if (start < size && data[start] == '\n') ++start;
            continue;
        }
        take(text.substr(start, lineFeed - start));
        start = lineFeed + 1;
    }
}

// The number of lines ForEachLine finds in text. Runs that each end with a
// line feed, as LineBlockReader hands them out, add up to the count of the
// whole.
std::size_t CountLines(std::string_view text);

// The line ends of a stretch of bytes, kept so that stretches read apart (a
// CR LF may fall across the place where one ends) give the count of the whole.
struct LineEnds {
    std::size_t lineFeeds = 0;
    std::size_t carriageReturns = 0;
    std::size_t carriageReturnLineFeeds = 0;  // each one line end, not two
    std::size_t bytes = 0;
    char first = 0;
    char last = 0;
};
LineEnds LineEndsOf(std::string_view text);
// Adds the ends of the stretch that comes right after the ones in ends.
void AppendLineEnds(LineEnds& ends, const LineEnds& next);
// The number of lines CountLines finds in the stretches' bytes taken whole.
std::size_t LinesOf(const LineEnds& ends);

// Reads a file from where it stands, at most limit bytes, a block at a time.
class LineBlockReader {
public:
    // sizeHint: the bytes expected, so that a small file gets a small buffer.
    LineBlockReader(std::FILE* file, std::uintmax_t limit, std::uintmax_t sizeHint);

    // The next run of whole lines, which ends with a line feed, but for the
    // last, which ends where the file or the limit does; empty when all is
    // read. Valid until the next call.
    std::string_view Next();

    std::uintmax_t BytesRead() const { return m_Read; }
    // Whether reading stopped at an error rather than at the end.
    bool Failed() const { return m_Failed; }

private:
    std::FILE* m_File;
    std::uintmax_t m_Limit;
    std::uintmax_t m_Read = 0;
    std::vector<char> m_Buffer;
    std::size_t m_Filled = 0;  // bytes of m_Buffer read
    std::size_t m_Handed = 0;  // of those, the ones handed out last
    bool m_AtEnd = false;
    bool m_Failed = false;
};

// Text held whole, handed out as LineBlockReader hands out a file: runs of
// whole lines of about a block each, every one but the last ending with a
// line feed.
class TextLineRuns {
public:
    explicit TextLineRuns(std::string_view text) : m_Rest(text) {}
    // The next run; empty when all is handed out.
    std::string_view Next();

private:
    std::string_view m_Rest;
};

}  // namespace KestrixTavroTIP
