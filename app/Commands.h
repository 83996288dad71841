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
int RunReaders(const std::vector<std::string>& args);
int RunAtr(const std::vector<std::string>& args);
int RunVersion(const std::vector<std::string>& args);
int RunScriptName(const std::vector<std::string>& args);
int RunEncode(const std::vector<std::string>& args);
int RunInterpret(const std::vector<std::string>& args);
int RunDownload(const std::vector<std::string>& args);
int RunUpload(const std::vector<std::string>& args);
int RunCycle(const std::vector<std::string>& args);

int RunCard(const std::vector<std::string>& args);
int RunCampaign(const std::vector<std::string>& words);
int RunVcard(const std::vector<std::string>& args);
int RunTerminal(const std::vector<std::string>& args);

}  // namespace TavroApp
