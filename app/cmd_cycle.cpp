// tavro cycle: a whole test cycle in one status window: download, wait for
// the log, upload.
#include <cstdio>

#include "app/Args.h"
#include "app/CardActionOptions.h"
#include "app/Commands.h"
#include "server/KestrixTavroServer.h"

namespace TavroApp {

int RunCycle(const std::vector<std::string>& args) {
    Args parsed(args, ScriptActionValuedOptions(), CardActionFlags());
    if (parsed.Has("help")) {
        std::printf(
            "Usage: tavro cycle [--out FILE] [OPTIONS] SCRIPT\n"
            "A whole test cycle, as the host's TestCycle runs it: downloads SCRIPT onto the card,\n"
            "waits while the transaction is performed with it until the card is back with a log,\n"
            "uploads the log and writes it to FILE or standard output (hex ciphertext under the\n"
            "log key when one is given). On the virtual reader the card's operator performs the\n"
            "transaction, so that nothing else is needed.\n\n"
            "  --out FILE    write the log to FILE (replaced whole) instead of standard output (-)\n\n"
            "%s%s",
            ScriptNameOptionUsage(), CardActionOptionsUsage().c_str());
        return 0;
    }
    CardActionSession action(parsed, 1);
    const int32_t status = action.server->TestCycle(action.script.Path());
    // Stopped while waiting for the log, the server's cycle still ends with 0,
    // but no log came.
    if (status == 0 && !HandOverLog("cycle", *action.server, action.options))
        return NoLogOutcome("cycle", action.options);
    return CardActionOutcome("cycle", status, action);
}

}  // namespace TavroApp
