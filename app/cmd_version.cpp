// tavro version: the simulator card's software version.
#include <cstdio>

#include "app/Args.h"
#include "app/Commands.h"
#include "app/ServerOptions.h"
#include "server/KestrixTavroServer.h"

namespace TavroApp {

int RunVersion(const std::vector<std::string>& args) {
    Args parsed(args, ServerValuedOptions(true), ServerFlags());
    if (parsed.Has("help")) {
        std::printf("Usage: tavro version [OPTIONS]\n"
                    "Prints the software version of the simulator card in the first reader that holds one.\n\n"
                    "Options:\n%s",
                    ServerOptionsUsage(true).c_str());
        return 0;
    }
    parsed.ExpectPositional(0, "arguments");
    ServerCommandOptions options = ReadServerOptions(parsed);
    auto server = MakeServer(options);
    FindReaders(*server, options);
    RequireCard(*server, options);
    TavroServer::CardVersion version = server->GetCardVersion();
    if (version.Version.empty()) {
        std::fprintf(stderr, "tavro version: the card's version could not be read: %s\n",
                     LastCardError(*server).c_str());
        return 1;
    }
    std::printf("%s\n", version.Version.c_str());
    return 0;
}

}  // namespace TavroApp
