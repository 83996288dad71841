// tavro version: the simulator card's software version.
#include "app/Commands.h"
#include "app/ServerOptions.h"
#include "server/KestrixTavroServer.h"

namespace TavroApp {

int RunVersion(const std::vector<std::string>& args) {
    return RunCardQuery(args, {"version",
                               "Prints the software version of the simulator card in the first reader that holds one\n"
                               "(tavro --version gives the program's and its libraries' versions).\n",
                               "the card's version could not be read", "version",
                               [](TavroServer::KestrixTavroServer& server) -> std::optional<std::string> {
                                   TavroServer::CardVersion version = server.GetCardVersion();
                                   if (version.Version.empty()) return std::nullopt;
                                   return version.Version;
                               }});
}

}  // namespace TavroApp
