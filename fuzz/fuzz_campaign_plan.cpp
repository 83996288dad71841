// A campaign plan as a person writes it (TOML): the reader either gives a
// plan or refuses it with a PlanError naming the file, whatever the bytes;
// any other exception, a crash or a hang is a finding. The plan's folder does
// not exist, so that every file it names is refused as missing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "campaign/CampaignPlan.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input = TavroFuzz::AsText(data, size);
    try {
        const TavroCampaign::Plan plan = TavroCampaign::ReadPlanText(input, "/nonexistent-tavro-fuzz/plan.toml");
        if (plan.cases.empty()) TavroFuzz::Finding("a plan without cases was read");
        TavroFuzz::Show("ReadPlanText", false, plan.title.substr(0, 80));
    } catch (const TavroCampaign::PlanError& e) {
        if (std::string(e.what()).rfind("/nonexistent-tavro-fuzz/plan.toml", 0) != 0)
            TavroFuzz::Finding("a refusal that does not name the plan");
        TavroFuzz::Show("ReadPlanText", true, e.what());
    }
    return 0;
}
