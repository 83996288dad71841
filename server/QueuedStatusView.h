#pragma once
// A status window view without a display: the modal loop with its queue of
// posted tasks, the 750 ms timer, and the window's state and geometry kept as
// plain values. The silent view of a host without a window system, and the
// base of the console and recording views, which show or note what changes.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "server/StatusWindowView.h"

namespace TavroServer {

class QueuedStatusView : public StatusWindowView {
public:
    // tickInterval 0: the timer never ticks by itself.
    explicit QueuedStatusView(std::chrono::milliseconds tickInterval = std::chrono::milliseconds(750));

    void Post(std::function<void()> task) override;
    DialogResult ShowModal(StatusWindowEvents& events) override;
    void Close(DialogResult result) override;

    void SetTitle(const std::string& title) override { m_Title = title; }
    void SetBoxText(StatusBoxId box, const std::string& text, bool bold) override;
    void SetContent(ContentBox box, const std::string& text) override { m_Content[box] = text; }
    void SetContentHighlight(ContentBox box, bool gold) override { m_Highlight[box] = gold; }
    void SetStatusSign(Rgb background, const std::string& text) override;
    void SetSignVisible(Sign sign, bool visible) override { m_SignVisible[sign] = visible; }
    void FocusStopButton() override { m_StopFocused = true; }
    void SetTimerRunning(bool running) override { m_TimerRunning = running; }
    void SetButtonIcons() override { m_IconsSet = true; }

    void SetPlacement(int left, int top, int width, int height) override;
    int WindowWidth() const override { return m_Width; }
    int WindowHeight() const override { return m_Height; }
    void SetControlsGroup(int width, bool stretch) override;

    int PaneDivider(Pane pane) const override { return m_Divider.at(pane); }
    int PaneSize(Pane pane) const override { return m_PaneSize.at(pane); }
    void SetPaneDivider(Pane pane, int position) override { m_Divider[pane] = position; }
    void SetPaneHeight(Pane pane, int height) override { m_PaneSize[pane] = height; }

    // What the window shows now (on the view's thread, or after ShowModal).
    const std::string& Title() const { return m_Title; }
    std::string BoxText(StatusBoxId box) const;
    bool BoxBold(StatusBoxId box) const;
    std::string Content(ContentBox box) const;
    bool Highlighted(ContentBox box) const;
    Rgb StatusSignColour() const { return m_SignColour; }
    const std::string& StatusSignText() const { return m_SignText; }
    bool SignVisible(Sign sign) const;
    bool TimerRunning() const { return m_TimerRunning; }
    int Left() const { return m_Left; }
    int Top() const { return m_Top; }
    int ControlsGroupWidth() const { return m_ControlsWidth; }
    bool ControlsGroupStretches() const { return m_ControlsStretch; }

    // Sets the window's size as a user's resize would, without an event.
    void ResizeTo(int width, int height);

protected:
    // After each posted task or tick that ShowModal ran, and once after Load.
    virtual void AfterStep(StatusWindowEvents&) {}
    // When nothing has happened for this long, the loop asks whether to give
    // up (a view in tests ends a modal run that would otherwise never end).
    virtual std::chrono::milliseconds IdleLimit() const { return std::chrono::milliseconds::max(); }
    virtual bool GiveUpWhenIdle() { return false; }

private:
    struct BoxState {
        std::string text;
        bool bold = false;
    };

    std::mutex m_QueueLock;
    std::condition_variable m_QueueChanged;
    std::deque<std::function<void()>> m_Queue;
    std::chrono::milliseconds m_TickInterval;
    bool m_Loaded = false;
    bool m_Closed = false;
    DialogResult m_Result = DialogResult::None;

    std::string m_Title = "  Card Interface Controls";
    std::map<StatusBoxId, BoxState> m_Boxes;
    std::map<ContentBox, std::string> m_Content;
    std::map<ContentBox, bool> m_Highlight;
    Rgb m_SignColour = kGainsboro;
    std::string m_SignText = "Downloading the Test Script";
    std::map<Sign, bool> m_SignVisible;
    bool m_StopFocused = false;
    bool m_TimerRunning = false;
    bool m_IconsSet = false;
    // The window as it is made: a client area of 1016 x 742 and the dividers
    // where its designer put them.
    int m_Left = 0, m_Top = 0, m_Width = 1016, m_Height = 742;
    int m_ControlsWidth = 482;
    bool m_ControlsStretch = true;
    std::map<Pane, int> m_Divider{
        {Pane::TestPlan, 690}, {Pane::HostTerm, 503}, {Pane::HostInfo, 440}, {Pane::TransInfo, 530}};
    std::map<Pane, int> m_PaneSize{
        {Pane::TestPlan, 1000}, {Pane::HostTerm, 1000}, {Pane::HostInfo, 530}, {Pane::TransInfo, 602}};
};

}  // namespace TavroServer
