#include "devices/SimulatorCard.h"

#include <algorithm>

namespace TavroDevices {

class SimulatorCard::Side : public Norvane::SmartCard::CardDevice {
public:
    Side(SimulatorCard& card, bool toolSide) : card_(card), toolSide_(toolSide) {}
    bool IsPresent() override { return card_.Where() == (toolSide_ ? CardPlace::Reader : CardPlace::Terminal); }
    std::optional<Norvane::SmartCard::PowerOnResult> PowerOn() override {
        if (!IsPresent() || !card_.PowerOn(toolSide_)) return std::nullopt;
        if (toolSide_) card_.Notify({CardEvent::ToolPoweredOn});
        Protocol protocol = card_.State().variant.protocol;
        return Norvane::SmartCard::PowerOnResult{Atr(protocol), protocol == Protocol::T0 ? 1u : 2u};
    }
    void PowerOff() override {
        if (toolSide_ && card_.ToolPowerOff()) card_.Notify({CardEvent::ToolLetGo});
    }
    std::optional<std::vector<uint8_t>> Exchange(const std::vector<uint8_t>& command) override {
        return card_.Exchange(toolSide_, command);
    }
    void CancelExchange() override {
        if (toolSide_) card_.CancelToolExchange();
    }

private:
    SimulatorCard& card_;
    bool toolSide_;
};

SimulatorCard::SimulatorCard(CardState state, Tavro::Sleeper* sleeper)
    : state_(std::move(state)),
      sleeper_(sleeper ? sleeper : &Tavro::DefaultSleeper()),
      readerSide_(std::make_unique<Side>(*this, true)),
      terminalSide_(std::make_unique<Side>(*this, false)) {}

SimulatorCard::~SimulatorCard() = default;

Norvane::SmartCard::CardDevice& SimulatorCard::ReaderSide() { return *readerSide_; }
Norvane::SmartCard::CardDevice& SimulatorCard::TerminalSide() { return *terminalSide_; }

void SimulatorCard::MoveTo(CardPlace place) {
    {
        std::unique_lock lock(mutex_);
        exchangeEnded_.wait(lock, [this] { return exchanging_ == 0; });
        if (place_ == place) return;
        place_ = place;
        toolPowered_ = false;
    }
    Notify({CardEvent::Moved});
}

bool SimulatorCard::TakeFromReaderIfUntouchedSince(std::size_t activity) {
    {
        std::lock_guard lock(mutex_);
        // A command in progress (in its pause, too) is the tool at work.
        if (place_ != CardPlace::Reader || toolActivity_ != activity || exchanging_ > 0) return false;
        place_ = CardPlace::Away;
    }
    Notify({CardEvent::Moved});
    return true;
}

std::size_t SimulatorCard::ToolActivity() const {
    std::lock_guard lock(mutex_);
    return toolActivity_;
}

bool SimulatorCard::ToolPowerOff() {
    std::lock_guard lock(mutex_);
    if (!toolPowered_) return false;
    toolPowered_ = false;
    return true;
}

CardPlace SimulatorCard::Where() const {
    std::lock_guard lock(mutex_);
    return place_;
}

bool SimulatorCard::TerminalReachedGenerateAc() const {
    std::lock_guard lock(mutex_);
    return terminal_.gacCount > 0;
}

CardState SimulatorCard::State() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void SimulatorCard::SetState(const CardState& state) {
    {
        std::lock_guard lock(mutex_);
        state_ = state;
        tool_ = ToolSession{};
    }
    Notify({CardEvent::Changed});
}

void SimulatorCard::SetFaults(const FaultPlan& plan) {
    std::lock_guard lock(mutex_);
    faults_ = plan;
    exchanges_ = 0;
}

void SimulatorCard::StopWaiting() { stopWaiting_.request_stop(); }

void SimulatorCard::CancelToolExchange() {
    std::lock_guard lock(mutex_);
    toolCancel_.request_stop();
}

bool SimulatorCard::ExchangeInProgress() const {
    std::lock_guard lock(mutex_);
    return exchanging_ > 0;
}

std::size_t SimulatorCard::ExchangeCount() const {
    std::lock_guard lock(mutex_);
    return exchanges_;
}

void SimulatorCard::SetListener(Listener listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

bool SimulatorCard::PowerOn(bool toolSide) {
    std::lock_guard lock(mutex_);
    if (faults_.mute) return false;
    if (toolSide) {
        tool_ = ToolSession{};
        toolCancel_ = std::stop_source();  // a reset ends what a stopped card action broke off
        toolPowered_ = true;
        ++toolActivity_;
    } else {
        StartTerminalSession();
    }
    return true;
}

std::optional<Bytes> SimulatorCard::Exchange(bool toolSide, const Bytes& command) {
    {
        std::lock_guard lock(mutex_);
        ++exchanging_;
    }
    // Ends the exchange for a waiting move, also when the answer throws.
    struct Ended {
        SimulatorCard& card;
        ~Ended() {
            {
                std::lock_guard lock(card.mutex_);
                --card.exchanging_;
            }
            card.exchangeEnded_.notify_all();
        }
    };
    std::vector<CardEvent> events;
    std::optional<Bytes> reply;
    {
        const Ended ended{*this};
        reply = AnswerInTurn(toolSide, command, events);
    }
    // A reply the card could not keep what it stands for is a failed write.
    if (!Notify(std::move(events)) && reply) reply = Bytes{0x65, 0x81};
    return reply;
}

std::optional<Bytes> SimulatorCard::AnswerInTurn(bool toolSide, const Bytes& command, std::vector<CardEvent>& events) {
    std::chrono::milliseconds delay;
    std::stop_token cancelled;
    {
        std::lock_guard lock(mutex_);
        delay = faults_.answerDelay;
        if (toolSide) cancelled = toolCancel_.get_token();
    }
    // The pause ends at the end of the process or when the tool's card action is stopped.
    std::stop_source either;
    const std::stop_callback onEnd(stopWaiting_.get_token(), [&either] { either.request_stop(); });
    const std::stop_callback onCancel(cancelled, [&either] { either.request_stop(); });
    if (delay.count() > 0 && !sleeper_->Sleep(delay, either.get_token())) return std::nullopt;
    if (either.stop_requested()) return std::nullopt;

    std::lock_guard lock(mutex_);
    if (place_ != (toolSide ? CardPlace::Reader : CardPlace::Terminal)) return std::nullopt;
    std::size_t number = ++exchanges_;
    if (toolSide) ++toolActivity_;
    if (faults_.loseAt && *faults_.loseAt == number) {
        place_ = CardPlace::Away;
        events.push_back(CardEvent::Moved);
        return std::nullopt;
    }
    if (faults_.refuseAt && *faults_.refuseAt == number) return Be16Bytes(faults_.refuseStatus);
    if (command.size() < 4) return Bytes{0x67, 0x00};
    return toolSide ? ToolCommand(command, events) : TerminalCommand(command, events);
}

bool SimulatorCard::Notify(std::vector<CardEvent> events) {
    if (events.empty()) return true;
    Listener listener;
    {
        std::lock_guard lock(mutex_);
        listener = listener_;
    }
    if (!listener) return true;
    // The change is told before what it completes (the end of a download), so
    // that a listener keeping the state sees both at once.
    std::stable_partition(events.begin(), events.end(), [](CardEvent e) { return e == CardEvent::Changed; });
    bool kept = true;
    for (CardEvent e : events) kept = listener(e) && kept;
    return kept;
}

}  // namespace TavroDevices
