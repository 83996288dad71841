#pragma once
// Entry points of tavro's subcommands (one file cmd_<name>.cpp each).
#include <string>
#include <vector>

namespace TavroApp {

int RunEncrypt(const std::vector<std::string>& args);
int RunDecrypt(const std::vector<std::string>& args);
int RunHostlog(const std::vector<std::string>& args);
int RunLookup(const std::vector<std::string>& args);
int RunTlv(const std::vector<std::string>& args);

}  // namespace TavroApp
