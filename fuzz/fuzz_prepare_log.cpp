// PrepareLog on a fuzzed record: the card's record of terminal commands, the
// test file of a script as a download leaves it, and the Generate AC responses
// the card logged. A record it cannot interpret is a failure (true and
// "Fail in PrepareLog; ..." in ErrorMessage, with the failure files saved in
// the data root, here the scratch folder); nothing may throw.
//
// Input: four sections separated by a line "====":
//   words: the card version first (default 07.05), then any of "NEW" (newer
//     record layout), "T0" (the applet under T=0), "8C", "444C" (record rewrites),
//     "DATA" (the log also kept as blocks, as `tavro interpret --json` asks);
//   the test script; the record text (one command in hex a line); the logged
//   Generate AC responses, one a line (hex digits only).
// A script that a download refuses, or a record line that is not whole bytes
// of hex, is refused before the log as `tavro interpret` refuses it.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Checked.h"
#include "core/Settings.h"
#include "core/Sleeper.h"
#include "simcard/LogOffline.h"
#include "simcard/clsJavaCard.h"
#include "support/DefinitionFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TavroFuzz::KeepFilesInScratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const auto sections = TavroFuzz::SplitSections(TavroFuzz::AsText(data, size), "\n====\n", 4);
    const std::vector<std::string> words = TavroFuzz::SplitSections(sections[0], " ");
    auto has = [&words](const char* word) {
        for (std::size_t i = 1; i < words.size(); ++i)
            if (words[i] == word) return true;
        return false;
    };

    TavroServer::clsInterpretationDefs defs = TavroFuzz::DefaultDefinitions();
    TavroServer::RecordedTransaction recorded;
    try {
        const std::string record = TavroServer::NormaliseRecordText(sections[2]);
        recorded = TavroServer::RecordFromScript(
            TavroServer::TextHolder(sections[1]), "Fuzz.txt",
            [&defs](const std::string& cla, const std::string& ins) { return defs.IsCommandTypeInput(cla, ins); },
            record);
    } catch (const TavroServer::RecordTextError& e) {
        TavroFuzz::Show("record", true, e.what());
        return 0;
    } catch (const std::runtime_error& e) {
        TavroFuzz::Show("script", true, e.what());  // one a download refuses
        return 0;
    }
    recorded.csVersion = words[0].empty() ? "07.05" : words[0];
    recorded.bNewLogging = has("NEW");
    recorded.bAppletT0 = has("T0");
    recorded.bFudge8C = has("8C");
    recorded.bFudge444C = has("444C");
    for (const std::string& line : TavroFuzz::SplitSections(sections[3], "\n"))
        if (std::string hex = TavroFuzz::HexDigitsOnly(line); !hex.empty()) recorded.GACResponses.push_back(hex);

    const auto reader = TavroServer::MakeOfflineReader({0x3B, 0x02, 0x14, 0x50}, has("T0") ? 1 : 2);
    Tavro::MemorySettings settings;
    Tavro::FastSleeper sleeper;
    TavroServer::clsJavaCard card(*reader, false);
    card.Interpretations = &defs;
    card.csAppName = "KestrixTavro : AcceptanceTest";
    card.m_Settings = &settings;
    card.m_Sleeper = &sleeper;
    card.bKeepLogData = has("DATA");
    // The areas are decoded as an upload decodes them; an area shorter than
    // its index says throws CutError, DecodeTestFileData's documented failure,
    // which tavro interpret reports. (An expected command without response
    // lines encodes to an index entry whose response record is missing.)
    try {
        card.UseRecordedTransaction(recorded);
    } catch (const Tavro::CutError& e) {
        TavroFuzz::Show("UseRecordedTransaction", true, e.what());
        return 0;
    }
    const bool failed = card.PrepareLog();
    TavroFuzz::Show("PrepareLog", failed, failed ? card.ErrorMessage : card.m_Log.Text().substr(0, 200));
    return 0;
}
