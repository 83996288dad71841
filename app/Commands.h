#pragma once
// Entry points of tavro's subcommands (one file cmd_<name>.cpp each).
#include <string>
#include <vector>

namespace TavroApp {

}  // namespace TavroApp
