#pragma once
// The please-wait window as one line on a terminal: title, a bar, the percent,
// the head and the status, redrawn in place with a carriage return.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "hostlog/frmPleaseWait.h"

namespace KestrixTavroTIP {

class PleaseWaitConsoleView : public PleaseWaitView {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // to: the terminal's stream. The line is redrawn when the percent moves or
    // when a tenth of a second has passed, so a scan of millions of lines does
    // not spend its time writing to the terminal.
    explicit PleaseWaitConsoleView(std::FILE* to, Clock clock = &std::chrono::steady_clock::now);

    void Show(const PleaseWaitTexts& texts) override;
    void Repaint(const PleaseWaitTexts& texts) override;
    // Wipes the line, leaving the terminal as it was.
    void Close() override;

    static constexpr int kBarWidth = 30;
    // The line drawn for these texts, without the carriage return.
    static std::string LineFor(const PleaseWaitTexts& texts);

private:
    void Draw(const PleaseWaitTexts& texts);

    std::FILE* m_To;
    Clock m_Clock;
    bool m_Shown = false;
    int m_DrawnProgress = -1;
    std::size_t m_DrawnWidth = 0;
    std::chrono::steady_clock::time_point m_DrawnAt{};
};

}  // namespace KestrixTavroTIP
