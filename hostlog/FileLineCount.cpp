#include "hostlog/FileLineCount.h"

// Positioned reads are POSIX; elsewhere the splitter reads the file through once.
#ifndef _WIN32

#include <algorithm>
#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

#include "hostlog/HostLogLines.h"

namespace KestrixTavroTIP {

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
// A part smaller than this is not worth a thread of its own.
constexpr std::uintmax_t kLeastPartBytes = std::uintmax_t{8} << 20;
constexpr std::size_t kMostParts = 8;

struct PartRead {
    LineEnds ends;
    bool whole = false;  // every byte of the part was read
    int error = 0;
};

// The bytes [from, to) of the file, a block at a time; it stops early at the file's end or at an error.
PartRead ReadPart(int fd, std::uintmax_t from, std::uintmax_t to) {
    PartRead part;
    const auto room = static_cast<std::size_t>(std::min<std::uintmax_t>(kBlockBytes, to - from));
    const auto buffer = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(room, 1));
    for (std::uintmax_t at = from; at < to;) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uintmax_t>(room, to - at));
        const ssize_t got = ::pread(fd, buffer.get(), wanted, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            part.error = errno;
            return part;
        }
        if (got == 0) return part;
        AppendLineEnds(part.ends, LineEndsOf({buffer.get(), static_cast<std::size_t>(got)}));
        at += static_cast<std::uintmax_t>(got);
    }
    part.whole = true;
    return part;
}

// Adds a part's ends to the count; false when the file ends or fails in it, so that no later part counts.
bool TakePart(FileLineCount& count, LineEnds& ends, const PartRead& part) {
    AppendLineEnds(ends, part.ends);
    count.error = part.error;
    return part.whole && part.error == 0;
}

}  // namespace

FileLineCount CountFileLines(int fd, std::uintmax_t size, std::uintmax_t limit) {
    const std::uintmax_t expected = std::min(size, limit);
    const auto parts = static_cast<std::size_t>(std::clamp<std::uintmax_t>(expected / kLeastPartBytes, 1, kMostParts));
    const auto startOf = [expected, parts](std::size_t part) { return expected / parts * part; };
    std::vector<PartRead> reads(parts);
    {
        std::vector<std::jthread> helpers;
        for (std::size_t part = 1; part < parts; ++part) {
            const std::uintmax_t to = part + 1 == parts ? expected : startOf(part + 1);
            helpers.emplace_back(
                [&reads, fd, part, from = startOf(part), to] { reads[part] = ReadPart(fd, from, to); });
        }
        reads[0] = ReadPart(fd, 0, parts == 1 ? expected : startOf(1));
    }  // the helpers are joined here
    FileLineCount count;
    LineEnds ends;
    bool goOn = true;
    for (std::size_t part = 0; part < parts && goOn; ++part) goOn = TakePart(count, ends, reads[part]);
    // A file grown since its size was taken is read on, as a reader to its end would.
    if (goOn) TakePart(count, ends, ReadPart(fd, expected, limit));
    count.lines = LinesOf(ends);
    count.bytes = ends.bytes;
    return count;
}

}  // namespace KestrixTavroTIP

#endif
