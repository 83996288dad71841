#pragma once
// A clsJavaCard over a scripted card, with the command kinds of a small
// Command.def, and scripts built from their lines.
#include <initializer_list>
#include <memory>
#include <string>

#include "interp/clsInterpretationDefs.h"
#include "simcard/clsJavaCard.h"
#include "support/ScriptedCard.h"

namespace SimcardTest {

// The small definition files of these tests.
inline std::string DataDir() { return std::string(TAVRO_SOURCE_DIR) + "/tests/simcard/data"; }
inline std::string CommandDefPath() { return DataDir() + "/Command.def"; }

// A script of these lines between the two marker lines, ending with LF (so
// its last line is empty, as in a file).
inline std::string ScriptText(std::initializer_list<std::string> lines) {
    std::string text = "***** Kestrix Terminal Test Script\n";
    for (const auto& l : lines) text += l + "\n";
    return text + "*** End of Terminal Test Script ***\n";
}

inline std::string Expect(const std::string& command) { return "* > EXPECT TERMINAL COMMAND DATA > " + command; }

// n bytes of the given byte value as hex.
inline std::string Bytes(std::size_t n, const std::string& byte = "A5") {
    std::string s;
    s.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) s += byte;
    return s;
}

struct Card {
    TavroTest::ScriptedCard* scripted;
    std::unique_ptr<Norvane::SmartCard::CWinScard> reader;
    TavroServer::clsInterpretationDefs defs{DataDir()};
    std::unique_ptr<TavroServer::clsJavaCard> java;

    explicit Card(uint32_t protocol = TavroTest::ScriptedCard::kT1, bool vetra = false) {
        auto made = TavroTest::MakeScriptedReader(protocol);
        scripted = made.card;
        reader = std::move(made.reader);
        defs.ReadCommandDef(CommandDefPath());
        java = std::make_unique<TavroServer::clsJavaCard>(*reader, vetra);
        java->Interpretations = &defs;
        java->bNewJavaCard = true;
        java->csTestFile = "C:\\Scripts\\T1.txt";
    }
    void Script(const std::string& text) { java->m_Script.SetText(text); }
};

}  // namespace SimcardTest
