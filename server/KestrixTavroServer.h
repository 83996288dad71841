#pragma once
// TavroServer::KestrixTavroServer: the one object the host test application
// creates and keeps for its whole run. It owns the reader library object, the
// loaded definition files and the two DES keys, finds the readers and the card,
// answers the card queries and runs the card actions.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cardlib/CWinScard.h"
#include "interp/DefinitionFiles.h"
#include "server/CardActionLoan.h"
#include "server/ReaderWiring.h"
#include "server/ServerResults.h"
#include "server/StatusWindowView.h"

namespace Tavro {
class MessageBoxPort;
class Settings;
class Sleeper;
}  // namespace Tavro

namespace TavroServer {

class frmStatusWindow;

// A new view for each status window the card actions create.
using StatusWindowViewFactory = std::function<std::unique_ptr<StatusWindowView>()>;

// What the server works through. Anything left empty gets the product's own:
// the user's settings store, message boxes on standard error, real pauses,
// the reader stack that ReaderWiring{} chooses from those settings (its stored
// virtual card pausing with the server's sleeper), and a
// status window without a display (QueuedStatusView).
struct ServerServices {
    std::shared_ptr<Tavro::Settings> settings;
    std::shared_ptr<Tavro::MessageBoxPort> messageBox;
    std::shared_ptr<Tavro::Sleeper> sleeper;
    ReaderBackendFactory readerBackend;
    StatusWindowViewFactory statusWindowView;
};

class KestrixTavroServer : public CardActionLoan {
public:
    // Never throws for a failure of its own work: a failure shows a message box
    // and leaves the object usable as far as it was built.
    explicit KestrixTavroServer(bool IsVetraCard, ServerServices services = {});
    ~KestrixTavroServer() override;
    KestrixTavroServer(const KestrixTavroServer&) = delete;
    KestrixTavroServer& operator=(const KestrixTavroServer&) = delete;

    // Reader names, or the single entry "none" (with a warning box).
    std::vector<std::string> DiscoverDevices();
    void SetCardReaderPrivate();
    [[nodiscard]] int32_t ServerSettings(const std::string& ScriptDecryptKey, const std::string& LogEncryptKey,
                                         const std::string& DefaultDeviceName);
    [[nodiscard]] int32_t ServerSettings(const std::string& ScriptDecryptKey, const std::string& LogEncryptKey);
    // Always 0; the files are not read here.
    int32_t SetDefFiles(const std::string& DefFilesList);
    // 0, or the first failing read's result. A file that exists but cannot be
    // read throws (the constructor's guard shows it in its message box).
    [[nodiscard]] int32_t ReadDefFiles();
    // A card is connected.
    bool CheckForCardPresence() override;
    // Between two presence checks of a wait: blocks until a card comes to or
    // leaves a reader, for a fifth of a second at most, so that a wait costs
    // nothing and Stop still acts at once.
    void WaitForCardChange() override;
    ATR AnswerToReset();
    LoadedScriptName GetLoadedScriptName();
    CardVersion GetCardVersion();
    std::string GetUploadTestFileName() const { return m_UploadTestFileName; }
    bool LastCardActionOK() const;

    // Card actions, each in a modal status window: 0, -1 (Stop), -2 (Replay)
    // or the script error status.
    [[nodiscard]] int32_t DownloadScript(const std::string& DownloadScriptName);
    // The card's log after the transaction, into LogText; the window of the
    // last download is reused. ForceUploadIfCardPresent uploads from any card
    // present, whether or not it says it holds a log.
    [[nodiscard]] int32_t UploadLog(bool ForceUploadIfCardPresent);
    [[nodiscard]] int32_t UploadLog();
    // Download, wait for the log and upload, in one window.
    [[nodiscard]] int32_t TestCycle(const std::string& DownloadScriptName);

