#include "devices/VirtualCardHost.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "core/BoundedRead.h"
#include "devices/CardStateFile.h"
#include "devices/SimulatedHostLog.h"

namespace TavroDevices {

class VirtualCardHost::Slot : public Norvane::SmartCard::CardDevice {
public:
    explicit Slot(VirtualCardHost& host) : host_(host) {}
    bool IsPresent() override { return host_.SlotHasCard(); }
    std::optional<Norvane::SmartCard::PowerOnResult> PowerOn() override {
        if (!IsPresent()) return std::nullopt;
        // A reset is how a client that disconnects with SCARD_RESET_CARD lets the card go.
        host_.OnSlotSessionEnd();
        return host_.card_.TerminalSide().PowerOn();
    }
    void PowerOff() override {
        host_.card_.TerminalSide().PowerOff();
        if (IsPresent()) host_.OnSlotSessionEnd();
    }
    std::optional<std::vector<uint8_t>> Exchange(const std::vector<uint8_t>& command) override {
        if (!IsPresent()) return std::nullopt;
        auto answer = host_.card_.TerminalSide().Exchange(command);
        host_.OnSlotExchange(command, answer);
        return answer;
    }

private:
    VirtualCardHost& host_;
};

class VirtualCardHost::ToolReader : public Norvane::SmartCard::CardDevice {
public:
    explicit ToolReader(VirtualCardHost& host) : host_(host) {}
    bool IsPresent() override { return host_.card_.ReaderSide().IsPresent(); }
    std::optional<Norvane::SmartCard::PowerOnResult> PowerOn() override { return host_.card_.ReaderSide().PowerOn(); }
    void PowerOff() override { host_.card_.ReaderSide().PowerOff(); }
    std::optional<std::vector<uint8_t>> Exchange(const std::vector<uint8_t>& command) override {
        return host_.card_.ReaderSide().Exchange(command);
    }
    bool BeginTransaction() override { return host_.BeginToolTransaction(); }
    void EndTransaction() override { host_.EndToolTransaction(); }
    void CancelExchange() override { host_.card_.ReaderSide().CancelExchange(); }

private:
    VirtualCardHost& host_;
};

VirtualCardHost::VirtualCardHost(std::filesystem::path stateFile, OperatorPolicy policy, Tavro::Sleeper& sleeper,
                                 OperatorNote note)
    : stateFile_(std::move(stateFile)),
      policy_(std::move(policy)),
      sleeper_(sleeper),
      note_(std::move(note)),
      card_(stateFile_.empty() ? CardState() : LoadCardState(stateFile_), &sleeper) {
    due_ = card_.State().transactionDue;
    card_.SetListener([this](CardEvent e) { return OnEvent(e); });
    slot_ = std::make_unique<Slot>(*this);
    toolReader_ = std::make_unique<ToolReader>(*this);
    NoteFileStamp();
    if (policy_.enabled) operator_ = std::jthread([this](std::stop_token stop) { OperatorLoop(stop); });
}

VirtualCardHost::~VirtualCardHost() {
    if (operator_.joinable()) {
        operator_.request_stop();
        wake_.notify_all();
        operator_.join();
    }
    card_.SetListener({});
    // The end of the process is the end of its card session.
    SaveIfChanged();
    UnlockStateFile();
}

Norvane::SmartCard::CardDevice& VirtualCardHost::SlotDevice() { return *slot_; }

Norvane::SmartCard::CardDevice& VirtualCardHost::ReaderDevice() { return *toolReader_; }

bool VirtualCardHost::BeginToolTransaction(std::stop_token stop) {
    {
        std::unique_lock lock(mutex_);
        if (!wake_.wait(lock, stop, [this] { return !toolTransaction_; })) return false;
        toolTransaction_ = true;
    }
    if (stateFile_.empty()) return true;
    if (!LockStateFile()) {
        std::lock_guard lock(mutex_);
        toolTransaction_ = false;
        wake_.notify_all();
        return false;
    }
    TakeStateSavedElsewhere();
    return true;
}

void VirtualCardHost::EndToolTransaction() {
    // The end of the tool's work is the end of a card session: saved before
    // another process may take the card up.
    SaveIfChanged();
    UnlockStateFile();
    std::lock_guard lock(mutex_);
    toolTransaction_ = false;
    wake_.notify_all();
}

#ifndef _WIN32
bool VirtualCardHost::LockStateFile() {
    std::error_code ec;
    if (stateFile_.has_parent_path()) std::filesystem::create_directories(stateFile_.parent_path(), ec);
    const std::string lockFile = stateFile_.string() + ".lock";
    // Read-only: a lock needs no write, and a read-only data root still locks.
    int fd = ::open(lockFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) fd = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (note_) note_("the card's lock file " + lockFile + " cannot be opened: " + std::strerror(errno));
        return false;
    }
    // Waits for the other process's transaction, as pcscd has a second
    // handle wait.
    int rv;
    do {
        rv = ::flock(fd, LOCK_EX);
    } while (rv != 0 && errno == EINTR);
    if (rv != 0) {
        ::close(fd);
        return false;
    }
    lockFd_ = fd;
    return true;
}

