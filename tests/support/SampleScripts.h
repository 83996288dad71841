#pragma once
// The sample scripts a terminal can run: every plain script of the checkout's
// samples/scripts folder that holds expected terminal commands, by name.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace TavroTest {

inline std::string SampleScriptsFolder() { return std::string(TAVRO_SOURCE_DIR) + "/samples/scripts/"; }

inline std::vector<std::string> TransactionSampleScripts() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(SampleScriptsFolder())) {
        std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".txt" || name.find(".enc.") != std::string::npos) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (text.find("* > EXPECT TERMINAL COMMAND DATA >") == std::string::npos) continue;
        files.push_back(name);
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace TavroTest
