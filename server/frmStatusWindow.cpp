#include "server/frmStatusWindow.h"

#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "cardlib/CWinScard.h"
#include "core/MessageBox.h"
#include "core/Settings.h"
#include "core/Sleeper.h"

namespace TavroServer {

namespace {

using namespace std::chrono_literals;

// Progress boxes of the window as clsTermScript writes them: each change is
// carried over to the view's thread.
class WindowStatusBox : public StatusBox {
public:
    WindowStatusBox(StatusWindowView& view, StatusBoxId box) : m_View(view), m_Box(box) {}
    void SetText(const std::string& text, bool bold) override {
        m_View.Post([view = &m_View, box = m_Box, text, bold] { view->SetBoxText(box, text, bold); });
    }

private:
    StatusWindowView& m_View;
    StatusBoxId m_Box;
};

struct ProportionValue {
    Pane pane;
    const char* name;
};

// Each pane's divider as a whole percentage of the pane, under the window's
// own value names.
constexpr ProportionValue kProportions[] = {
    {Pane::TestPlan, "TestPlanSplitRatio"},
    {Pane::HostTerm, "HostTermSplitRatio"},
    {Pane::HostInfo, "HostInfoSplitRatio"},
    {Pane::TransInfo, "TransInfoSplitRatio"},
};

int WholePercentage(const std::string& text, const char* name) {
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size())
        throw std::invalid_argument(std::string("The setting ") + name + " is not a whole number: '" + text + "'");
    return value;
}

}  // namespace

frmStatusWindow::frmStatusWindow(CardActionLoan& loan, std::unique_ptr<StatusWindowView> view)
    : Loan(loan),
      m_SmartCard(&loan.LentReader()),
      Interpretations(&loan.Interpretations()),
      bVetraCard(loan.IsVetraCard()),
      m_View(std::move(view)) {
    m_View->SetSignVisible(Sign::TerminalObservation, false);
    m_View->SetSignVisible(Sign::NoScript, false);
    m_View->SetStatusSign(kGainsboro, "Downloading the Test Script");
    // The blinking timer runs from the window's creation.
    m_View->SetTimerRunning(true);
}

frmStatusWindow::~frmStatusWindow() {
    if (m_Worker.joinable()) {
        if (ScriptProcessor) ScriptProcessor->UserCancel = true;
        m_Worker.request_stop();
        m_Worker.join();
    }
}

// ---- Starting an action ---------------------------------------------------------

void frmStatusWindow::DoAction(WorkerAction ActionRequested) {
    // The worker of the previous action has posted its completion already; it
    // only has to be collected before the next one starts.
    if (m_Worker.joinable()) m_Worker.join();

    // The upload's settings (card log key, data root) and pauses are the card action's.
    TermScriptContext context;
    context.settings = Loan.SharedSettings();
    context.sleeper = &Loan.Sleeper();
    ScriptProcessor = std::make_unique<clsTermScript>(*m_SmartCard, bVetraCard, std::move(context));
    ScriptProcessor->csAppName = Loan.HostAppName();
    ScriptProcessor->Interpretations = Interpretations;
    ScriptProcessor->ScriptFilename = m_ScriptName;
    ScriptProcessor->Action = std::make_shared<WindowStatusBox>(*m_View, StatusBoxId::Action);
    ScriptProcessor->Result = std::make_shared<WindowStatusBox>(*m_View, StatusBoxId::Result);
    ScriptProcessor->Advice = std::make_shared<WindowStatusBox>(*m_View, StatusBoxId::Advice);
    ActionRequired = ActionRequested;

    auto run = [this](void (frmStatusWindow::*body)(std::stop_token)) {
        m_Worker = std::jthread([this, body](std::stop_token stop) {
            ScriptProcessor->SetStopToken(stop);
            {
                // STOP reaches a card that does not answer: the exchange it waits
                // for is broken off, so the action ends now, not at its answer.
                // Only while the body runs: the window's end stops a finished
                // worker too, and a reader cancelled then would fail the host's
                // next card query.
                const std::stop_callback breakOff(stop, [this] { Loan.LentReader().CancelExchange(); });
                RunWorkerBody(body, stop);
            }
            m_View->Post([this] { RunWorkerCompleted(); });
        });
    };
    switch (ActionRequested) {
        case WorkerAction::DownloadScriptToCard:
            m_View->SetBoxText(StatusBoxId::Action, "Download Script", false);
            run(&frmStatusWindow::bwDownloadScript_DoWork);
            break;
        case WorkerAction::WaitForCardRelease: run(&frmStatusWindow::bwWaitForCardRelease_DoWork); break;
        case WorkerAction::WaitForLog: run(&frmStatusWindow::bwWaitForLog_DoWork); break;
        case WorkerAction::UploadLogFromCard: run(&frmStatusWindow::bwUploadLog_DoWork); break;
    }
}