void VirtualCardHost::UnlockStateFile() {
    if (lockFd_ < 0) return;
    ::close(lockFd_);  // releases the flock
    lockFd_ = -1;
}

void VirtualCardHost::NoteFileStamp() {
    struct stat st {};
    fileStamp_.clear();
    if (stateFile_.empty() || ::stat(stateFile_.c_str(), &st) != 0) return;
    fileStamp_ = std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
                 std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}
#else
bool VirtualCardHost::LockStateFile() { return true; }
void VirtualCardHost::UnlockStateFile() {}
void VirtualCardHost::NoteFileStamp() {}
#endif

void VirtualCardHost::TakeStateSavedElsewhere() {
    std::lock_guard saving(saveMutex_);
    const std::string before = fileStamp_;
    NoteFileStamp();
    if (fileStamp_ == before || fileStamp_.empty()) return;
    CardState saved;
    try {
        saved = LoadCardState(stateFile_);
    } catch (const std::exception& e) {
        if (note_) note_(std::string("the card state saved by another program cannot be read: ") + e.what());
        return;
    }
    card_.SetState(saved);
    std::lock_guard lock(mutex_);
    // What was taken up is what the file holds: nothing to save.
    changed_ = false;
    due_ = saved.transactionDue;
    wake_.notify_all();
}

bool VirtualCardHost::SlotHasCard() const {
    if (card_.Where() != CardPlace::Terminal) return false;
    std::lock_guard lock(mutex_);
    return !builtInHolds_;
}

// Outside software ends its transaction by letting the card go after its
// last Generate AC: it powers the card off or resets it (also pcscd's own
// power off of a card that was let go). Before that, the transaction is
// broken off, and the card waits for the next one or a person.
void VirtualCardHost::OnSlotSessionEnd() {
    std::lock_guard lock(mutex_);
    if (slotWatch_.Reached()) {
        slotTransactionEnded_ = true;
        wake_.notify_all();
    }
    slotWatch_.PoweredOn();
}

void VirtualCardHost::OnSlotExchange(const Bytes& command, const std::optional<Bytes>& answer) {
    std::lock_guard lock(mutex_);
    slotWatch_.Exchanged(command, answer);
}

std::string VirtualCardHost::MoveByHand(CardPlace place) {
    if (place == CardPlace::Away)
        throw std::invalid_argument("the card goes to the tool's reader or the terminal's slot");
    const char* where = place == CardPlace::Reader ? "the tool's reader" : "the terminal's slot";
    {
        std::lock_guard lock(mutex_);
        if (builtInHolds_)
            throw std::runtime_error("the simulated terminal is performing a transaction with the card; move it after");
        movedByHand_ = true;
        wake_.notify_all();
    }
    if (card_.Where() == place) return std::string("the card is in ") + where + " already";
    card_.MoveTo(place);
    return std::string("the card is in ") + where;
}

void VirtualCardHost::SetMoveListener(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    moveListener_ = std::move(listener);
}

std::string VirtualCardHost::SaveError() const {
    std::lock_guard lock(mutex_);
    return saveError_;
}

