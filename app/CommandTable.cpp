// The table of tavro's subcommands. Each lives in its own file cmd_<name>.cpp
// and is declared in Commands.h; add one line here, in the order --help lists them.
#include "app/Args.h"
#include "app/Commands.h"

namespace TavroApp {

const std::vector<CommandEntry>& Commands() {
    static const std::vector<CommandEntry> table = {
        // {"name", "one-line summary", &RunName},
    };
    return table;
}

}  // namespace TavroApp
