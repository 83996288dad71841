#include "cardlib/ReaderBackend.h"

#include <thread>

namespace Norvane::SmartCard {

void ReaderBackend::WaitForReaderChange(const std::vector<std::string>& /*readers*/,
                                        std::chrono::milliseconds timeout) {
    std::this_thread::sleep_for(timeout);
}

}  // namespace Norvane::SmartCard
