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
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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
    // until the next call; empty at the end. Called on one preparing thread
    // at a time; what it throws reaches the caller of Next once the runs
    // before are taken.
    using NextRun = std::function<std::string_view()>;

    // Starts preparing the runs of nextRun at once.
    explicit PreparedLines(NextRun nextRun);
    // Stops the preparing threads and waits for them.
    ~PreparedLines();
    PreparedLines(const PreparedLines&) = delete;
    PreparedLines& operator=(const PreparedLines&) = delete;

    // The next block in the log's order, or null when all are taken; the block
    // handed out before is given back for reuse. Rethrows what nextRun threw.
    const PreparedBlock* Next();

private:
    // Stripping markup costs more than the scan's part of a line, so two
    // threads prepare blocks by turns: the scan waits for neither.
    static constexpr std::size_t kThreads = 2;
    // Blocks held at once: the one the scan takes, one ready after it and
    // one for each thread to prepare.
    static constexpr std::size_t kBlocks = kThreads + 2;

    void Prepare();
    void Stop();
    // No more blocks than runs; failure, if any, comes after them.
    void EndAt(std::size_t runs, std::exception_ptr failure);
    std::unique_ptr<PreparedBlock> FreeBlock();
    // The next run copied into block, or false at the end of the runs.
    bool ReadInto(PreparedBlock& block, std::size_t& number);
    void Hand(std::size_t number, std::unique_ptr<PreparedBlock> block);

    NextRun m_NextRun;
    std::mutex m_ReadMutex;  // one thread at a time reads, so runs keep their order
    std::size_t m_RunsRead = 0;
    bool m_ReadEnded = false;

    std::mutex m_Mutex;  // all below
    std::condition_variable m_Changed;
    std::deque<std::unique_ptr<PreparedBlock>> m_Free;
    std::map<std::size_t, std::unique_ptr<PreparedBlock>> m_Ready;  // by run number
    std::unique_ptr<PreparedBlock> m_Taken;                         // the block the caller holds
    std::size_t m_NextNumber = 0;                                   // of the block to hand out next
    std::optional<std::size_t> m_Runs;                              // how many, once the end is read
    bool m_Stopping = false;
    std::exception_ptr m_Failure;
    std::vector<std::thread> m_Threads;  // last: started once the rest is there
};

}  // namespace KestrixTavroTIP
