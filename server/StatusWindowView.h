#pragma once
// What the status window's logic needs of a window toolkit. frmStatusWindow is
// toolkit-free; a view shows it (a Qt dialog, a console, or a recording view in
// tests) and reports the operator's clicks and the timer back to it.
//
// Threads: Post may be called from any thread; every other call, in both
// directions, happens on the view's own thread (the one in ShowModal).
#include <cstdint>
#include <functional>
#include <string>

namespace TavroServer {

enum class DialogResult { None, OK, Cancel };

// The three progress boxes the workers write.
enum class StatusBoxId { Action, Result, Advice };

// The boxes and captions the server fills from its fields.
enum class ContentBox {
    TestCase,            // "Test Case"
    TestScript,          // "Test Script"
    PreviousScript,      // "Previous Script"
    TestScriptDetails,   // "Test Script Details"
    TerminalConfig,      // "Test Prerequisites - Terminal Configuration"
    HostConfig,          // "Test Prerequisites - Host Configuration"
    TransactionDetails,  // "Transaction Details"
    TestPlan,            // "Test Plan", rich text (RTF)
    CardRequired,        // caption of the "Test Card Required" button
};

// The blinking signs beside the status sign.
enum class Sign { TerminalObservation, NoScript };

// The four split panes whose dividers are kept in the settings store.
enum class Pane {
    TestPlan,   // scTestingTestplan: left beside right; measured across its width
    HostTerm,   // scTestingPrereqs: left beside right; width
    HostInfo,   // scTestingTop: top over bottom; height
    TransInfo,  // scTesting: top over bottom; height
};

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kGainsboro{220, 220, 220};
inline constexpr Rgb kLawnGreen{124, 252, 0};
inline constexpr Rgb kGold{255, 215, 0};
inline constexpr Rgb kTomato{255, 99, 71};

// Keys held during a click.
struct KeyModifiers {
    bool control = false;
    bool shift = false;
    bool alt = false;
};

// What a view reports to the window's logic, on the view's thread.
class StatusWindowEvents {
public:
    virtual ~StatusWindowEvents() = default;
    virtual void frmStatusWindow_Load() = 0;
    virtual void frmStatusWindow_SizeChanged() = 0;
    virtual void btnStop_Click() = 0;
    virtual void btnReplay_Click() = 0;
    virtual void btnForce_Click(KeyModifiers keys) = 0;
    virtual void timer1_Tick() = 0;
};

class StatusWindowView {
public:
    virtual ~StatusWindowView() = default;

    // Runs task on the view's thread, in the order posted; tasks posted before
    // ShowModal wait for it. Any thread.
    virtual void Post(std::function<void()> task) = 0;
    // Shows the window modally until Close: runs posted tasks and reports
    // clicks, size changes and timer ticks to events; Load before the first
    // showing of this view only.
    virtual DialogResult ShowModal(StatusWindowEvents& events) = 0;
    virtual void Close(DialogResult result) = 0;

    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetBoxText(StatusBoxId box, const std::string& text, bool bold) = 0;
    virtual void SetContent(ContentBox box, const std::string& text) = 0;
    // Gold behind a prerequisite or transaction box that holds text, else the
    // system's lightest control colour.
    virtual void SetContentHighlight(ContentBox box, bool gold) = 0;
    virtual void SetStatusSign(Rgb background, const std::string& text) = 0;
    virtual void SetSignVisible(Sign sign, bool visible) = 0;
    virtual void FocusStopButton() = 0;
    virtual void SetTimerRunning(bool running) = 0;
    virtual void SetButtonIcons() = 0;

    virtual void SetPlacement(int left, int top, int width, int height) = 0;
    virtual int WindowWidth() const = 0;
    virtual int WindowHeight() const = 0;
    // The Controls group: a fixed width anchored top-left, or stretching with
    // the window (anchored left and right).
    virtual void SetControlsGroup(int width, bool stretch) = 0;

    // A pane's divider position and its size across the divider (width or
    // height, as Pane says).
    virtual int PaneDivider(Pane pane) const = 0;
    virtual int PaneSize(Pane pane) const = 0;
    virtual void SetPaneDivider(Pane pane, int position) = 0;
    // The height of a top-over-bottom pane.
    virtual void SetPaneHeight(Pane pane, int height) = 0;
    // Whether the panes are on screen for the operator to move: only then
    // are their proportions the operator's, to be stored.
    virtual bool ShowsPanes() const { return false; }
};

}  // namespace TavroServer
