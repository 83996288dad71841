#pragma once
// The simulator card as the virtual reader holds it: the model, its state kept
// in the data root, and an operator who stands in for the person at the
// terminal. After a download the operator takes the card out of the reader,
// has the simulated terminal perform a transaction with it (or leaves it in
// the terminal's slot for outside terminal software until that ends its
// transaction), and puts it back, with pauses a person would take. The
// operator takes the card only when the tool waits (it has let go of the
// card, or looks for a log on it) and has not touched it for the pick-up
// time, as a person does who waits for the tool to ask for removal or for a
// log. A download that ended in an earlier process whose operator had no time
// left is carried out when a later tool waits so; a new download replaces it.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/Sleeper.h"
#include "devices/LastGenerateAcWatch.h"
#include "devices/SimulatedTerminal.h"
#include "devices/SimulatorCard.h"

namespace TavroDevices {

// Who performs the transaction after a download.
enum class TerminalChoice {
    BuiltIn,   // the simulated terminal
    External,  // terminal software outside, on the terminal's slot (SlotDevice)
};

struct OperatorPolicy {
    bool enabled = true;
    std::chrono::milliseconds pickUp{500};  // from the end of a download to the card leaving the reader
    std::chrono::milliseconds away{1000};   // from the end of the transaction to the card's return
    TerminalProfile profile;
    // The script the terminal follows. Empty: the script file that the card's
    // test file name names, when it can be read as a plain script.
    std::string scriptText;
    TerminalChoice terminal = TerminalChoice::BuiltIn;
    // Where the simulated terminal's host logs the authorisation of a
    // transaction that goes online; empty: no host log is kept.
    std::filesystem::path hostLog;
};

// What the operator did, for the host's messages.
using OperatorNote = std::function<void(const std::string&)>;

class VirtualCardHost {
public:
    // stateFile: where the card's state is kept: loaded now, and saved once per
    // card session when it changed: when the tool lets go of the card, when
    // the card changes place (the end of a transaction), when a download ends,
    // and when the host ends. An empty path keeps the state in memory only.
    VirtualCardHost(std::filesystem::path stateFile, OperatorPolicy policy, Tavro::Sleeper& sleeper,
                    OperatorNote note = {});
    ~VirtualCardHost();
    VirtualCardHost(const VirtualCardHost&) = delete;
    VirtualCardHost& operator=(const VirtualCardHost&) = delete;

    SimulatorCard& Card() { return card_; }
    // The card as the tool's reader sees it. Its transactions hold the card
    // for one tool alone: a second one, in this process or in another on the
    // same state file (locked beside it), waits; the state another process
    // saved meanwhile is taken up when a transaction begins.
    Norvane::SmartCard::CardDevice& ReaderDevice();
    // The card in the terminal's slot, as outside terminal software sees it:
    // there while the card is at the terminal and the simulated terminal does
    // not hold it. Its power off or reset after the last Generate AC ends the
    // transaction that the operator waits for.
    Norvane::SmartCard::CardDevice& SlotDevice();

    // A person moves the card: to the tool's reader (CardPlace::Reader) or
    // the terminal's slot (CardPlace::Terminal), after the exchange in
    // progress. The operator then leaves the card where it is put. Returns
    // what happened, for the user; throws std::invalid_argument for Away.
    std::string MoveByHand(CardPlace place);

    // Called when the card changes place (for a bridge to tell its reader).
    void SetMoveListener(std::function<void()> listener);

    // Runs a transaction now: the card leaves the reader, the terminal runs,
    // the card comes back at once. Throws std::runtime_error when there is no
    // script to follow.
    TransactionResult TransactNow(const std::string& scriptText = "");

    // The script the terminal follows after the next downloads, in place of
    // the policy's (a campaign knows each case's script, whatever the name on
    // the card); empty: the policy's again.
    void FollowScript(std::string scriptText);

    // Waits until the operator has nothing to do (the card is back after a due
    // transaction, or the transaction waits for the tool to wait); false when
    // timeout passed first.
    bool WaitIdle(std::chrono::milliseconds timeout);

    // The last save failure, empty when every save worked.
    std::string SaveError() const;
    // How often the state was written to its file.
    std::size_t Saves() const;

private:
    class Slot;
    class ToolReader;
    // Also the operator's, who holds the card as a tool would while it is at
    // the terminal; false when stop came first or the card cannot be had.
    bool BeginToolTransaction(std::stop_token stop = {});
    void EndToolTransaction();
    // The state file's lock, held between processes; false when it cannot be had.
    bool LockStateFile();
    void UnlockStateFile();
    // Takes the state file's content when another process saved it since this
    // host last loaded or saved it.
    void TakeStateSavedElsewhere();
    void NoteFileStamp();
    bool OnEvent(CardEvent e);
    bool SlotHasCard() const;
    // The card in the slot is powered off or reset: the end of a card session there.
    void OnSlotSessionEnd();
    void OnSlotExchange(const Bytes& command, const std::optional<Bytes>& answer);
    void PerformTransaction();
    void AwaitOutsideTerminal(std::stop_token stop);
    // Saves the state when it changed since the last save; false when that failed.
    bool SaveIfChanged();
    void OperatorLoop(std::stop_token stop);
    // Waits for a due transaction and a tool that waits, and takes the card
    // out; false when it stays (the tool went on with it, or stop).
    bool PickUp(std::stop_token stop);
    std::string ScriptFor(const std::string& given) const;
    TransactionResult RunTransaction(const std::string& scriptText);
    // The transaction's authorisation into the host log, when it went online.
    void LogOnline(const TransactionResult& r);

    std::filesystem::path stateFile_;
    OperatorPolicy policy_;
    Tavro::Sleeper& sleeper_;
    OperatorNote note_;
    SimulatorCard card_;

    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    bool due_ = false;
    // Since the tool's reader last reset the card, the tool has let go of it
    // or looked for a log on it.
    bool toolWaits_ = false;
    bool busy_ = false;
    bool builtInHolds_ = false;  // the simulated terminal has the card
    bool slotTransactionEnded_ = false;
    LastGenerateAcWatch slotWatch_;  // the current card session in the slot
    bool movedByHand_ = false;
    std::string saveError_;
    std::string followScript_;
    bool changed_ = false;
    std::size_t saves_ = 0;
    std::function<void()> moveListener_;
    std::mutex saveMutex_;
    std::unique_ptr<Slot> slot_;
    std::unique_ptr<ToolReader> toolReader_;
    bool toolTransaction_ = false;
    int lockFd_ = -1;
    // The state file as this host last loaded or saved it: inode, size, time.
    std::string fileStamp_;
    std::jthread operator_;
};

}  // namespace TavroDevices
