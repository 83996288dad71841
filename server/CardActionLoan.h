#pragma once
// What a card action lends its status window: the reader, the interpretation
// object, the services the window's worker uses, and the flags the action
// shares with the host. The server is one; a test of the window can be
// another, without a server or a card. The window knows nothing else of the
// server.
#include <atomic>
#include <memory>
#include <string>

namespace Norvane::SmartCard {
class CWinScard;
}
namespace Tavro {
class MessageBoxPort;
class Settings;
class Sleeper;
}  // namespace Tavro

namespace TavroServer {

class clsInterpretationDefs;

class CardActionLoan {
public:
    virtual ~CardActionLoan() = default;

    // ---- What the action works with ------------------------------------------
    virtual Norvane::SmartCard::CWinScard& LentReader() = 0;
    virtual clsInterpretationDefs& Interpretations() = 0;
    virtual bool IsVetraCard() const = 0;
    // Asks the reader; true while a card is connected.
    virtual bool CheckForCardPresence() = 0;
    // What the last CheckForCardPresence found.
    virtual bool CardPresentNow() const = 0;
    // Between two checks of a wait for a card or its removal: blocks until a
    // card comes or goes, for a short time at most.
    virtual void WaitForCardChange() = 0;

    // ---- Services ---------------------------------------------------------------
    // The settings (card log key, data root, the window's proportions).
    virtual std::shared_ptr<Tavro::Settings> SharedSettings() const = 0;
    virtual Tavro::Sleeper& Sleeper() = 0;
    virtual Tavro::MessageBoxPort& MessageBox() = 0;
    // The host's name for itself, which the log carries.
    virtual const std::string& HostAppName() const = 0;

    // ---- Flags shared with the host -----------------------------------------------
    // The blinking Terminal Observation sign (the worker sets it, the timer reads it).
    virtual std::atomic<bool>& ObsRequiredFlag() = 0;
    // The blinking No Script sign: an upload with no download before it.
    virtual bool NoScriptNow() const = 0;
    // The card said whether it holds a log.
    virtual void SetLogOnCard(bool onCard) = 0;
    // The script of the download that went through.
    virtual void SetCurrentScript(const std::string& script) = 0;
};

}  // namespace TavroServer
