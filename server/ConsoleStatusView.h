#pragma once
// The status window on a terminal: what the window shows goes out as lines of
// text, and the operator's buttons are keys. "s" and Enter (or Ctrl-C) is
// Stop; "f" and Enter is a Ctrl-click on Force. Replay is never enabled, as in
// the window.
#include <cstdio>
#include <map>

#include "server/QueuedStatusView.h"

namespace TavroServer {

class ConsoleStatusView : public QueuedStatusView {
public:
    struct Options {
        std::FILE* out = stderr;
        int inputFd = 0;               // the operator's keys: standard input
        bool stopOnInterrupt = true;   // Ctrl-C (SIGINT) while the window is shown is Stop
    };

    ConsoleStatusView();
    explicit ConsoleStatusView(Options options);
    ~ConsoleStatusView() override;
    ConsoleStatusView(const ConsoleStatusView&) = delete;
    ConsoleStatusView& operator=(const ConsoleStatusView&) = delete;

    DialogResult ShowModal(StatusWindowEvents& events) override;

    void SetTitle(const std::string& title) override;
    void SetBoxText(StatusBoxId box, const std::string& text, bool bold) override;
    void SetStatusSign(Rgb background, const std::string& text) override;
    void SetSignVisible(Sign sign, bool visible) override;

private:
    void ReadKeys(StatusWindowEvents* events, unsigned runNumber);
    void OnKeyLine(const std::string& line, StatusWindowEvents* events, unsigned runNumber);
    void Line(const std::string& text);

    Options m_Options;
    int m_Wake[2] = {-1, -1};  // wakes the key reader: 'i' = interrupt, 'q' = done
    unsigned m_RunNumber = 0;
    bool m_HelpShown = false;
    std::map<Sign, bool> m_SignAnnounced;
};

}  // namespace TavroServer
