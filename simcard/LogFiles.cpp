#include "simcard/LogFiles.h"

#include <stdexcept>

#include "core/DataRoot.h"
#include "core/PrivateFile.h"
#include "core/Settings.h"

namespace TavroServer {

namespace fs = std::filesystem;

std::string SaveLogFailureFiles(const Tavro::Settings* settings, const std::string& partialLog,
                                const std::string& cardLogText) {
    std::string problems;
    fs::path root;
    try {
        const Tavro::MemorySettings none;
        root = Tavro::DataRoot(settings ? *settings : none);
    } catch (const std::exception& e) {
        return std::string("The log files were not saved: ") + e.what();
    }
    const struct {
        const char* name;
        const std::string& text;
    } files[] = {{kPartialLogFileName, partialLog}, {kCardLogTextFileName, cardLogText}};
    for (const auto& f : files) {
        try {
            Tavro::WriteOwnerOnlyFile(root / f.name, f.text);
        } catch (const std::exception& e) {
            if (!problems.empty()) problems += "\n";
            problems += std::string("Not saved: ") + e.what();
        }
    }
    return problems;
}

}  // namespace TavroServer
