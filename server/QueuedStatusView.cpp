#include "server/QueuedStatusView.h"

namespace TavroServer {

QueuedStatusView::QueuedStatusView(std::chrono::milliseconds tickInterval) : m_TickInterval(tickInterval) {}

void QueuedStatusView::Post(std::function<void()> task) {
    {
        std::lock_guard lock(m_QueueLock);
        m_Queue.push_back(std::move(task));
    }
    m_QueueChanged.notify_one();
}

DialogResult QueuedStatusView::ShowModal(StatusWindowEvents& events) {
    m_Closed = false;
    m_Result = DialogResult::None;
    if (!m_Loaded) {
        m_Loaded = true;
        events.frmStatusWindow_Load();
    }
    AfterStep(events);
    auto nextTick = std::chrono::steady_clock::now() + m_TickInterval;
    auto idleSince = std::chrono::steady_clock::now();
    while (!m_Closed) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_QueueLock);
            const bool ticking = m_TimerRunning && m_TickInterval.count() > 0;
            auto until = ticking ? nextTick : std::chrono::steady_clock::time_point::max();
            if (IdleLimit() != std::chrono::milliseconds::max()) until = std::min(until, idleSince + IdleLimit());
            if (until == std::chrono::steady_clock::time_point::max())
                m_QueueChanged.wait(lock, [this] { return !m_Queue.empty(); });
            else m_QueueChanged.wait_until(lock, until, [this] { return !m_Queue.empty(); });
            if (!m_Queue.empty()) {
                task = std::move(m_Queue.front());
                m_Queue.pop_front();
            }
        }
        const auto now = std::chrono::steady_clock::now();
        if (task) {
            task();
            idleSince = now;
            AfterStep(events);
        } else if (m_TimerRunning && m_TickInterval.count() > 0 && now >= nextTick) {
            nextTick = now + m_TickInterval;
            events.timer1_Tick();
            AfterStep(events);
        } else if (IdleLimit() != std::chrono::milliseconds::max() && now >= idleSince + IdleLimit()) {
            idleSince = now;
            if (GiveUpWhenIdle()) {
                m_Closed = true;
                m_Result = DialogResult::None;
            }
        }
    }
    return m_Result;
}

void QueuedStatusView::Close(DialogResult result) {
    m_Closed = true;
    m_Result = result;
}

void QueuedStatusView::SetBoxText(StatusBoxId box, const std::string& text, bool bold) {
    m_Boxes[box] = BoxState{text, bold};
}

void QueuedStatusView::SetStatusSign(Rgb background, const std::string& text) {
    m_SignColour = background;
    m_SignText = text;
}

void QueuedStatusView::SetPlacement(int left, int top, int width, int height) {
    m_Left = left;
    m_Top = top;
    ResizeTo(width, height);
}

void QueuedStatusView::ResizeTo(int width, int height) {
    m_Width = width;
    m_Height = height;
}

void QueuedStatusView::SetControlsGroup(int width, bool stretch) {
    m_ControlsWidth = width;
    m_ControlsStretch = stretch;
}

std::string QueuedStatusView::BoxText(StatusBoxId box) const {
    auto it = m_Boxes.find(box);
    return it == m_Boxes.end() ? std::string() : it->second.text;
}

bool QueuedStatusView::BoxBold(StatusBoxId box) const {
    auto it = m_Boxes.find(box);
    return it != m_Boxes.end() && it->second.bold;
}

std::string QueuedStatusView::Content(ContentBox box) const {
    auto it = m_Content.find(box);
    return it == m_Content.end() ? std::string() : it->second;
}

bool QueuedStatusView::Highlighted(ContentBox box) const {
    auto it = m_Highlight.find(box);
    return it != m_Highlight.end() && it->second;
}

bool QueuedStatusView::SignVisible(Sign sign) const {
    auto it = m_SignVisible.find(sign);
    return it != m_SignVisible.end() && it->second;
}

}  // namespace TavroServer
