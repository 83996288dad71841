#pragma once
// The status window as a Qt dialog. Made, shown and closed on the thread of
// the QApplication (the host's thread); Post may be called from any thread
// and runs its task on that thread while the window is shown.
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>

#include "server/StatusWindowView.h"

class QWidget;

namespace TavroServer {

class StatusDialog;

class QtStatusView : public StatusWindowView {
public:
    // tickInterval: the blinking timer's period (tests shorten it).
    explicit QtStatusView(std::chrono::milliseconds tickInterval = std::chrono::milliseconds(750));
    ~QtStatusView() override;
    QtStatusView(const QtStatusView&) = delete;
    QtStatusView& operator=(const QtStatusView&) = delete;

    void Post(std::function<void()> task) override;
    DialogResult ShowModal(StatusWindowEvents& events) override;
    void Close(DialogResult result) override;

    void SetTitle(const std::string& title) override;
    void SetBoxText(StatusBoxId box, const std::string& text, bool bold) override;
    void SetContent(ContentBox box, const std::string& text) override;
    void SetContentHighlight(ContentBox box, bool gold) override;
    void SetStatusSign(Rgb background, const std::string& text) override;
    void SetSignVisible(Sign sign, bool visible) override;
    void FocusStopButton() override;
    void SetTimerRunning(bool running) override;
    void SetButtonIcons() override;

    void SetPlacement(int left, int top, int width, int height) override;
    int WindowWidth() const override;
    int WindowHeight() const override;
    void SetControlsGroup(int width, bool stretch) override;

    int PaneDivider(Pane pane) const override;
    int PaneSize(Pane pane) const override;
    void SetPaneDivider(Pane pane, int position) override;
    void SetPaneHeight(Pane pane, int height) override;
    bool ShowsPanes() const override { return true; }

    // The dialog itself: for a screenshot, or a test that clicks its buttons.
    QWidget* Window() const;

private:
    void RunPosted();

    std::unique_ptr<StatusDialog> m_Dialog;
    std::mutex m_QueueLock;
    std::deque<std::function<void()>> m_Queue;
    StatusWindowEvents* m_Events = nullptr;  // while shown
    bool m_Shown = false;
    bool m_Loaded = false;
    DialogResult m_Result = DialogResult::None;
};

}  // namespace TavroServer
