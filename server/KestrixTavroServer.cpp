#include "server/KestrixTavroServer.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "cardlib/CMiscFx.h"
#include "core/DataRoot.h"
#include "core/MessageBox.h"
#include "core/Settings.h"
#include "core/Sleeper.h"
#include "interp/clsInterpretationDefs.h"
#include "server/QueuedStatusView.h"
#include "server/frmStatusWindow.h"

namespace TavroServer {

namespace SC = Norvane::SmartCard;

namespace {

constexpr const char* kNoReader = "none";

// A failure's message, a line feed and the message of the exception it wraps
// (the cause), as the constructor's box shows them.
std::string MessageWithCause(const std::exception& e) {
    std::string text = e.what();
    text += "\n";
    try {
        std::rethrow_if_nested(e);
    } catch (const std::exception& cause) {
        text += cause.what();
    } catch (...) {
    }
    return text;
}

std::string UpperHex(uint32_t value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return text;
}

std::shared_ptr<Tavro::Settings> OrUserSettings(std::shared_ptr<Tavro::Settings> settings) {
    if (settings) return settings;
    return Tavro::MakeUserSettings();
}

}  // namespace

KestrixTavroServer::KestrixTavroServer(bool IsVetraCard, ServerServices services)
    : m_Settings(OrUserSettings(std::move(services.settings))),
      m_MessageBox(services.messageBox ? std::move(services.messageBox) : std::make_shared<Tavro::ConsoleMessageBox>()),
      m_Sleeper(services.sleeper ? std::move(services.sleeper) : std::make_shared<Tavro::RealSleeper>()),
      m_Interpretations(std::make_unique<clsInterpretationDefs>(Tavro::TermDefDir(*m_Settings))),
      // Stored whatever happens in the guard below: a server made for the Vetra
      // edition must never go on as an ordinary one because a file was unreadable.
      bVetraCard(IsVetraCard),
      m_StatusWindowView(services.statusWindowView ? std::move(services.statusWindowView) : [] {
          return std::unique_ptr<StatusWindowView>(std::make_unique<QueuedStatusView>());
      }) {
    ReaderWiring ownWiring;
    ownWiring.sleeper = m_Sleeper;
    ReaderBackendFactory makeBackend =
        services.readerBackend ? std::move(services.readerBackend) : MakeReaderBackendFactory(std::move(ownWiring));
    // Two guards, so that a reader stack that cannot start does not leave the
    // definition files unloaded, nor the other way round.
    try {
        m_SmartCard = std::make_unique<SC::CWinScard>(makeBackend(*m_Settings));
    } catch (const std::exception& e) {
        // The reader object must exist for every later call; without a reader
        // stack it answers "no service" and the search finds no reader.
        m_SmartCard = std::make_unique<SC::CWinScard>(MakeUnavailableBackend(e.what()));
        m_MessageBox->Show(MessageWithCause(e), {}, Tavro::MessageButtons::OK, Tavro::MessageIcon::Error);
    }
    try {
        m_CardInterfaceType = CardInterfaceType::None;
        SetDefFiles("");
        // Each default definition file the TermDef folder lacks is given to it
        // (all of them on a first run); a user's own file is left alone. A
        // failure is the guard's message box, after the files that could be read.
        std::string seedFailure;
        try {
            Tavro::SeedTermDef(Tavro::TermDefDir(*m_Settings), Tavro::DefaultDefsDir());
        } catch (const std::exception& e) {
            seedFailure = e.what();
        }
        // A host learns of a missing file from its own ReadDefFiles call.
        static_cast<void>(ReadDefFiles());
        if (!seedFailure.empty()) throw std::runtime_error(seedFailure);
    } catch (const std::exception& e) {
        m_MessageBox->Show(MessageWithCause(e), {}, Tavro::MessageButtons::OK, Tavro::MessageIcon::Error);
    }
}

KestrixTavroServer::~KestrixTavroServer() = default;

std::vector<std::string> KestrixTavroServer::DiscoverDevices() {
    std::vector<std::string> devices{kNoReader};
    bool ready = m_SmartCard->EstablishContext(SC::CardScopeType::User) == 0;
    if (!ready && m_SmartCard->Open()) ready = m_SmartCard->EstablishContext(SC::CardScopeType::User) == 0;
    if (ready) {
        std::vector<std::string> readers = m_SmartCard->ListReaders();
        if (!readers.empty()) devices = std::move(readers);
    }
    m_ActiveCardCouplers = devices;
    SetCardReaderPrivate();
    if (devices.front() == kNoReader) {
        m_MessageBox->Show("Warning: no PC/SC Smart Card devices attached.\nPlease install drivers and connect device.",
                           "Tavro Test Server", Tavro::MessageButtons::OK, Tavro::MessageIcon::Warning);
    }
    return devices;
}

void KestrixTavroServer::SetCardReaderPrivate() {
    m_SmartCard->Close();
    m_SmartCard->DisConnect();
    m_SmartCard->ReleaseContext();
    m_SmartCard->EstablishContext(SC::CardScopeType::User);
    // The SDI010 dual-interface coupler gets one direct connection, to the
    // reader alone, in every fresh context before cards are looked for.
    for (const auto& name : m_ActiveCardCouplers) {
        if (name.find("SDI010") == std::string::npos) continue;
        m_SmartCard->DisConnect();
        m_SmartCard->Connect(name, static_cast<int>(SC::ShareMode::Direct), SC::ProtocolType::Undefined);
        m_SmartCard->DisConnect();
    }
    m_SmartCard->ReleaseContext();
    m_SmartCard->EstablishContext(SC::CardScopeType::User);
}

int32_t KestrixTavroServer::ServerSettings(const std::string& ScriptDecryptKey, const std::string& LogEncryptKey,
                                           const std::string& DefaultDeviceName) {
    // Only the length is checked here; the DES layer gives the digits their value.
    if (!ScriptDecryptKey.empty() && ScriptDecryptKey.size() != 16) return ServerStatus::BadScriptKeyLength;
    m_ScriptKey = ScriptDecryptKey;
    if (!LogEncryptKey.empty() && LogEncryptKey.size() != 16) return ServerStatus::BadLogKeyLength;
    m_LogKey = LogEncryptKey;
    std::vector<std::string> devices = DiscoverDevices();
    if (std::find(devices.begin(), devices.end(), DefaultDeviceName) == devices.end())
        return ServerStatus::UnknownDefaultDevice;
    m_DefaultDevice = DefaultDeviceName;
    return ServerStatus::Success;
}

int32_t KestrixTavroServer::ServerSettings(const std::string& ScriptDecryptKey, const std::string& LogEncryptKey) {
    // A copy: the three-argument form may overwrite m_DefaultDevice.
    std::string device = m_DefaultDevice;
    return ServerSettings(ScriptDecryptKey, LogEncryptKey, device);
}

int32_t KestrixTavroServer::SetDefFiles(const std::string& DefFilesList) {
    m_DefFiles = ApplyDefFilesList(DefFilesList, Tavro::DirText(Tavro::TermDefDir(*m_Settings)));
    return 0;
}

int32_t KestrixTavroServer::ReadDefFiles() { return ReadDefinitionFiles(*m_Interpretations, m_DefFiles); }

bool KestrixTavroServer::CheckForCardPresence() {
    if (m_CardPresent) {
        if (m_SmartCard->GetConnectedCardStatus(false) != 0) {
            m_SmartCard->DisConnect();
            m_CardPresent = false;
            m_ActiveDevice.clear();
        }
        return m_CardPresent;
    }

    auto isNoCard = [](int32_t code) {
        return code == SC::SCARD_E_NO_SMARTCARD_CODE || code == SC::SCARD_W_REMOVED_CARD_CODE;
    };
    // STOP breaks off the reader's call in the middle: that is the operator's
    // doing, not the card's, and no reason to tell them to re-present it.
    auto isStopped = [](int32_t code) { return code == SC::SCARD_E_CANCELLED_CODE; };
    int32_t lastCode = 0;
    bool found = false;
    // The list may change under us only through DiscoverDevices, which a
    // presence check never calls; a copy keeps the loop safe regardless.
    const std::vector<std::string> readers = m_ActiveCardCouplers;
    for (const auto& name : readers) {
        lastCode = m_SmartCard->Connect(name, static_cast<int>(SC::ShareMode::Shared));
        if (lastCode == 0) {
            found = true;
        } else if (isStopped(lastCode)) {
            break;
        } else if (!isNoCard(lastCode)) {
            // Neither a card nor "no card": a reset of what is connected may
            // still bring the card up before this reader is given up.
            lastCode = m_SmartCard->ReConnect();
            if (lastCode == 0) {
                found = true;
            } else {
                m_SmartCard->DisConnect();
                m_ActiveDevice.clear();
                if (!isNoCard(lastCode)) {
                    if (!isStopped(lastCode)) ShowPowerOnFailure(name, lastCode);
                    break;
                }
            }
        }
        if (found) {
            m_CardPresent = true;
            m_ActiveDevice = name;
            break;
        }
    }
    if (found) m_CardInterfaceType = CardInterfaceType::Dual;
    if (found || isNoCard(lastCode)) m_PowerOnFailureShown.reset();
    if (lastCode == SC::SCARD_F_INTERNAL_ERROR_CODE) {
        m_CardPresent = false;
        m_SmartCard->DisConnect();
        m_SmartCard->ReleaseContext();
    }
    return m_CardPresent;
}

void KestrixTavroServer::WaitForCardChange() {
    constexpr std::chrono::milliseconds kLongestWait{200};
    m_SmartCard->WaitForReaderChange(m_ActiveCardCouplers, kLongestWait);
}

void KestrixTavroServer::ShowPowerOnFailure(const std::string& reader, int32_t code) {
    if (m_PowerOnFailureShown == std::make_pair(reader, code)) return;
    m_PowerOnFailureShown = std::make_pair(reader, code);
    std::string text = "Failed to power on Smartcard!\r\n\r\nError Code: 0x";
    text += UpperHex(static_cast<uint32_t>(code));
    text += "\r\n";
    text += m_SmartCard->GetActiveCardErrorString(code);
    text +=
        "\r\n\r\nIf this error is not cleared on next attempt it is recommended\r\n"
        "that you remove and re-present the card to the coupler\r\n"
        "and make sure the coupler is not indicating an error.\r\n";
    m_MessageBox->Show(text, "TavroServer", Tavro::MessageButtons::OK, Tavro::MessageIcon::Error);
}

ATR KestrixTavroServer::AnswerToReset() {
    ATR atr;
    if (CheckForCardPresence() && m_SmartCard->ReConnect() == 0) {
        // An ISO/IEC 7816-3 ATR has at most 33 bytes; a length beyond the
        // buffer from a faulty reader stack is cut to what the buffer holds.
        const std::size_t length =
            std::min<std::size_t>(m_SmartCard->m_ActiveAtrLength, sizeof(m_SmartCard->m_ActiveAtr));
        const auto* first = std::begin(m_SmartCard->m_ActiveAtr);
        atr.Response = Norvane::MiscFxClasses::CMiscFx::BinToHexStr(std::vector<uint8_t>(first, first + length));
    }
    return atr;
}

LoadedScriptName KestrixTavroServer::GetLoadedScriptName() {
    LoadedScriptName result;
    result.Name = m_SmartCard->GetLoadedScriptName();
    if (m_SmartCard->GetLastWinScardError() != 0) result.Name.clear();
    return result;
}

CardVersion KestrixTavroServer::GetCardVersion() {
    CardVersion result;
    result.Version = m_SmartCard->GetCardSoftwareVersion();
    if (m_SmartCard->GetLastWinScardError() != 0) result.Version.clear();
    return result;
}

bool KestrixTavroServer::LastCardActionOK() const { return m_SmartCard->GetLastWinScardError() == 0; }

}  // namespace TavroServer
