// The card actions of the server: each places and fills a status window,
// starts one of its actions, shows it modally and turns its outcome into a
// status code.
#include <string>

#include "core/MessageBox.h"
#include "server/KestrixTavroServer.h"
#include "server/frmStatusWindow.h"

namespace TavroServer {

namespace {

// The file name of a path without its extension, whichever separator the path uses.
std::string FileNameWithoutExtension(const std::string& path) {
    std::string name = FileNameOfPath(path);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

}  // namespace

std::unique_ptr<frmStatusWindow> KestrixTavroServer::NewStatusWindow() {
    auto window = std::make_unique<frmStatusWindow>(*this, m_StatusWindowView());
    window->SetContent(ContentBox::PreviousScript, previousScript);
    return window;
}

void KestrixTavroServer::PlaceStatusWindow(frmStatusWindow& window) {
    const int top = parentTavroWindowY + 100;
    const int left = parentTavroWindowX;
    int height = parentTavroWindowHeight < 768 ? 638 : parentTavroWindowHeight - 130;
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
    currentScript = FileNameWithoutExtension(DownloadScriptName);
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
        m_MessageBox->Show("Error on Download   Status:" + std::to_string(status) + "\n" + ErrorMessage);
        return status;
    }
    StatusWindowObject = std::move(window);
    return ServerStatus::Success;
}

}  // namespace TavroServer
