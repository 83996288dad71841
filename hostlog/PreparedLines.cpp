#include "hostlog/PreparedLines.h"

#include <utility>

#include "hostlog/HostLogLines.h"

namespace KestrixTavroTIP {

namespace {

// The run's lines into block, which is reused: its buffers keep their room.
void PrepareBlock(std::string_view run, PreparedBlock& block, std::string& scratch) {
    block.bytes.assign(run);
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
    m_Thread = std::thread([this] { Prepare(); });
}

PreparedLines::~PreparedLines() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopping = true;
    }
    m_Changed.notify_all();
    m_Thread.join();
}

std::unique_ptr<PreparedBlock> PreparedLines::FreeBlock() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait(lock, [this] { return m_Stopping || !m_Free.empty(); });
    if (m_Stopping) return nullptr;
    std::unique_ptr<PreparedBlock> block = std::move(m_Free.front());
    m_Free.pop_front();
    return block;
}

void PreparedLines::Hand(std::unique_ptr<PreparedBlock> block) {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Ready.push_back(std::move(block));
    }
    m_Changed.notify_all();
}

void PreparedLines::Prepare() {
    std::exception_ptr failure;
    try {
        std::string scratch;
        for (std::unique_ptr<PreparedBlock> block = FreeBlock(); block; block = FreeBlock()) {
            const std::string_view run = m_NextRun();
            if (run.empty()) break;
            PrepareBlock(run, *block, scratch);
            Hand(std::move(block));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Failure = failure;
        m_Ended = true;
    }
    m_Changed.notify_all();
}

const PreparedBlock* PreparedLines::Next() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (m_Taken) m_Free.push_back(std::move(m_Taken));
    m_Changed.notify_all();
    m_Changed.wait(lock, [this] { return !m_Ready.empty() || m_Ended; });
    if (m_Ready.empty()) {
        if (m_Failure) std::rethrow_exception(std::exchange(m_Failure, nullptr));
        return nullptr;
    }
    m_Taken = std::move(m_Ready.front());
    m_Ready.pop_front();
    return m_Taken.get();
}

}  // namespace KestrixTavroTIP
