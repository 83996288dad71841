#include "ProtocolRun.h"

#include <time.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "cardlib/CWinScard.h"
#include "cardlib/ReaderBackend.h"
#include "devices/VirtualCardFactory.h"
#include "interp/DefinitionFiles.h"
#include "script/clsTermScript.h"

namespace TavroBench {

namespace {
const std::string kSamples = std::string(TAVRO_SOURCE_DIR) + "/samples/scripts/";
}

std::string SamplePath(const std::string& file) { return kSamples + file; }

std::vector<std::string> SampleScripts() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(kSamples)) {
        const std::string name = entry.path().filename().string();
        // The enciphered sample is sample 1 again.
        if (entry.path().extension() != ".txt" || name.find(".enc.") != std::string::npos) continue;
        if (TavroDevices::ReadScriptFile(entry.path()).find("* > EXPECT TERMINAL COMMAND DATA >") == std::string::npos)
            continue;
        files.push_back(name);
    }
    std::sort(files.begin(), files.end());
    return files;
}

void LoadDefaultDefinitions(TavroServer::clsInterpretationDefs& defs) {
    const std::string dir = std::string(TAVRO_DEFAULT_DEFS_DIR) + "/";
    if (TavroServer::ReadDefinitionFiles(defs, TavroServer::DefaultDefinitionPaths(dir)) != 0)
        throw std::runtime_error("the default definition files in " + dir + " could not be read");
}

TavroDevices::CardState FreshCard(TavroDevices::Protocol protocol, const std::string& version) {
    TavroDevices::CardState fresh;
    fresh.variant.protocol = protocol;
    fresh.variant.SetVersionText(version);
    return fresh;
}

std::string DownloadSample(Norvane::SmartCard::CardDevice& card, const std::string& file,
                           TavroServer::clsInterpretationDefs& defs) {
    Norvane::SmartCard::CWinScard reader(Norvane::SmartCard::MakeVirtualBackend(card));
    if (reader.EstablishContext(0) != 0 || reader.Connect("Kestrix Virtual Reader 0", 2) != 0)
        return "the virtual reader did not connect";
    TavroServer::clsTermScript script(reader, false);
    script.Interpretations = &defs;
    if (!script.InitialiseScript(SamplePath(file), "")) return file + ": " + script.ErrorText();
    script.ScriptFilename = file;  // the card's name holds 63 characters
    if (!script.DownloadToICC()) return file + ": " + script.ErrorText();
    reader.DisConnect();
    return {};
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace TavroBench
