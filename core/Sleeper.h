#pragma once
// Every fixed pause of the workflows (750 ms after a card appears, 2000 ms
// between log polls, the token's 100 ms polling) goes through a Sleeper, so
// tests run the workflows fast while the product keeps its durations.
#include <atomic>
#include <chrono>
#include <stop_token>

namespace Tavro {

class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
    // Returns early when stop is requested; true when the whole pause elapsed.
    virtual bool Sleep(std::chrono::milliseconds duration, std::stop_token stop) = 0;
};

class RealSleeper : public Sleeper {
public:
    void Sleep(std::chrono::milliseconds duration) override;
    bool Sleep(std::chrono::milliseconds duration, std::stop_token stop) override;
};

// Does not wait; adds up what would have been slept.
class FastSleeper : public Sleeper {
public:
    void Sleep(std::chrono::milliseconds duration) override { total_ += duration.count(); }
    bool Sleep(std::chrono::milliseconds duration, std::stop_token stop) override {
        total_ += duration.count();
        return !stop.stop_requested();
    }
    long long TotalMilliseconds() const { return total_; }

private:
    std::atomic<long long> total_{0};
};

// The product's sleeper.
Sleeper& DefaultSleeper();

}  // namespace Tavro
