#pragma once
// The simulator-card model. It keeps a CardState and answers two sides: the
// tool's reader, with the card's own command set (classes D0, F0, FC and GET
// RESPONSE), and a terminal, from its test file, recording what the terminal
// sends in the layout the tool's upload reads back. Where the card is (the
// tool's reader, a terminal, or the operator's hand) decides which side is
// present. All members may be called from any thread.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include "cardlib/CardDevice.h"
#include "core/Sleeper.h"
#include "devices/CardState.h"
#include "devices/TestFileIndex.h"

namespace TavroDevices {

// Faults armed on the card. Exchanges are counted from 1 on both sides since
// the plan was set.
struct FaultPlan {
    std::optional<std::size_t> refuseAt;  // answer this exchange with refuseStatus only
    uint16_t refuseStatus = 0x6F00;
    std::optional<std::size_t> loseAt;         // the card leaves in the middle of this exchange: no answer
    std::chrono::milliseconds answerDelay{0};  // before every answer
    bool mute = false;                         // present, but gives no answer to reset
};

enum class CardPlace { Reader, Terminal, Away };

enum class CardEvent {
    Changed,           // the stored state changed
    DownloadStarted,   // block 0 of a new test file was written
    DownloadFinished,  // the last step of a download (the TSI template) was written
    Moved,             // the card changed place
    ToolPoweredOn,     // the tool's reader reset the card: the tool is working with it
    ToolLetGo,         // the tool's reader powered the card down: nobody holds it
    ToolLooksForLog,   // the tool asked for the record's lengths, as it does to find a log
};

class SimulatorCard {
public:
    explicit SimulatorCard(CardState state = CardState(), Tavro::Sleeper* sleeper = nullptr);
    ~SimulatorCard();
    SimulatorCard(const SimulatorCard&) = delete;
    SimulatorCard& operator=(const SimulatorCard&) = delete;

    // The card as the tool's reader sees it, and as a terminal sees it.
    Norvane::SmartCard::CardDevice& ReaderSide();
    Norvane::SmartCard::CardDevice& TerminalSide();

    // Waits for an exchange in progress to be answered: a card is never taken
    // out in the middle of a command.
    void MoveTo(CardPlace place);
    CardPlace Where() const;
    // Takes the card out of the tool's reader unless the tool has touched it
    // (reset it or sent a command) since `activity` (ToolActivity()); false,
    // and the card stays, when the tool works with it or it is not there.
    bool TakeFromReaderIfUntouchedSince(std::size_t activity);
    // Resets and commands of the tool's reader so far.
    std::size_t ToolActivity() const;
    // The terminal's session since its last power on has had a Generate AC:
    // a power off now ends a transaction rather than breaking one off.
    bool TerminalReachedGenerateAc() const;

    CardState State() const;
    void SetState(const CardState& state);

    void SetFaults(const FaultPlan& plan);
    std::size_t ExchangeCount() const;
    // For a process that is ending: a pause before an answer (FaultPlan's
    // answerDelay) ends now, and that command and every later one get no
    // answer and change nothing.
    void StopWaiting();
    // The tool's card action was stopped: its exchange now waiting ends with
    // no answer, and so does every later one until the tool's next reset.
    void CancelToolExchange();
    // A command is being answered now (in its pause, too).
    bool ExchangeInProgress() const;

    // Called after the change, outside the card's lock. A listener that
    // returns false could not keep what a command wrote (its state was not
    // saved): the command is then answered 65 81, memory failure (ISO/IEC
    // 7816-4), as a card whose write failed answers.
    using Listener = std::function<bool(CardEvent)>;
    void SetListener(Listener listener);

    // One command of the tool's reader (ToolCommands.cpp); public so that its
    // table of handlers can name it.
    class ToolExchange;

private:
    class Side;
    struct ToolSession {
        Bytes pendingResponse;  // what GET RESPONSE gives after a 61xx
        uint16_t selectedFile = 0x3F00;
    };
    struct TerminalSession {
        std::vector<TestFileEntry> input, output;
        std::vector<bool> inputUsed, outputUsed;
        bool postGpo = false, noPse = true, pseConfigured = false;
        std::optional<Bytes> pendingGetResponse;
        std::optional<Bytes> pendingRepeatHeader;
        Bytes pendingRepeatAnswer;
        int gacCount = 0;
        bool iaKeptApart = false;
        bool atcCounted = false;
        // The record of the last transaction, and a due transaction, stay
        // until the first command of the next: a power on that no command
        // follows (pcscd's own, or a client's reset before it goes) changes
        // nothing.
        bool recordBegun = false;
    };
    struct Answer {
        Bytes reply;                        // what goes to the terminal now
        std::optional<Bytes> followUp;      // given on GET RESPONSE
        std::optional<Bytes> repeatAnswer;  // given on the repeat with the right Le
        bool signedIa = false;
    };

    std::optional<Bytes> Exchange(bool toolSide, const Bytes& command);
    std::optional<Bytes> AnswerInTurn(bool toolSide, const Bytes& command, std::vector<CardEvent>& events);
    // false when the card gives no answer to reset (a mute card).
    bool PowerOn(bool toolSide);
    // false when the tool had not powered the card on.
    bool ToolPowerOff();

    // ToolCommands.cpp
    Bytes ToolCommand(const Bytes& command, std::vector<CardEvent>& events);
    // TerminalAnswers.cpp
    Bytes TerminalCommand(const Bytes& command, std::vector<CardEvent>& events);
    void BeginRecord();
    Bytes AnswerGetResponse();
    void CountTransaction(const Bytes& command);
    Answer FindAnswer(const Bytes& command);
    void RecordCommand(const Bytes& command, const Answer& answer);
    // The answer GET RESPONSE gives next, and the repeat a 6Cxx asked for.
    void KeepForNextCommand(const Bytes& command, const Answer& answer);
    void StartTerminalSession();
    Answer MatchInput(const Bytes& command);
    std::optional<Answer> MatchOutput(const Bytes& command);
    std::optional<Bytes> BuiltInRecord(const Bytes& command) const;
    void ComputeGac(const TestFileEntry& entry, const Bytes& command, Bytes& response);
    bool SignIa(const TestFileEntry& entry, const Bytes& command, Bytes& response);
    void RecordEntry(const Bytes& entry);
    void RecordResponse(const Bytes& response);
    void RecordGac(const Bytes& command, bool& inCommandRecord);

    // false when the listener refused an event.
    bool Notify(std::vector<CardEvent> events);

    mutable std::mutex mutex_;
    std::condition_variable exchangeEnded_;
    int exchanging_ = 0;  // exchanges in progress, their pause included
    CardState state_;
    Tavro::Sleeper* sleeper_;
    CardPlace place_ = CardPlace::Reader;
    bool toolPowered_ = false;
    std::size_t toolActivity_ = 0;
    FaultPlan faults_;
    std::size_t exchanges_ = 0;
    std::stop_source stopWaiting_;
    std::stop_source toolCancel_;  // renewed at each reset of the tool's reader
    ToolSession tool_;
    TerminalSession terminal_;
    Listener listener_;
    std::unique_ptr<Side> readerSide_, terminalSide_;
};

}  // namespace TavroDevices
