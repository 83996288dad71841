// The entry of the campaign module, with a C name so that tavro finds it with dlsym.
#include <type_traits>

#include "app/CampaignModule.h"
#include "app/Commands.h"

extern "C" __attribute__((visibility("default"))) int TavroCampaignRun(const std::vector<std::string>& args) {
    return TavroApp::RunCampaign(args);
}

// The entry has the type tavro calls it through.
static_assert(std::is_same_v<decltype(&TavroCampaignRun), TavroApp::CampaignFunction>);
