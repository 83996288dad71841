// tavro tlv: the TLV analysis of a response's data, as the log shows it.
#include <cstdio>
#include <set>

#include "app/Args.h"
#include "app/Commands.h"
#include "app/DefOptions.h"

namespace TavroApp {

int RunTlv(const std::vector<std::string>& args) {
    std::set<std::string> valued = DefValuedOptions();
    valued.insert({"command", "previous"});
    std::set<std::string> flags = DefFlags();
    flags.insert("help");
    Args parsed(args, valued, flags);
    if (parsed.Has("help")) {
        std::printf("Usage: tavro tlv [OPTIONS] HEX\n"
                    "Prints the TLV analysis of HEX, the data field of a card response without SW1 SW2, as\n"
                    "the log shows it under the response, then a line feed. The command decides how\n"
                    "template values are split (Prim.def) and whether the data is a GET CHALLENGE answer\n"
                    "(command 0084000000); for the answer to a GET RESPONSE give the command before it.\n\n"
                    "Options:\n"
                    "  --command HEX       the command APDU that the response answers (default: none)\n"
                    "  --previous HEX      the command before it in the log (default: none)\n"
                    "%s"
                    "  --help              show this text\n",
                    DefOptionsHelp());
        return 0;
    }
    parsed.ExpectPositional(1, "HEX, the response data");
    const std::string data = HexArgument(parsed.Positional()[0], "response data");
    const std::string command = HexArgument(parsed.ValueOr("command", ""), "--command");
    const std::string previous = HexArgument(parsed.ValueOr("previous", ""), "--previous");

    auto defs = LoadDefinitions(parsed, "tlv");
    defs->csLastCommandData = previous;
    const std::string text = defs->AnalyseTLV(data, command, "") + "\n";
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "tavro tlv: writing to standard output failed\n");
        return 1;
    }
    return 0;
}

}  // namespace TavroApp
