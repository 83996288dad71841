// tavro download: a test script onto the simulator card, in the status window.
#include <cstdio>

#include "app/Args.h"
#include "app/CardActionOptions.h"
#include "app/Commands.h"
#include "server/KestrixTavroServer.h"

namespace TavroApp {

int RunDownload(const std::vector<std::string>& args) {
    Args parsed(args, ScriptActionValuedOptions(), CardActionFlags());
    if (parsed.Has("help")) {
        std::printf(
            "Usage: tavro download [OPTIONS] SCRIPT\n"
            "Downloads the test script SCRIPT (plain, or enciphered under the script key) onto the\n"
            "simulator card, as the host's DownloadScript does: the status window waits for the\n"
            "card, writes the test file, keys and templates, and closes. Then perform the\n"
            "transaction with the card and run tavro upload. On the virtual reader the card keeps\n"
            "what it was given between runs, and its operator performs the transaction.\n\n"
            "%s%s",
            ScriptNameOptionUsage(), CardActionOptionsUsage().c_str());
        return 0;
    }
    if (parsed.Has("out")) throw UsageError("--out goes with upload and cycle, which hand over a log");
    CardActionSession action(parsed, 1);
    const std::string& script = action.script.Path();
    const int32_t status = action.server->DownloadScript(script);
    if (status == 0) std::printf("Script downloaded: %s\n", script.c_str());
    return CardActionOutcome("download", status, action);
}

}  // namespace TavroApp