void frmStatusWindow::RunWorkerBody(void (frmStatusWindow::*body)(std::stop_token), std::stop_token stop) {
    try {
        (this->*body)(std::move(stop));
    } catch (const std::exception& e) {
        // A fault below the workflow must still end the action and
        // close the window, with the reason for the server.
        if (Status == 0) Status = static_cast<int32_t>(ScriptError::FREE_FORMAT);
        ErrorText = e.what();
        PostBox(StatusBoxId::Result, ErrorText, true);
    }
}

DialogResult frmStatusWindow::ShowDialog() { return m_View->ShowModal(*this); }

void frmStatusWindow::Place(int left, int top, int width, int height) {
    m_View->SetPlacement(left, top, width, height);
    frmStatusWindow_SizeChanged();
}

void frmStatusWindow::SetContent(ContentBox box, const std::string& text) {
    m_Content[box] = text;
    m_View->SetContent(box, text);
}

void frmStatusWindow::ShowNoScriptSign() {
    m_NoScriptVisible = true;
    m_View->SetSignVisible(Sign::NoScript, true);
}

void frmStatusWindow::RunWorkerCompleted() {
    StoreWindowProportionsInRegistry();
    if (!ScriptProcessor->UserCancel) {
        ActionStatus = ActionState::Complete;
        m_View->Close(DialogResult::OK);
    } else {
        // ActionStatus stays as Stop or Replay set it.
        m_View->Close(DialogResult::Cancel);
    }
}

// ---- The worker's side of the window ----------------------------------------------

void frmStatusWindow::PostTitle(const std::string& title) {
    m_View->Post([this, title] { m_View->SetTitle(title); });
}

void frmStatusWindow::PostBox(StatusBoxId box, const std::string& text, bool bold) {
    m_View->Post([this, box, text, bold] { m_View->SetBoxText(box, text, bold); });
}

void frmStatusWindow::PostStatusSign(Rgb background, const std::string& text) {
    m_View->Post([this, background, text] { m_View->SetStatusSign(background, text); });
}

void frmStatusWindow::PostSignVisible(Sign sign, bool visible) {
    m_View->Post([this, sign, visible] {
        (sign == Sign::TerminalObservation ? m_TerminalObsVisible : m_NoScriptVisible) = visible;
        m_View->SetSignVisible(sign, visible);
    });
}

void frmStatusWindow::PostFocusStop() {
    m_View->Post([this] { m_View->FocusStopButton(); });
}

void frmStatusWindow::PostTimerRunning(bool running) {
    m_View->Post([this, running] { m_View->SetTimerRunning(running); });
}

std::string frmStatusWindow::TitleSuffix() const { return m_CurrentScript.empty() ? "" : ": " + m_CurrentScript; }

std::string frmStatusWindow::VetraAdvice() const {
    return bVetraCard ? "Place Vetra Card in or on reader" : "Place card in or on reader";
}

// The waits have no fixed pause: between two checks the reader service is
// asked to say when a card comes or goes, for a short time at most.
bool frmStatusWindow::WaitForCard(const std::stop_token& stop) {
    while (!Loan.CardPresentNow()) {
        if (stop.stop_requested()) return false;
        if (!Loan.CheckForCardPresence() && !stop.stop_requested()) Loan.WaitForCardChange();
    }
    return true;
}

bool frmStatusWindow::WaitForRemoval(const std::stop_token& stop) {
    while (Loan.CardPresentNow()) {
        if (stop.stop_requested()) return false;
        if (Loan.CheckForCardPresence() && !stop.stop_requested()) Loan.WaitForCardChange();
    }
    return true;
}

void frmStatusWindow::WaitForCancellation(const std::stop_token& stop) {
    // Nothing to poll: the wait is for the operator alone, so the worker sleeps
    // until Stop (or Replay) asks it to end.
    std::mutex lock;
    std::condition_variable_any stopped;
    std::unique_lock held(lock);
    stopped.wait(held, stop, [] { return false; });
}

void frmStatusWindow::Pause(std::chrono::milliseconds duration, const std::stop_token& stop) {
    Loan.Sleeper().Sleep(duration, stop);
}

