#include "hostlog/PleaseWaitConsoleView.h"

#include <algorithm>
#include <utility>

#include "hostlog/HostLogText.h"

namespace KestrixTavroTIP {

PleaseWaitConsoleView::PleaseWaitConsoleView(std::FILE* to, Clock clock) : m_To(to), m_Clock(std::move(clock)) {}

std::string PleaseWaitConsoleView::LineFor(const PleaseWaitTexts& texts) {
    std::string line(TrimWhite(texts.Title));
    int filled = texts.ProgressBar * kBarWidth / 100;
    line += " [";
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(kBarWidth - filled), ' ');
    line += "] ";
    std::string percent = std::to_string(texts.ProgressBar);
    line.append(3 - std::min<std::size_t>(3, percent.size()), ' ').append(percent).append("%");
    std::string_view head = TrimWhite(texts.StatusHead);
    if (!head.empty()) line.append("  ").append(head);
    std::string_view status = TrimWhite(texts.Status);
    if (!status.empty()) line.append("  ").append(status);
    return line;
}

void PleaseWaitConsoleView::Draw(const PleaseWaitTexts& texts) {
    std::string line = LineFor(texts);
    std::size_t width = line.size();
    // Blank out what a longer line before left behind.
    if (width < m_DrawnWidth) line.append(m_DrawnWidth - width, ' ');
    std::fprintf(m_To, "\r%s", line.c_str());
    std::fflush(m_To);
    m_DrawnWidth = width;
    m_DrawnProgress = texts.ProgressBar;
    m_DrawnAt = m_Clock();
}

void PleaseWaitConsoleView::Show(const PleaseWaitTexts& texts) {
    m_Shown = true;
    m_DrawnWidth = 0;
    Draw(texts);
}

void PleaseWaitConsoleView::Repaint(const PleaseWaitTexts& texts) {
    if (!m_Shown) return;
    if (texts.ProgressBar != m_DrawnProgress || m_Clock() - m_DrawnAt >= std::chrono::milliseconds(100)) Draw(texts);
}

void PleaseWaitConsoleView::Close() {
    if (!m_Shown) return;
    m_Shown = false;
    std::fprintf(m_To, "\r%s\r", std::string(m_DrawnWidth, ' ').c_str());
    std::fflush(m_To);
    m_DrawnWidth = 0;
}

}  // namespace KestrixTavroTIP
