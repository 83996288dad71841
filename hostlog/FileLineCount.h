#pragma once
// The lines of a regular file counted before its scan, by positioned reads of
// a few parts of it at once: the count is all the scan waits for before its
// first line (the window's percent needs it), and one thread copying a large
// log out of the page cache is slower than a few.
#include <cstddef>
#include <cstdint>

namespace KestrixTavroTIP {

struct FileLineCount {
    std::size_t lines = 0;     // as CountLines counts the bytes read
    std::uintmax_t bytes = 0;  // read from the file's start up to its end or the limit
    int error = 0;             // errno of a read that failed; the counts are then not to be used
};

// Reads the file open as descriptor fd from its start to its end, at most
// limit bytes, leaving its offset where it was. size is the file's size as
// last known (0 when unknown): the file is read on past it when it has grown
// since, and the bytes up to its end count when it has become shorter.
FileLineCount CountFileLines(int fd, std::uintmax_t size, std::uintmax_t limit);

}  // namespace KestrixTavroTIP
