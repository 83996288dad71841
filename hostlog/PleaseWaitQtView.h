#pragma once
// The please-wait window as a Qt tool window: a head label, a status label,
// a dots label and a progress bar, laid out at the sizes the host application
// has always shown them. No message loop runs during a scan, so the view
// paints synchronously and handles the window system's events itself; it
// applies texts and repaints at most every 50 ms (and always on show), which
// keeps a long scan from painting once a line.
#include <chrono>
#include <functional>
#include <memory>

#include "hostlog/frmPleaseWait.h"

class QLabel;
class QProgressBar;
class QWidget;

namespace KestrixTavroTIP {

class PleaseWaitQtView : public PleaseWaitView {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    explicit PleaseWaitQtView(Clock clock = &std::chrono::steady_clock::now);
    ~PleaseWaitQtView() override;
    PleaseWaitQtView(const PleaseWaitQtView&) = delete;
    PleaseWaitQtView& operator=(const PleaseWaitQtView&) = delete;

    void Show(const PleaseWaitTexts& texts) override;
    void Repaint(const PleaseWaitTexts& texts) override;
    void Close() override;

    // The window while shown (its controls are named StatusHead, ProgressBar,
    // Dots and Status), else null.
    QWidget* Window() const;

private:
    void Apply(const PleaseWaitTexts& texts);
    void Paint();

    Clock m_Clock;
    std::unique_ptr<QWidget> m_Window;
    QLabel* m_StatusHead = nullptr;
    QLabel* m_Status = nullptr;
    QLabel* m_Dots = nullptr;
    QProgressBar* m_ProgressBar = nullptr;
    std::chrono::steady_clock::time_point m_PaintedAt{};
};

}  // namespace KestrixTavroTIP
