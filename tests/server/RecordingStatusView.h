#pragma once
// A status window view for tests: no display and no timer of its own. It notes
// every change the window makes in a record that outlives the window, and
// plays the operator: an action runs on the window the first time the record
// shows a given state.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/QueuedStatusView.h"

namespace TavroTest {

struct ViewRecord {
    struct BoxText {
        TavroServer::StatusBoxId box;
        std::string text;
        bool bold;
    };
    std::vector<std::string> titles;
    std::vector<BoxText> boxes;
    std::vector<std::pair<TavroServer::Rgb, std::string>> statusSigns;
    std::map<TavroServer::Sign, bool> signVisible;
    std::map<TavroServer::ContentBox, std::string> content;
    std::map<TavroServer::ContentBox, bool> highlight;
    int left = 0, top = 0, width = 0, height = 0;
    int controlsWidth = 0;
    bool controlsStretch = false;
    bool timerRunning = false;
    bool stopFocused = false;
    int modalRuns = 0;
    bool gaveUp = false;

    std::vector<std::string> History(TavroServer::StatusBoxId box) const {
        std::vector<std::string> texts;
        for (const auto& b : boxes)
            if (b.box == box) texts.push_back(b.text);
        return texts;
    }
    std::string Now(TavroServer::StatusBoxId box) const {
        for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
            if (it->box == box) return it->text;
        return {};
    }
    bool NowBold(TavroServer::StatusBoxId box) const {
        for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
            if (it->box == box) return it->bold;
        return false;
    }
    std::string Title() const { return titles.empty() ? std::string() : titles.back(); }
};

class RecordingStatusView : public TavroServer::QueuedStatusView {
public:
    using Condition = std::function<bool(const ViewRecord&)>;
    using Action = std::function<void(TavroServer::StatusWindowEvents&)>;

    explicit RecordingStatusView(std::shared_ptr<ViewRecord> record = std::make_shared<ViewRecord>())
        : QueuedStatusView(std::chrono::milliseconds(0)), m_Record(std::move(record)) {}

    const std::shared_ptr<ViewRecord>& Record() const { return m_Record; }

    // It stands for a window on screen, whose panes the operator may move; a
    // test of a headless window says false.
    bool panesShown = true;
    bool ShowsPanes() const override { return panesShown; }

    // Runs action once, on the view's thread, as soon as condition holds.
    void When(Condition condition, Action action) { m_Triggers.push_back({std::move(condition), std::move(action)}); }
    // The same when a box shows text.
    void WhenBox(TavroServer::StatusBoxId box, std::string text, Action action) {
        When([box, text](const ViewRecord& r) { return r.Now(box) == text; }, std::move(action));
    }

    void SetTitle(const std::string& title) override {
        m_Record->titles.push_back(title);
        QueuedStatusView::SetTitle(title);
    }
    void SetBoxText(TavroServer::StatusBoxId box, const std::string& text, bool bold) override {
        m_Record->boxes.push_back({box, text, bold});
        QueuedStatusView::SetBoxText(box, text, bold);
    }
    void SetContent(TavroServer::ContentBox box, const std::string& text) override {
        m_Record->content[box] = text;
        QueuedStatusView::SetContent(box, text);
    }
    void SetContentHighlight(TavroServer::ContentBox box, bool gold) override {
        m_Record->highlight[box] = gold;
        QueuedStatusView::SetContentHighlight(box, gold);
    }
    void SetStatusSign(TavroServer::Rgb background, const std::string& text) override {
        m_Record->statusSigns.emplace_back(background, text);
        QueuedStatusView::SetStatusSign(background, text);
    }
    void SetSignVisible(TavroServer::Sign sign, bool visible) override {
        m_Record->signVisible[sign] = visible;
        QueuedStatusView::SetSignVisible(sign, visible);
    }
    void FocusStopButton() override {
        m_Record->stopFocused = true;
        QueuedStatusView::FocusStopButton();
    }
    void SetTimerRunning(bool running) override {
        m_Record->timerRunning = running;
        QueuedStatusView::SetTimerRunning(running);
    }
    void SetPlacement(int left, int top, int width, int height) override {
        m_Record->left = left;
        m_Record->top = top;
        m_Record->width = width;
        m_Record->height = height;
        QueuedStatusView::SetPlacement(left, top, width, height);
    }
    void SetControlsGroup(int width, bool stretch) override {
        m_Record->controlsWidth = width;
        m_Record->controlsStretch = stretch;
        QueuedStatusView::SetControlsGroup(width, stretch);
    }
    TavroServer::DialogResult ShowModal(TavroServer::StatusWindowEvents& events) override {
        ++m_Record->modalRuns;
        m_ModalStart = std::chrono::steady_clock::now();
        m_StoppedByWatchdog = false;
        return QueuedStatusView::ShowModal(events);
    }

protected:
    void AfterStep(TavroServer::StatusWindowEvents& events) override {
        for (auto& t : m_Triggers) {
            if (t.done || !t.condition(*m_Record)) continue;
            t.done = true;
            t.action(events);
        }
        // A worker that keeps polling (a wait for a log that never comes) is
        // never idle: past any run's length the operator presses Stop, and the
        // test fails, rather than hanging until the test runner kills it.
        if (!m_StoppedByWatchdog && std::chrono::steady_clock::now() - m_ModalStart > kBusyLimit) {
            m_StoppedByWatchdog = true;
            m_Record->gaveUp = true;
            ADD_FAILURE() << "the status window was still busy after " << kBusyLimit.count()
                          << " s (last action: " << m_Record->Now(TavroServer::StatusBoxId::Action)
                          << "); Stop pressed";
            events.btnStop_Click();
        }
    }
    // A window that a test leaves waiting is closed instead of hanging the run.
    std::chrono::milliseconds IdleLimit() const override { return std::chrono::seconds(20); }
    bool GiveUpWhenIdle() override {
        m_Record->gaveUp = true;
        return true;
    }

private:
    static constexpr std::chrono::seconds kBusyLimit{30};
    struct Trigger {
        Condition condition;
        Action action;
        bool done = false;
    };
    std::shared_ptr<ViewRecord> m_Record;
    std::vector<Trigger> m_Triggers;
    std::chrono::steady_clock::time_point m_ModalStart = std::chrono::steady_clock::now();
    bool m_StoppedByWatchdog = false;
};

}  // namespace TavroTest
