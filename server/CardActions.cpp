// The card actions of the server: each places and fills a status window,
// starts one of its actions, shows it modally and turns its outcome into a
// status code.
#include <string>

#include "core/MessageBox.h"
#include "server/KestrixTavroServer.h"
#include "server/frmStatusWindow.h"

namespace TavroServer {

std::unique_ptr<frmStatusWindow> KestrixTavroServer::NewStatusWindow() {
    auto window = std::make_unique<frmStatusWindow>(*this, m_StatusWindowView());
    window->SetContent(ContentBox::PreviousScript, previousScript);
    return window;
}

void KestrixTavroServer::PlaceStatusWindow(frmStatusWindow& window, bool forTestCycle) {
    const int top = parentTavroWindowY + 100;
    const int left = parentTavroWindowX;
    int height = parentTavroWindowHeight < 768 ? 638 : parentTavroWindowHeight - 130;
    if (forTestCycle) {
        // The whole cycle runs in one window, which reaches down to just above
        // the foot of the host's window.
        const int below = parentTavroWindowHeight - 30 - top;
        height = below >= 768 ? below : 738 - top;
    }
    int width = parentTavroWindowWidth < 1024 ? 1024 : parentTavroWindowWidth;
    if (UseMinimumHeight) height = 140;
    if (UseMinimumWidth) width = 748;
    window.Place(left, top, width, height);
}

void KestrixTavroServer::FillStatusWindow(frmStatusWindow& window) {
    window.SetContent(ContentBox::TestCase, currentTestCase);
    window.SetContent(ContentBox::TestScriptDetails, TestScriptDetails);
    window.SetContent(ContentBox::TerminalConfig, TerminalConfig);
    window.SetContent(ContentBox::HostConfig, HostConfig);
    window.SetContent(ContentBox::TransactionDetails, TransactionDetails);
    window.SetContent(ContentBox::TestPlan, TestPlan);
    window.SetContent(ContentBox::CardRequired, CardRequired);
}

int32_t KestrixTavroServer::DownloadScript(const std::string& DownloadScriptName) {
    ErrorMessage.clear();
    std::unique_ptr<frmStatusWindow> window = NewStatusWindow();
    PlaceStatusWindow(*window);
    FillStatusWindow(*window);
    currentScript = StemOfPath(DownloadScriptName);
    window->SetContent(ContentBox::TestScript, currentScript);
    window->m_CurrentScript = currentScript;
    window->m_ScriptName = DownloadScriptName;
    window->m_ScriptKey = m_ScriptKey;
    m_DownloadScriptName = DownloadScriptName;

    window->DoAction(WorkerAction::DownloadScriptToCard);
    window->ShowDialog();

    const ActionState outcome = window->ActionStatus;
    if (outcome == ActionState::UserCancel || outcome == ActionState::UserReplay) {
        if (outcome == ActionState::UserCancel) m_MessageBox->Show("User cancelled");
        StatusWindowObject = std::move(window);
        return outcome == ActionState::UserCancel ? ServerStatus::UserCancelled : ServerStatus::UserReplay;
    }
    const int32_t status = window->Status;
    if (status != 0) {
        ErrorMessage = window->ErrorText;
        m_MessageBox->Show("Error on Download   Status:" + std::to_string(status) + "\n" + ErrorMessage, {},
                           Tavro::MessageButtons::OK, Tavro::MessageIcon::Error);
        return status;
    }
    StatusWindowObject = std::move(window);
    return ServerStatus::Success;
}

}  // namespace TavroServer

namespace TavroServer {

int32_t KestrixTavroServer::UploadLog() { return UploadLog(false); }

int32_t KestrixTavroServer::UploadLog(bool ForceUploadIfCardPresent) {
    ErrorMessage.clear();
    // The window of the last download carries on, with its log and state; a
    // new one is made only when there is none, and is not kept afterwards.
    std::unique_ptr<frmStatusWindow> madeHere;
    frmStatusWindow* window = StatusWindowObject.get();
    if (!window) {
        madeHere = NewStatusWindow();
        window = madeHere.get();
    }
    PlaceStatusWindow(*window);
    FillStatusWindow(*window);
    const std::string scriptName = StemOfPath(currentScript);
    window->SetContent(ContentBox::TestScript, scriptName);
    window->m_CurrentScript = scriptName;
    window->m_ScriptName = m_DownloadScriptName;
    window->m_LogKey = m_LogKey;
    window->ForceUploadIfCardPresent = ForceUploadIfCardPresent;
    if (NoScript) window->ShowNoScriptSign();

    window->DoAction(WorkerAction::UploadLogFromCard);
    window->ShowDialog();

    int32_t result = ServerStatus::Success;
    const ActionState outcome = window->ActionStatus;
    if (outcome == ActionState::UserCancel) {
        m_MessageBox->Show("User cancelled");
        result = ServerStatus::UserCancelled;
    } else if (outcome == ActionState::UserReplay) {
        result = ServerStatus::UserReplay;
    } else if (window->Status != 0) {
        ErrorMessage = window->ErrorText;
        m_MessageBox->Show("Error on Upload   Status:" + std::to_string(window->Status) + "\n" + ErrorMessage, {},
                           Tavro::MessageButtons::OK, Tavro::MessageIcon::Error);
        return window->Status;
    }
    // Also after Stop and Replay: a window whose status is 0 hands over what
    // it holds (nothing for a new window, the last log for one reused).
    if (window->Status == 0) {
        // A window made here goes with this call: its log is moved, not copied.
        LogText = madeHere ? std::move(window->m_LogText) : window->m_LogText;
        m_UploadTestFileName = window->m_UploadTestFilename;
    }
    return result;
}

int32_t KestrixTavroServer::TestCycle(const std::string& DownloadScriptName) {
    ErrorMessage.clear();
    // Never kept: a later UploadLog goes on with the window of the last download.
    std::unique_ptr<frmStatusWindow> window = NewStatusWindow();
    PlaceStatusWindow(*window, true);
    FillStatusWindow(*window);
    window->SetContent(ContentBox::TestScript, StemOfPath(currentScript));
    window->m_ScriptName = DownloadScriptName;
    window->m_ScriptKey = m_ScriptKey;
    m_DownloadScriptName = DownloadScriptName;

    window->DoAction(WorkerAction::DownloadScriptToCard);
    window->ShowDialog();
    if (window->ActionStatus == ActionState::UserCancel) {
        m_MessageBox->Show("User cancelled");
        return ServerStatus::UserCancelled;
    }
    if (window->ActionStatus == ActionState::UserReplay) return ServerStatus::UserReplay;
    if (window->Status != 0) {
        ErrorMessage = window->ErrorText;
        m_MessageBox->Show("Download Complete   Status:" + std::to_string(window->Status), {},
                           Tavro::MessageButtons::OK, Tavro::MessageIcon::Error);
        return window->Status;
    }

    window->m_LogKey = m_LogKey;
    window->DoAction(WorkerAction::WaitForLog);
    window->ShowDialog();
    if (window->ActionStatus == ActionState::UserCancel) {
        m_MessageBox->Show("User cancelled");
    } else if (window->ActionStatus != ActionState::UserReplay) {
        window->DoAction(WorkerAction::UploadLogFromCard);
        window->ShowDialog();
    }

    if (window->Status == 0) {
        LogText = std::move(window->m_LogText);
        m_UploadTestFileName = window->m_UploadTestFilename;
    } else {
        ErrorMessage = window->ErrorText;
    }
    return window->Status;
}

}  // namespace TavroServer
