// tavro atr: the answer to reset of the card, as upper-case hex.
#include <cstdio>

#include "app/Args.h"
#include "app/Commands.h"
#include "app/ServerOptions.h"
#include "server/KestrixTavroServer.h"

namespace TavroApp {

int RunAtr(const std::vector<std::string>& args) {
    Args parsed(args, ServerValuedOptions(true), ServerFlags());
    if (parsed.Has("help")) {
        std::printf("Usage: tavro atr [OPTIONS]\n"
                    "Resets the card in the first reader that holds one and prints its answer to reset.\n\n"
                    "Options:\n%s",
                    ServerOptionsUsage(true).c_str());
        return 0;
    }
    parsed.ExpectPositional(0, "arguments");
    ServerCommandOptions options = ReadServerOptions(parsed);
    auto server = MakeServer(options);
    FindReaders(*server, options);
    RequireCard(*server, options);
    TavroServer::ATR atr = server->AnswerToReset();
    if (atr.Response.empty()) {
        std::fprintf(stderr, "tavro atr: the card gave no answer to reset: %s\n", LastCardError(*server).c_str());
        return 1;
    }
    std::printf("%s\n", atr.Response.c_str());
    return 0;
}

}  // namespace TavroApp