bool VirtualCardHost::OnEvent(CardEvent e) {
    switch (e) {
        case CardEvent::Changed: {
            std::lock_guard lock(mutex_);
            changed_ = true;
            break;
        }
        case CardEvent::DownloadStarted:
        case CardEvent::DownloadFinished: {
            {
                // A new download replaces a transaction still due for the last one.
                std::lock_guard lock(mutex_);
                due_ = e == CardEvent::DownloadFinished;
                wake_.notify_all();
            }
            // The script is on the card only once it is kept: the download's
            // last step fails when the state cannot be saved.
            if (e == CardEvent::DownloadFinished) return SaveIfChanged();
            break;
        }
        case CardEvent::ToolPoweredOn:
        case CardEvent::ToolLetGo:
        case CardEvent::ToolLooksForLog: {
            {
                std::lock_guard lock(mutex_);
                toolWaits_ = e != CardEvent::ToolPoweredOn;
                wake_.notify_all();
            }
            if (e == CardEvent::ToolLetGo) SaveIfChanged();
            break;
        }
        case CardEvent::Moved: {
            SaveIfChanged();
            std::function<void()> listener;
            {
                std::lock_guard lock(mutex_);
                listener = moveListener_;
            }
            if (listener) listener();
            break;
        }
    }
    return true;
}

bool VirtualCardHost::SaveIfChanged() {
    if (stateFile_.empty()) return true;
    std::lock_guard saving(saveMutex_);
    {
        std::lock_guard lock(mutex_);
        if (!changed_) return true;
        // Cleared before the state is taken: a change after this is saved next time.
        changed_ = false;
    }
    try {
        SaveCardState(stateFile_, card_.State());
        NoteFileStamp();
        std::lock_guard lock(mutex_);
        saveError_.clear();
        ++saves_;
        return true;
    } catch (const std::exception& e) {
        std::lock_guard lock(mutex_);
        changed_ = true;
        if (saveError_.empty() && note_) note_(std::string("card state not saved: ") + e.what());
        saveError_ = e.what();
        return false;
    }
}

void VirtualCardHost::FollowScript(std::string scriptText) {
    std::lock_guard lock(mutex_);
    followScript_ = std::move(scriptText);
}

std::size_t VirtualCardHost::Saves() const {
    std::lock_guard lock(mutex_);
    return saves_;
}

std::string VirtualCardHost::ScriptFor(const std::string& given) const {
    if (!given.empty()) return given;
    {
        std::lock_guard lock(mutex_);
        if (!followScript_.empty()) return followScript_;
    }
    if (!policy_.scriptText.empty()) return policy_.scriptText;
    CardState s = card_.State();
    if (!s.hasName) throw std::runtime_error("the card holds no test file name, so there is no script to follow");
    try {
        return Tavro::ReadBoundedFile(s.name, Tavro::kScriptFile);
    } catch (const Tavro::FileReadError& e) {
        throw std::runtime_error("the card's test file name '" + s.name +
                                 "' is not a script file that can be read here (" + e.what() +
                                 "); give the script to follow");
    }
}

TransactionResult VirtualCardHost::RunTransaction(const std::string& scriptText) {
    std::vector<Bytes> commands = ExpectedCommands(scriptText);
    if (commands.empty())
        throw std::runtime_error(
            "the script has no expected terminal commands (an enciphered script cannot be followed)");
    // The terminal's slot does not show the card while the simulated terminal has it.
    struct Holding {
        VirtualCardHost& host;
        explicit Holding(VirtualCardHost& h) : host(h) { Set(true); }
        ~Holding() { Set(false); }
        void Set(bool holds) {
            std::lock_guard lock(host.mutex_);
            host.builtInHolds_ = holds;
        }
    } holding(*this);
    card_.MoveTo(CardPlace::Terminal);
    TransactionResult r = SimulatedTerminal(card_.TerminalSide(), policy_.profile).Run(commands);
    LogOnline(r);
    // A card lost in the middle of the transaction stays lost.
    if (card_.Where() == CardPlace::Terminal) card_.MoveTo(CardPlace::Away);
    return r;
}

