// tavro upload: the card's log after the transaction, in the status window.
#include <cstdio>

#include "app/Args.h"
#include "app/CardActionOptions.h"
#include "app/Commands.h"
#include "server/KestrixTavroServer.h"

namespace TavroApp {

int RunUpload(const std::vector<std::string>& args) {
    std::set<std::string> flags = CardActionFlags();
    flags.insert("force");
    Args parsed(args, CardActionValuedOptions(), flags);
    if (parsed.Has("help")) {
        std::printf(
            "Usage: tavro upload [--force] [--out FILE] [OPTIONS]\n"
            "Waits for the card's return and for a log on it, then uploads the card's record of\n"
            "the terminal's commands and writes the interpreted log (hex ciphertext under the log\n"
            "key when one is given) to FILE or standard output, as the host's UploadLog does.\n\n"
            "  --force       upload from any card present, whether or not it shows a log\n"
            "  --no-script   no card work: the window waits for STOP and the log is empty\n"
            "  --out FILE    write the log to FILE (replaced whole) instead of standard output (-)\n\n"
            "%s",
            CardActionOptionsUsage().c_str());
        return 0;
    }
    CardActionSession action(parsed, 0);
    const auto& server = *action.server;
    const int32_t status = action.server->UploadLog(parsed.Has("force"));
    if (status == 0) {
        if (!HandOverLog("upload", server, action.options)) return NoLogOutcome("upload", action.options);
        if (!server.GetUploadTestFileName().empty())
            std::fprintf(stderr, "Test file on the card: %s\n", server.GetUploadTestFileName().c_str());
    }
    return CardActionOutcome("upload", status, action);
}

}  // namespace TavroApp
