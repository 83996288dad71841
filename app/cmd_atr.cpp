// tavro atr: the answer to reset of the card, as upper-case hex.
#include "app/Commands.h"
#include "app/ServerOptions.h"
#include "server/KestrixTavroServer.h"

namespace TavroApp {

int RunAtr(const std::vector<std::string>& args) {
    return RunCardQuery(args,
                        {"atr", "Resets the card in the first reader that holds one and prints its answer to reset.\n",
                         "the card gave no answer to reset", "atr",
                         [](TavroServer::KestrixTavroServer& server) -> std::optional<std::string> {
                             TavroServer::ATR atr = server.AnswerToReset();
                             if (atr.Response.empty()) return std::nullopt;
                             return atr.Response;
                         }});
}

}  // namespace TavroApp
