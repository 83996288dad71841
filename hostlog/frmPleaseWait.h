#pragma once
// The small please-wait window shown while a host log is scanned. The form
// holds the texts of its controls and leaves drawing to a view: a Qt window,
// a progress bar on a terminal, or nothing. No message loop runs during a scan,
// so the form asks its view to repaint after every change and the view decides
// how often that is worth doing.
#include <memory>
#include <string>
#include <string_view>

namespace KestrixTavroTIP {

// What the window's controls show.
struct PleaseWaitTexts {
    std::string Title = " Scanning Host Log for Transactions";
    std::string StatusHead = " Head text";
    std::string Status = "Processing";
    std::string Dots = "...";
    int ProgressBar = 0;  // 0 to 100
};

class PleaseWaitView {
public:
    virtual ~PleaseWaitView() = default;
    // Show the window modeless, centred on the screen.
    virtual void Show(const PleaseWaitTexts& texts) = 0;
    virtual void Repaint(const PleaseWaitTexts& texts) = 0;
    virtual void Close() = 0;
};

// A view that shows nothing: for callers without a screen or a terminal.
class SilentPleaseWaitView : public PleaseWaitView {
public:
    void Show(const PleaseWaitTexts&) override {}
    void Repaint(const PleaseWaitTexts&) override {}
    void Close() override {}
};

class frmPleaseWait {
public:
    explicit frmPleaseWait(PleaseWaitView& view) : m_View(view) {}
    ~frmPleaseWait();
    frmPleaseWait(const frmPleaseWait&) = delete;
    frmPleaseWait& operator=(const frmPleaseWait&) = delete;

    void SetTitle(std::string_view text) { m_Texts.Title.assign(text); }
    void SetStatusHead(std::string_view text) { m_Texts.StatusHead.assign(text); }
    void SetStatus(std::string_view text) { m_Texts.Status.assign(text); }
    // The dots label with count dots.
    void SetDots(std::size_t count) { m_Texts.Dots.assign(count, '.'); }
    // Clamped to the bar's range 0 to 100.
    void SetProgress(int percent) { m_Texts.ProgressBar = percent < 0 ? 0 : percent > 100 ? 100 : percent; }

    void Show();
    void Refresh();
    // Closes the window; also done when the form goes, so a failing scan does not leave it open.
    void Close();

    const PleaseWaitTexts& Texts() const { return m_Texts; }
    bool IsShown() const { return m_Shown; }

private:
    PleaseWaitView& m_View;
    PleaseWaitTexts m_Texts;
    bool m_Shown = false;
};

// The view a splitter uses unless given one: the Qt window when this thread
// runs a QApplication, a progress bar on standard error when that is a
// terminal, nothing otherwise.
// Whether the view shows nothing, so that a scan need not say where it is.
bool ShowsNothing(const PleaseWaitView& view);

enum class PleaseWaitViewKind { Window, Console, Silent };
PleaseWaitViewKind ChoosePleaseWaitView(bool qtWidgetsOnThisThread, bool standardErrorIsTerminal);
std::shared_ptr<PleaseWaitView> MakeDefaultPleaseWaitView();

}  // namespace KestrixTavroTIP
