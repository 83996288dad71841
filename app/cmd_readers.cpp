// tavro readers: the reader names the server discovers, one a line.
#include <cstdio>

#include "app/Args.h"
#include "app/Commands.h"
#include "app/ServerOptions.h"
#include "server/KestrixTavroServer.h"

namespace TavroApp {

int RunReaders(const std::vector<std::string>& args) {
    Args parsed(args, ServerValuedOptions(false), ServerFlags());
    if (parsed.Has("help")) {
        std::printf("Usage: tavro readers [OPTIONS]\n"
                    "Lists the card readers the server finds, one a line; \"none\" when there are none.\n\n"
                    "Options:\n%s",
                    ServerOptionsUsage(false).c_str());
        return 0;
    }
    parsed.ExpectPositional(0, "arguments");
    ServerCommandOptions options = ReadServerOptions(parsed);
    auto server = MakeServer(options);
    // "none" is the server's own answer when no reader is attached (with its
    // warning box on standard error): printed as it is, and a failure.
    auto readers = server->DiscoverDevices();
    for (const auto& name : readers) std::printf("%s\n", name.c_str());
    if (readers.front() == "none") {
        std::fprintf(stderr, "tavro readers: no card reader found\n");
        return 1;
    }
    return 0;
}

}  // namespace TavroApp
