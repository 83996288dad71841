#pragma once
// A log generated offline from a small script and a card record text, with the
// default dictionary, and the log cut into its command blocks.
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "core/Sleeper.h"
#include "interp/DefinitionFiles.h"
#include "interp/clsInterpretationDefs.h"
#include "simcard/LogOffline.h"
#include "simcard/clsJavaCard.h"

namespace LogTest {

inline std::string DefaultDefsDirText() { return std::string(TAVRO_DEFAULT_DEFS_DIR) + "/"; }

inline std::unique_ptr<TavroServer::clsInterpretationDefs> DefaultDefinitions() {
    auto defs = std::make_unique<TavroServer::clsInterpretationDefs>(std::string(TAVRO_DEFAULT_DEFS_DIR));
    TavroServer::ReadDefinitionFiles(*defs, TavroServer::DefaultDefinitionPaths(DefaultDefsDirText()));
    return defs;
}

inline std::string Expect(const std::string& command) { return "* > EXPECT TERMINAL COMMAND DATA > " + command; }

inline std::string Script(std::initializer_list<std::string> lines) {
    std::string text = "***** Kestrix Terminal Test Script\n";
    for (const auto& l : lines) text += l + "\n";
    return text + "*** End of Terminal Test Script ***\n";
}

inline std::string Record(std::initializer_list<std::string> lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

inline constexpr uint32_t kT0 = 1;
inline constexpr uint32_t kT1 = 2;

// The blocks of the command section: each runs from its name line (the line
// before a "T - " line) to the next name line or the end line.
inline std::vector<std::string> Blocks(const std::string& log) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < log.size()) {
        std::size_t end = log.find('\n', pos);
        if (end == std::string::npos) end = log.size();
        lines.push_back(log.substr(pos, end - pos));
        pos = end + 1;
    }
    std::vector<std::string> blocks;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i + 1].rfind("T - ", 0) == 0) blocks.emplace_back();
        if (lines[i] == "*** End of Terminal Test Log File ***") break;
        if (!blocks.empty()) blocks.back() += lines[i] + "\n";
    }
    // The end line is led by an empty line that belongs to the section's end.
    if (!blocks.empty() && blocks.back().size() >= 2) blocks.back().pop_back();
    return blocks;
}

struct LogRun {
    std::unique_ptr<TavroServer::clsInterpretationDefs> defs = DefaultDefinitions();
    std::unique_ptr<Norvane::SmartCard::CWinScard> reader;
    std::unique_ptr<TavroServer::clsJavaCard> card;
    Tavro::MemorySettings settings;
    Tavro::FastSleeper sleeper;
    TavroServer::RecordedTransaction recorded;
    bool failed = false;
    std::string log;
    std::vector<std::string> blocks;

    LogRun(const std::string& script, const std::string& record, uint32_t protocol = kT1,
           std::vector<uint8_t> atr = {0x3B, 0x02, 0x14, 0x50}) {
        reader = TavroServer::MakeOfflineReader(atr, protocol);
        card = std::make_unique<TavroServer::clsJavaCard>(*reader, false);
        card->Interpretations = defs.get();
        card->csAppName = "App";
        card->m_Settings = &settings;
        card->m_Sleeper = &sleeper;
        const TavroServer::clsInterpretationDefs& lookups = *defs;
        recorded = TavroServer::RecordFromScript(
            TavroServer::TextHolder(script), "T1.txt",
            [&lookups](const std::string& cla, const std::string& ins) { return lookups.IsCommandTypeInput(cla, ins); },
            record);
        recorded.csVersion = "07.05";
    }
    // Uses the recorded transaction (changed as a test likes) and makes the log.
    LogRun& Run() {
        card->UseRecordedTransaction(recorded);
        failed = card->PrepareLog();
        log = card->m_Log.Text();
        blocks = Blocks(log);
        return *this;
    }
};

}  // namespace LogTest
