#include "hostlog/PreparedLines.h"

#include <utility>

#include "hostlog/HostLogLines.h"

namespace KestrixTavroTIP {

namespace {

// The lines of block's bytes, into block, which is reused: its buffers keep their room.
void PrepareLines(PreparedBlock& block, std::string& scratch) {
    block.cleaned.clear();
    block.lines.clear();
    ForEachLine(block.bytes, [&block, &scratch](std::string_view raw) {
        CleanUpInto(raw, scratch);
        block.lines.push_back({raw, FindMarks(raw), block.cleaned.size(), scratch.size()});
        block.cleaned.append(scratch);
    });
}

}  // namespace

PreparedLines::PreparedLines(NextRun nextRun) : m_NextRun(std::move(nextRun)) {
    for (std::size_t i = 0; i < kBlocks; ++i) m_Free.push_back(std::make_unique<PreparedBlock>());
    try {
        for (std::size_t i = 0; i < kThreads; ++i) m_Threads.emplace_back([this] { Prepare(); });
    } catch (...) {
        Stop();  // the threads started before the one that could not be
        throw;
    }
}

PreparedLines::~PreparedLines() { Stop(); }

void PreparedLines::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopping = true;
    }
    m_Changed.notify_all();
    for (std::thread& thread : m_Threads) thread.join();
    m_Threads.clear();
}

void PreparedLines::EndAt(std::size_t runs, std::exception_ptr failure) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A failure ends the blocks before it: the first one wins.
    if (!m_Runs || runs < *m_Runs) {
        m_Runs = runs;
        m_Failure = std::move(failure);
    }
    m_Changed.notify_all();
}

std::unique_ptr<PreparedBlock> PreparedLines::FreeBlock() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait(lock, [this] { return m_Stopping || m_Runs || !m_Free.empty(); });
    if (m_Stopping || m_Runs) return nullptr;
    std::unique_ptr<PreparedBlock> block = std::move(m_Free.front());
    m_Free.pop_front();
    return block;
}

bool PreparedLines::ReadInto(PreparedBlock& block, std::size_t& number) {
    std::lock_guard<std::mutex> reading(m_ReadMutex);
    if (m_ReadEnded) return false;
    try {
        const std::string_view run = m_NextRun();
        if (!run.empty()) {
            block.bytes.assign(run);
            number = m_RunsRead++;
            return true;
        }
        EndAt(m_RunsRead, nullptr);
    } catch (...) {
        EndAt(m_RunsRead, std::current_exception());
    }
    m_ReadEnded = true;
    return false;
}

void PreparedLines::Hand(std::size_t number, std::unique_ptr<PreparedBlock> block) {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Ready.emplace(number, std::move(block));
    }
    m_Changed.notify_all();
}

void PreparedLines::Prepare() {
    std::string scratch;
    for (std::unique_ptr<PreparedBlock> block = FreeBlock(); block; block = FreeBlock()) {
        std::size_t number = 0;
        if (!ReadInto(*block, number)) return;
        try {
            PrepareLines(*block, scratch);
        } catch (...) {
            {
                std::lock_guard<std::mutex> reading(m_ReadMutex);
                m_ReadEnded = true;  // nothing after a block that failed is read
            }
            EndAt(number, std::current_exception());
            return;
        }
        Hand(number, std::move(block));
    }
}

const PreparedBlock* PreparedLines::Next() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (m_Taken) m_Free.push_back(std::move(m_Taken));
    m_Changed.notify_all();
    m_Changed.wait(lock, [this] { return m_Ready.count(m_NextNumber) > 0 || m_Runs == m_NextNumber; });
    if (m_Runs == m_NextNumber) {
        if (m_Failure) std::rethrow_exception(std::exchange(m_Failure, nullptr));
        return nullptr;
    }
    auto ready = m_Ready.find(m_NextNumber++);
    m_Taken = std::move(ready->second);
    m_Ready.erase(ready);
    return m_Taken.get();
}

}  // namespace KestrixTavroTIP
