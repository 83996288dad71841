// tavro script-name: the name of the test script loaded on the simulator card.
#include "app/Commands.h"
#include "app/ServerOptions.h"
#include "server/KestrixTavroServer.h"

namespace TavroApp {

int RunScriptName(const std::vector<std::string>& args) {
    return RunCardQuery(args, {"script-name",
                               "Prints the name of the test script loaded on the simulator card in the first reader\n"
                               "that holds one.\n",
                               "the script name could not be read", "scriptName",
                               [](TavroServer::KestrixTavroServer& server) -> std::optional<std::string> {
                                   TavroServer::LoadedScriptName name = server.GetLoadedScriptName();
                                   // A card that holds no script answers with an empty name and no error.
                                   if (name.Name.empty() && !server.LastCardActionOK()) return std::nullopt;
                                   return name.Name;
                               }});
}

}  // namespace TavroApp
