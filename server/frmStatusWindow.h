#pragma once
// TavroServer::frmStatusWindow: the modal window in which every card action
// runs. The server fills it, starts one action with DoAction and shows it
// modally; the action runs on a worker thread of the window, which waits for
// the operator to present or remove the card, drives clsTermScript and writes
// its progress into the Action, Result and Advice boxes. When the worker ends
// the window closes, and the server reads ActionStatus, Status, ErrorText,
// m_LogText and m_UploadTestFilename.
//
// The logic here knows no toolkit and no server: it talks to a StatusWindowView
// and to what the card action lends it (CardActionLoan). The worker never
// touches the view; it posts each change to the view's thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "script/clsTermScript.h"
#include "server/CardActionLoan.h"
#include "server/StatusWindowView.h"

namespace Tavro {
class Settings;
}

namespace TavroServer {

enum class WorkerAction : int32_t {
    DownloadScriptToCard = 0,
    WaitForCardRelease = 1,
    WaitForLog = 2,
    UploadLogFromCard = 3
};

enum class ActionState : int32_t {
    Downloading = 0,
    Waiting = 1,
    Uploading = 2,
    Complete = 3,
    UserCancel = 4,
    UserReplay = 5,
    Error = 6,
};

class frmStatusWindow : public StatusWindowEvents {
public:
    // loan is what the card action lends the window; it outlives the window.
    frmStatusWindow(CardActionLoan& loan, std::unique_ptr<StatusWindowView> view);
    // Ends a worker that still runs (cancellation, then a join).
    ~frmStatusWindow() override;
    frmStatusWindow(const frmStatusWindow&) = delete;
    frmStatusWindow& operator=(const frmStatusWindow&) = delete;

    // A new ScriptProcessor, then the action's worker. On the host's thread,
    // before the window is shown; no other worker may be running.
    void DoAction(WorkerAction ActionRequested);
    // Shows the window modally until the worker's completion closes it.
    DialogResult ShowDialog();

    // What the server puts into the window: placement (with the window's own
    // reaction to its new size) and the contents of its boxes.
    void Place(int left, int top, int width, int height);
    void SetContent(ContentBox box, const std::string& text);
    // The "No Script" sign, shown before an upload that does no card work; the
    // timer blinks it from there.
    void ShowNoScriptSign();

    // Window events, on the view's thread.
    void frmStatusWindow_Load() override;
    void frmStatusWindow_SizeChanged() override;
    void btnStop_Click() override;
    void btnReplay_Click() override;
    void btnForce_Click(KeyModifiers keys) override;
    void timer1_Tick() override;

    void StoreWindowProportionsInRegistry();
    // Throws std::invalid_argument when a stored value is not a whole number
    // (Load turns that into its "Error accessing resources!" box).
    void GetWindowProportionsFromRegistry();

    StatusWindowView& View() { return *m_View; }

    // Window state.
    WorkerAction ActionRequired = WorkerAction::DownloadScriptToCard;
    std::atomic<ActionState> ActionStatus{ActionState::Downloading};
    CardActionLoan& Loan;
    Norvane::SmartCard::CWinScard* m_SmartCard;
    std::unique_ptr<clsTermScript> ScriptProcessor;
    clsInterpretationDefs* Interpretations;
    bool bVetraCard;
    std::string m_ScriptName;
    std::string m_ScriptKey;
    std::string m_LogKey;
    std::string m_CurrentScript;
    std::atomic<bool> ForceUploadIfCardPresent{false};
    int32_t Status = 0;
    bool bStatus = false;
    std::string ErrorText;
    std::string m_LogText;
    std::string m_UploadTestFilename;

private:
    // Worker bodies, on the worker thread.
    void bwDownloadScript_DoWork(std::stop_token stop);
    void bwWaitForCardRelease_DoWork(std::stop_token stop);
    void bwWaitForLog_DoWork(std::stop_token stop);
    void bwUploadLog_DoWork(std::stop_token stop);
    // The wrong card in the Vetra edition: the card is asked for again and
    // swapped. False when the operator stopped meanwhile.
    bool SwapForVetraCard(const std::stop_token& stop);
    // The same after the failure is shown: the message box, then the swap.
    bool AskForVetraCard(const std::stop_token& stop);
    // The download's script read or deciphered; false (with ErrorText) when
    // it cannot be deciphered, which ends the download.
    bool InitialiseScriptForDownload();
    // The upload's steps: a card with a log (or any card, under Force) is
    // there; its log uploaded, true when the worker ends with it (done,
    // stopped, or failed on a card other than the wrong edition's).
    bool LogToUpload();
    bool UploadPresentLog(const std::stop_token& stop);
    bool VetraCardRequired() const;
    // On the view's thread once a worker's body has returned.
    void RunWorkerCompleted();
    // One worker body, with a fault below the workflow turned into the action's failure.
    void RunWorkerBody(void (frmStatusWindow::*body)(std::stop_token), std::stop_token stop);

    // The worker's side of the window: each change posted to the view's thread.
    void PostTitle(const std::string& title);
    void PostBox(StatusBoxId box, const std::string& text, bool bold = false);
    void PostStatusSign(Rgb background, const std::string& text);
    void PostSignVisible(Sign sign, bool visible);
    void PostFocusStop();
    void PostTimerRunning(bool running);
    std::string TitleSuffix() const;
    std::string VetraAdvice() const;

    // Waits that end early (false) when cancellation is requested.
    bool WaitForCard(const std::stop_token& stop);
    bool WaitForRemoval(const std::stop_token& stop);
    // Until the operator's Stop (or Replay): no card work at all.
    void WaitForCancellation(const std::stop_token& stop);
    void Pause(std::chrono::milliseconds duration, const std::stop_token& stop);
    void Reconnect();

    Tavro::Settings& RegistrySettings();

    std::unique_ptr<StatusWindowView> m_View;
    std::map<ContentBox, std::string> m_Content;
    std::jthread m_Worker;
    // Shown state of the blinking signs, on the view's thread.
    bool m_TerminalObsVisible = false;
    bool m_NoScriptVisible = false;
};

}  // namespace TavroServer
