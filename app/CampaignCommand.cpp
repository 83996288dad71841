// tavro campaign runs from a module (libTavroCampaign.so, in kestrix-tavro/
// beside the server library): its results store needs Qt SQL, which every
// other command would otherwise load at start-up.
#include <string>
#include <vector>

#include "app/CampaignModule.h"
#include "app/Commands.h"
#include "core/RuntimeModule.h"

namespace TavroApp {

int RunCampaign(const std::vector<std::string>& words) {
    static const auto run = Tavro::ModuleFunction<CampaignFunction>(Tavro::OpenModule(kCampaignModuleFile),
                                                                    kCampaignEntry, kCampaignModuleFile);
    return run(words);
}

}  // namespace TavroApp