void frmStatusWindow::Reconnect() {
    ScriptProcessor->m_SmartCard = &Loan.LentReader();
    ScriptProcessor->m_SmartCard->ReConnect();
}

// ---- Download worker ----------------------------------------------------------------

void frmStatusWindow::bwDownloadScript_DoWork(std::stop_token stop) {
    clsTermScript& script = *ScriptProcessor;
    Status = 0;
    bStatus = false;
    PostTitle("Waiting for card");
    PostBox(StatusBoxId::Action, "Wait for card");
    PostBox(StatusBoxId::Advice, VetraAdvice());

    PostStatusSign(kLawnGreen, "Downloading the Test Script");
    PostSignVisible(Sign::TerminalObservation, false);
    Loan.ObsRequiredFlag() = false;

    Loan.CheckForCardPresence();
    if (!WaitForCard(stop)) return;
    Pause(750ms, stop);
    Reconnect();
    PostBox(StatusBoxId::Result, "");
    PostBox(StatusBoxId::Advice, "");

    while (Status == 0) {
        PostFocusStop();
        Pause(100ms, stop);
        PostTitle(" Downloading script" + TitleSuffix());
        PostBox(StatusBoxId::Result, "");
        PostBox(StatusBoxId::Advice, "");
        if (stop.stop_requested()) return;

        if (!InitialiseScriptForDownload()) return;
        if (stop.stop_requested()) return;
        bStatus = script.DownloadToICC();
        Status = script.Status();
        if (stop.stop_requested()) return;

        if (Status != 0) {
            ErrorText = script.ErrorText();
            PostBox(StatusBoxId::Result, ErrorText, true);
            if (bVetraCard && Status == static_cast<int32_t>(ScriptError::VETRACARD_REQUIRED)) {
                // The wrong card: ask for the Vetra card and try the whole download again.
                if (!AskForVetraCard(stop)) return;
                Status = 0;
            }
        }
        if (Status == 0) {
            if (ActionStatus == ActionState::UserCancel) {
                PostBox(StatusBoxId::Result, "User Cancelled");
            } else {
                PostBox(StatusBoxId::Result, "Script Downloaded OK");
                Loan.SetCurrentScript(m_ScriptName);
            }
        }
        if (stop.stop_requested()) return;
        if (bStatus) return;
    }
}

bool frmStatusWindow::InitialiseScriptForDownload() {
    clsTermScript& script = *ScriptProcessor;
    script.InitialiseScript(m_ScriptName, m_ScriptKey);
    Status = script.Status();
    if (Status == 0) {
        PostBox(StatusBoxId::Result, "Script Initialised OK");
    } else if (Status == static_cast<int32_t>(ScriptError::ERRORINDECRYPTION)) {
        ErrorText = script.ErrorText();
        return false;
    } else {
        // A missing file still goes to the card: it gets an empty script
        // under that name, and the status of the file comes back after.
        Status = 0;
    }
    return true;
}

// ---- Wait-for-removal worker ----------------------------------------------------------

void frmStatusWindow::bwWaitForCardRelease_DoWork(std::stop_token stop) {
    PostBox(StatusBoxId::Action, "Wait for card removal");
    PostBox(StatusBoxId::Result, "");
    PostBox(StatusBoxId::Advice, "Please remove card and perform transaction in device");
    if (Loan.CardPresentNow() && !WaitForRemoval(stop)) return;
    Pause(750ms, stop);
    PostBox(StatusBoxId::Result, "OK");
    PostBox(StatusBoxId::Advice, "");
}

// ---- Wait-for-log worker ------------------------------------------------------------

void frmStatusWindow::bwWaitForLog_DoWork(std::stop_token stop) {
    clsTermScript& script = *ScriptProcessor;
    for (;;) {
        PostTitle(" Waiting for log" + TitleSuffix());
        if (stop.stop_requested()) return;
        PostBox(StatusBoxId::Action, "Wait for log on card");
        PostBox(StatusBoxId::Result, "");
        PostBox(StatusBoxId::Advice, "Please perform transaction in device");
        if (stop.stop_requested()) return;

        Loan.CheckForCardPresence();
        if (Loan.CardPresentNow()) {
            const bool bLogOnCard = script.TestForCardLog();
            Loan.SetLogOnCard(bLogOnCard);
            if (bLogOnCard) {
                PostBox(StatusBoxId::Result, "Log Present");
                PostBox(StatusBoxId::Advice, "");
                return;
            }
        }
        // The card is let go between two tests, so that the next one finds
        // it afresh whether it stayed, left or came back.
        script.m_SmartCard = &Loan.LentReader();
        script.m_SmartCard->DisConnect();
        if (stop.stop_requested()) return;
        Pause(2000ms, stop);
        if (stop.stop_requested()) return;
    }
}

