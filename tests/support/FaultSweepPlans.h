#pragma once
// The faults a sweep arms, in the order it runs them: each exchange of a clean
// run in turn, first with the card lost in the middle of it, then with its
// command refused.
#include <cstddef>
#include <vector>

#include "devices/SimulatorCard.h"

namespace TavroTest {

struct SweptFault {
    std::size_t exchange;  // counted from 1
    bool lose;             // the card is lost; otherwise the command is refused
    TavroDevices::FaultPlan plan;
};

inline std::vector<SweptFault> EveryFault(std::size_t exchanges) {
    std::vector<SweptFault> faults;
    for (std::size_t k = 1; k <= exchanges; ++k) {
        for (bool lose : {true, false}) {
            TavroDevices::FaultPlan plan;
            if (lose) plan.loseAt = k;
            else plan.refuseAt = k;
            faults.push_back({k, lose, plan});
        }
    }
    return faults;
}

}  // namespace TavroTest
