// tavro script-name: the name of the test script loaded on the simulator card.
#include <cstdio>

#include "app/Args.h"
#include "app/Commands.h"
#include "app/ServerOptions.h"
#include "server/KestrixTavroServer.h"

namespace TavroApp {

int RunScriptName(const std::vector<std::string>& args) {
    Args parsed(args, ServerValuedOptions(true), ServerFlags());
    if (parsed.Has("help")) {
        std::printf("Usage: tavro script-name [OPTIONS]\n"
                    "Prints the name of the test script loaded on the simulator card in the first reader\n"
                    "that holds one.\n\n"
                    "Options:\n%s",
                    ServerOptionsUsage(true).c_str());
        return 0;
    }
    parsed.ExpectPositional(0, "arguments");
    ServerCommandOptions options = ReadServerOptions(parsed);
    auto server = MakeServer(options);
    FindReaders(*server, options);
    RequireCard(*server, options);
    TavroServer::LoadedScriptName name = server->GetLoadedScriptName();
    // A card that holds no script answers with an empty name and no error.
    if (name.Name.empty() && !server->LastCardActionOK()) {
        std::fprintf(stderr, "tavro script-name: the script name could not be read: %s\n",
                     LastCardError(*server).c_str());
        return 1;
    }
    std::printf("%s\n", name.Name.c_str());
    return 0;
}

}  // namespace TavroApp