// ---- Upload worker --------------------------------------------------------------------

bool frmStatusWindow::SwapForVetraCard(const std::stop_token& stop) {
    PostBox(StatusBoxId::Result, ScriptProcessor->ErrorText(), true);
    return AskForVetraCard(stop);
}

bool frmStatusWindow::AskForVetraCard(const std::stop_token& stop) {
    clsTermScript& script = *ScriptProcessor;
    Loan.MessageBox().Show(script.ErrorText());
    PostBox(StatusBoxId::Advice, "Please remove card");
    if (!WaitForRemoval(stop)) return false;
    PostBox(StatusBoxId::Advice, "Place Vetra Card in or on reader");
    if (!WaitForCard(stop)) return false;
    Pause(750ms, stop);
    Reconnect();
    script.SetError(ScriptError::OK);
    return true;
}

void frmStatusWindow::bwUploadLog_DoWork(std::stop_token stop) {
    clsTermScript& script = *ScriptProcessor;
    Status = 0;
    PostBox(StatusBoxId::Result, "");
    PostStatusSign(kGold, "Perform the Transaction");

    if (Loan.NoScriptNow()) {
        // Nothing is asked of the card: Stop ends the upload as a success
        // with an empty log.
        WaitForCancellation(stop);
        return;
    }

    PostTitle(" Waiting for card");
    PostBox(StatusBoxId::Action, "Wait for card return");
    PostBox(StatusBoxId::Advice, VetraAdvice());
    if (!WaitForCard(stop)) return;
    Pause(750ms, stop);
    Reconnect();
    PostBox(StatusBoxId::Result, "");
    PostBox(StatusBoxId::Advice, "");

    for (;;) {
        PostTitle(" Waiting for log" + TitleSuffix());
        PostBox(StatusBoxId::Action, "Wait for log on card");
        PostBox(StatusBoxId::Result, "");
        PostBox(StatusBoxId::Advice, "Please perform transaction in device");
        if (stop.stop_requested()) return;

        if (LogToUpload() && UploadPresentLog(stop)) return;

        if (VetraCardRequired()) {
            if (!SwapForVetraCard(stop)) return;
            if (stop.stop_requested()) return;
            PostStatusSign(kGold, "Perform the Transaction");
        }

        script.m_SmartCard = &Loan.LentReader();
        script.m_SmartCard->DisConnect();
        if (stop.stop_requested()) return;
        Pause(2000ms, stop);
        if (stop.stop_requested()) return;
    }
}

bool frmStatusWindow::VetraCardRequired() const {
    return bVetraCard && ScriptProcessor->Status() == static_cast<int32_t>(ScriptError::VETRACARD_REQUIRED);
}

bool frmStatusWindow::LogToUpload() {
    Loan.CheckForCardPresence();
    if (!Loan.CardPresentNow()) return false;
    // Force uploads from any card present, without asking it for a log.
    if (ForceUploadIfCardPresent) return true;
    const bool bLogOnCard = ScriptProcessor->TestForCardLog();
    Loan.SetLogOnCard(bLogOnCard);
    return bLogOnCard;
}

bool frmStatusWindow::UploadPresentLog(const std::stop_token& stop) {
    clsTermScript& script = *ScriptProcessor;
    PostBox(StatusBoxId::Result, "Log Present");
    PostBox(StatusBoxId::Advice, "");
    PostTitle(" Uploading log");
    PostStatusSign(kLawnGreen, "Uploading Log from card");
    PostSignVisible(Sign::TerminalObservation, false);
    PostTimerRunning(false);
    PostTitle(" Uploading log" + TitleSuffix());
    PostBox(StatusBoxId::Action, "Uploading Log from card");
    if (stop.stop_requested()) return true;
    script.UploadLogFromICC(ForceUploadIfCardPresent);
    if (stop.stop_requested()) return true;
    Status = script.Status();
    if (Status == 0) {
        m_UploadTestFilename = script.UploadTestFilename;
        m_LogText = script.GetLog(m_LogKey);
        return true;
    }
    PostStatusSign(kTomato, "Error Uploading");
    ErrorText = script.ErrorText();
    PostBox(StatusBoxId::Result, ErrorText, true);
    if (!VetraCardRequired()) return true;
    // The wrong card: the observation sign blinks again while the operator
    // swaps it.
    PostTimerRunning(true);
    return false;
}

