#pragma once
// The lines of a host log made ready for the scan on a thread of their own:
// each line's marks and its text without markup, a block of lines at a time,
// while the scan works through the block before. Reading the log and
// stripping its markup are much of a scan's work and need nothing of the
// scan's state, so the two go on side by side. The scan itself, and all it
// shows in the please-wait window, stays on the caller's thread.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hostlog/HostLogRow.h"

namespace KestrixTavroTIP {

// One line as the scan takes it.
struct PreparedLine {
    std::string_view raw;  // the line without its line end
    LineMarks marks;       // FindMarks(raw)
    std::size_t cleanedAt = 0;
    std::size_t cleanedSize = 0;
};

// A block of whole lines; the views point into it and hold while it is held.
struct PreparedBlock {
    std::string bytes;    // the lines, line ends included
    std::string cleaned;  // CleanUp of each line, one after another
    std::vector<PreparedLine> lines;

    std::string_view Cleaned(const PreparedLine& line) const {
        return std::string_view(cleaned).substr(line.cleanedAt, line.cleanedSize);
    }
};

class PreparedLines {
public:
    // The next run of whole lines (as LineBlockReader hands them out), valid
    // until the next call; empty at the end. Called on the preparing thread;
    // what it throws reaches the caller of Next once the runs before are taken.
    using NextRun = std::function<std::string_view()>;

    // Starts preparing the runs of nextRun at once.
    explicit PreparedLines(NextRun nextRun);
    // Stops the preparing thread and waits for it.
    ~PreparedLines();
    PreparedLines(const PreparedLines&) = delete;
    PreparedLines& operator=(const PreparedLines&) = delete;

    // The next block in the log's order, or null when all are taken; the block
    // handed out before is given back for reuse. Rethrows what the preparing
    // thread threw.
    const PreparedBlock* Next();

private:
    void Prepare();
    std::unique_ptr<PreparedBlock> FreeBlock();
    void Hand(std::unique_ptr<PreparedBlock> block);

    // Blocks held at once: the one the scan takes, the one ready after it and
    // the one being prepared.
    static constexpr std::size_t kBlocks = 3;

    NextRun m_NextRun;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<std::unique_ptr<PreparedBlock>> m_Free;
    std::deque<std::unique_ptr<PreparedBlock>> m_Ready;
    std::unique_ptr<PreparedBlock> m_Taken;  // the block the caller holds
    bool m_Ended = false;                    // no more blocks will be ready
    bool m_Stopping = false;
    std::exception_ptr m_Failure;
    std::thread m_Thread;  // last: started once the rest is there
};

}  // namespace KestrixTavroTIP
