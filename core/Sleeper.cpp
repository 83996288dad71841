#include "core/Sleeper.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace Tavro {

void RealSleeper::Sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

bool RealSleeper::Sleep(std::chrono::milliseconds duration, std::stop_token stop) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    return !cv.wait_for(lock, stop, duration, [] { return false; }) && !stop.stop_requested();
}

Sleeper& DefaultSleeper() {
    static RealSleeper sleeper;
    return sleeper;
}

}  // namespace Tavro