    // Public fields the host reads and writes.
    std::unique_ptr<Norvane::SmartCard::CWinScard> m_SmartCard;  // never null
    std::string ErrorMessage;
    std::string LogText;
    std::string m_ActiveDevice;
    CardInterfaceType m_CardInterfaceType = CardInterfaceType::None;
    bool m_CardPresent = false;
    std::string AppName = "KestrixTavro : AcceptanceTest";
    bool LogOnCard = false;
    int32_t parentTavroWindowX = 0;
    int32_t parentTavroWindowY = 0;
    int32_t parentTavroWindowWidth = 0;
    int32_t parentTavroWindowHeight = 0;
    std::string previousScript;
    std::string currentScript;
    std::string currentTestCase;
    std::string TestScriptDetails;
    std::string TerminalConfig;
    std::string HostConfig;
    std::string TransactionDetails;
    std::string TestPlan;  // rich text (RTF)
    // Written by a card action's worker while the status window's timer reads them.
    std::atomic<bool> ObsRequired{false};
    std::atomic<bool> NoScript{false};
    std::string CardRequired;
    bool UseMinimumHeight = false;
    bool UseMinimumWidth = false;

    // What the card actions and tests read of the private state.
    const std::string& ScriptKey() const { return m_ScriptKey; }
    const std::string& LogKey() const { return m_LogKey; }
    const std::string& DefaultDevice() const { return m_DefaultDevice; }
    const std::vector<std::string>& ActiveCardCouplers() const { return m_ActiveCardCouplers; }
    const DefinitionPaths& DefFilePaths() const { return m_DefFiles; }
    clsInterpretationDefs& Interpretations() override { return *m_Interpretations; }
    bool IsVetraCard() const override { return bVetraCard; }
    Tavro::Settings& Settings() { return *m_Settings; }
    std::shared_ptr<Tavro::Settings> SharedSettings() const override { return m_Settings; }
    Tavro::MessageBoxPort& MessageBox() override { return *m_MessageBox; }
    Tavro::Sleeper& Sleeper() override { return *m_Sleeper; }
    const std::string& DownloadScriptName() const { return m_DownloadScriptName; }
    // What a card action lends its status window (CardActionLoan.h).
    Norvane::SmartCard::CWinScard& LentReader() override { return *m_SmartCard; }
    bool CardPresentNow() const override { return m_CardPresent; }
    const std::string& HostAppName() const override { return AppName; }
    std::atomic<bool>& ObsRequiredFlag() override { return ObsRequired; }
    bool NoScriptNow() const override { return NoScript; }
    void SetLogOnCard(bool onCard) override { LogOnCard = onCard; }
    void SetCurrentScript(const std::string& script) override { currentScript = script; }

    // The status window kept from the last download, or none.
    frmStatusWindow* StatusWindow() { return StatusWindowObject.get(); }

private:
    // The power-on failure box, once for a reader and code: a wait for a card
    // asks again and again, and the operator is told again only when the
    // failure changes, or comes back after a card or no card was seen.
    void ShowPowerOnFailure(const std::string& reader, int32_t code);
    std::unique_ptr<frmStatusWindow> NewStatusWindow();
    // Where the window of DownloadScript and UploadLog goes, from the host's window.
    void PlaceStatusWindow(frmStatusWindow& window, bool forTestCycle = false);
    // The boxes every card action fills from the server's fields.
    void FillStatusWindow(frmStatusWindow& window);

    std::shared_ptr<Tavro::Settings> m_Settings;
    std::shared_ptr<Tavro::MessageBoxPort> m_MessageBox;
    std::shared_ptr<Tavro::Sleeper> m_Sleeper;

    std::string m_ScriptKey;
    std::string m_LogKey;
    std::string m_DefaultDevice;
    std::string m_DownloadScriptName;
    std::string m_UploadTestFileName;
    std::vector<std::string> m_ActiveCardCouplers;
    std::optional<std::pair<std::string, int32_t>> m_PowerOnFailureShown;
    DefinitionPaths m_DefFiles;
    std::unique_ptr<clsInterpretationDefs> m_Interpretations;
    bool bVetraCard = false;
    StatusWindowViewFactory m_StatusWindowView;
    // Last, so that a window's worker is ended before what it uses goes.
    std::unique_ptr<frmStatusWindow> StatusWindowObject;
};

}  // namespace TavroServer