// ---- Window events ----------------------------------------------------------------

void frmStatusWindow::frmStatusWindow_Load() {
    try {
        m_View->SetButtonIcons();
        // Prerequisites and transaction details that are there stand out in gold.
        for (ContentBox box : {ContentBox::TransactionDetails, ContentBox::HostConfig, ContentBox::TerminalConfig}) {
            auto it = m_Content.find(box);
            m_View->SetContentHighlight(box, it != m_Content.end() && !it->second.empty());
        }
        const int h = m_View->WindowHeight() - 140;
        if (h > 0) {
            m_View->SetPaneHeight(Pane::TransInfo, h);
            const int transDivider = static_cast<int>(h * 0.84);
            m_View->SetPaneDivider(Pane::TransInfo, transDivider);
            m_View->SetPaneHeight(Pane::HostInfo, transDivider);
            m_View->SetPaneDivider(Pane::HostInfo, transDivider - static_cast<int>(h * 0.14));
        }
        GetWindowProportionsFromRegistry();
    } catch (const std::exception& e) {
        Loan.MessageBox().Show("Error accessing resources!", e.what());
    }
}

void frmStatusWindow::frmStatusWindow_SizeChanged() {
    const int width = m_View->WindowWidth();
    if (width < 950) m_View->SetControlsGroup(220, false);
    else if (width > 951) m_View->SetControlsGroup(width - 534, true);
}

void frmStatusWindow::btnStop_Click() {
    // No Script makes Stop the end of an upload that does no card work. A
    // download stopped is stopped whatever the flag says: the card may lack
    // its keys, name or templates, which must never read as a success.
    if (Loan.NoScriptNow() && ActionRequired != WorkerAction::DownloadScriptToCard) {
        ActionStatus = ActionState::Complete;
        m_LogText.clear();
        m_UploadTestFilename.clear();
    } else {
        if (ScriptProcessor) ScriptProcessor->UserCancel = true;
        ActionStatus = ActionState::UserCancel;
    }
    // Whichever of the four workers ActionRequired names: one runs at a time.
    m_Worker.request_stop();
    StoreWindowProportionsInRegistry();
}

void frmStatusWindow::btnReplay_Click() {
    if (ScriptProcessor) ScriptProcessor->UserCancel = true;
    ActionStatus = ActionState::UserReplay;
    m_Worker.request_stop();
    StoreWindowProportionsInRegistry();
}

void frmStatusWindow::btnForce_Click(KeyModifiers keys) {
    if (keys.control && !keys.shift && !keys.alt) ForceUploadIfCardPresent = true;
}

void frmStatusWindow::timer1_Tick() {
    if (Loan.ObsRequiredFlag()) {
        m_TerminalObsVisible = !m_TerminalObsVisible;
        m_View->SetSignVisible(Sign::TerminalObservation, m_TerminalObsVisible);
    }
    if (Loan.NoScriptNow()) {
        m_NoScriptVisible = !m_NoScriptVisible;
        m_View->SetSignVisible(Sign::NoScript, m_NoScriptVisible);
    }
}

// ---- Pane proportions ---------------------------------------------------------------

Tavro::Settings& frmStatusWindow::RegistrySettings() { return *Loan.SharedSettings(); }

void frmStatusWindow::StoreWindowProportionsInRegistry() {
    // Panes that were never on screen have no proportions of the operator's
    // to keep: a console or silent window leaves the stored ones alone.
    if (!m_View->ShowsPanes()) return;
    for (const auto& p : kProportions) {
        const int size = m_View->PaneSize(p.pane);
        // A pane squeezed to nothing has no proportion to keep; the stored one stays.
        if (size <= 0) continue;
        // A half added and then rounded, halves to even: how the window has
        // always stored its proportions, kept so that stored values mean the same.
        const double share = m_View->PaneDivider(p.pane) * 100.0 / size + 0.5;
        const long value = std::lrint(share);  // the default rounding mode rounds halves to even
        RegistrySettings().Set(p.name, std::to_string(value));
    }
}

void frmStatusWindow::GetWindowProportionsFromRegistry() {
    for (const auto& p : kProportions) {
        const std::string text = RegistrySettings().GetOr(p.name, "0");
        if (text == "0") continue;
        const int value = WholePercentage(text, p.name);
        m_View->SetPaneDivider(p.pane,
                               static_cast<int>(static_cast<long long>(value) * m_View->PaneSize(p.pane) / 100));
    }
}

}  // namespace TavroServer