void VirtualCardHost::LogOnline(const TransactionResult& r) {
    if (policy_.hostLog.empty()) return;
    auto authorisation = OnlineAuthorisation(r);
    if (!authorisation) return;
    try {
        AppendToHostLog(policy_.hostLog, *authorisation);
    } catch (const std::exception& e) {
        // The transaction stands; only its host messages are missing.
        if (note_) note_(std::string("host log not written: ") + e.what());
    }
}

TransactionResult VirtualCardHost::TransactNow(const std::string& scriptText) {
    std::string text = ScriptFor(scriptText);
    card_.MoveTo(CardPlace::Away);
    TransactionResult r = RunTransaction(text);
    if (card_.Where() == CardPlace::Away && r.completed) card_.MoveTo(CardPlace::Reader);
    return r;
}

bool VirtualCardHost::WaitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, timeout, [this] { return !busy_ && !(due_ && toolWaits_); });
}

bool VirtualCardHost::PickUp(std::stop_token stop) {
    std::size_t activity = 0;
    {
        // A person takes the card only when the tool shows that it waits, for
        // the card's removal or for a log, and never while it writes: the tool
        // lets go of the card (its reader powers it down) or looks for a log.
        // A download that ended in an earlier process waits for that too.
        std::unique_lock lock(mutex_);
        wake_.wait(lock, stop, [this] { return due_ && toolWaits_; });
        if (stop.stop_requested()) return false;
        busy_ = true;
        activity = card_.ToolActivity();
    }
    // The person waits a moment, and leaves the card where it is when the tool
    // goes on working with it meanwhile. The card's own lock decides, so that a
    // tool touching it at this moment either finds it gone or keeps it.
    if (!sleeper_.Sleep(policy_.pickUp, stop)) return false;
    if (!card_.TakeFromReaderIfUntouchedSince(activity)) return false;
    std::lock_guard lock(mutex_);
    due_ = false;
    return true;
}

void VirtualCardHost::OperatorLoop(std::stop_token stop) {
    while (!stop.stop_requested()) {
        if (PickUp(stop)) {
            if (policy_.terminal == TerminalChoice::External) {
                AwaitOutsideTerminal(stop);
            } else if (BeginToolTransaction(stop)) {
                // Another program's work on the card waits for the terminal's.
                PerformTransaction();
                EndToolTransaction();
            }
            if (sleeper_.Sleep(policy_.away, stop) && card_.Where() == CardPlace::Away) card_.MoveTo(CardPlace::Reader);
        }
        std::lock_guard lock(mutex_);
        busy_ = false;
        wake_.notify_all();
    }
}

void VirtualCardHost::PerformTransaction() {
    try {
        TransactionResult r = RunTransaction(ScriptFor(""));
        if (note_)
            note_(r.completed ? "transaction done: " + std::to_string(r.exchanges.size()) + " exchanges"
                              : "transaction stopped: " + r.error);
    } catch (const std::exception& e) {
        if (note_) note_(std::string("no transaction: ") + e.what());
        // Nothing to do at the terminal: the download is dealt with all the same.
        CardState s = card_.State();
        s.transactionDue = false;
        card_.SetState(s);
    }
}

// The card waits in the terminal's slot until the software there ends its
// transaction, or a person moves the card, or the host ends.
void VirtualCardHost::AwaitOutsideTerminal(std::stop_token stop) {
    {
        std::lock_guard lock(mutex_);
        slotTransactionEnded_ = false;
        movedByHand_ = false;
        // What came before the card's arrival is no transaction of this one.
        slotWatch_ = LastGenerateAcWatch();
    }
    card_.MoveTo(CardPlace::Terminal);
    if (note_) note_("the card waits in the terminal's slot for the terminal software");
    std::unique_lock lock(mutex_);
    wake_.wait(lock, stop, [this] { return slotTransactionEnded_ || movedByHand_; });
    if (!slotTransactionEnded_ || movedByHand_) return;
    lock.unlock();
    if (note_) note_("transaction done at the terminal's slot");
    card_.MoveTo(CardPlace::Away);
}

}  // namespace TavroDevices
