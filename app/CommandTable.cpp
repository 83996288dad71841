// The table of tavro's subcommands. Each lives in its own file cmd_<name>.cpp.
#include "app/Args.h"
#include "app/Commands.h"

namespace TavroApp {

const std::vector<CommandEntry>& Commands() {
    static const std::vector<CommandEntry> table = {
        // One line a command, in the order `tavro --help` lists them.
    };
    return table;
}

}  // namespace TavroApp
