#pragma once
// The entry of the campaign module (app/CampaignEntry.cpp), which tavro looks
// up by name after loading it (app/CampaignCommand.cpp).
#include <string>
#include <vector>

namespace TavroApp {

inline constexpr const char* kCampaignModuleFile = "libTavroCampaign.so";
// tavro campaign ARGS...: the exit status. Throws as a command does (UsageError, std::exception).
using CampaignFunction = int (*)(const std::vector<std::string>& args);
inline constexpr const char* kCampaignEntry = "TavroCampaignRun";

}  // namespace TavroApp
