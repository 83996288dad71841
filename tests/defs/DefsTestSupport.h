#pragma once
// The default dictionary of defs/TermDef, loaded through the readers, and the
// raw lines of its files for the checks the readers cannot make on their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "interp/clsInterpretationDefs.h"

namespace DefsTest {

inline std::filesystem::path DefaultDir() { return TAVRO_DEFAULT_DEFS_DIR; }

inline std::string DefFile(const std::string& name) { return (DefaultDir() / name).string(); }

// The lines of a definition file, without their line ends.
inline std::vector<std::string> Lines(const std::string& name) {
    std::ifstream in(DefFile(name), std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + DefFile(name));
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

inline std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

inline bool IsUpperHex(const std::string& s) {
    if (s.empty() || s.size() % 2 != 0) return false;
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

// A tag or part name line of Tags.def or TagsDesc.def: the key and its text.
struct KeyedLine {
    std::string key, text;
    int line;
};

// The lines the readers of Tags.def, TagsDesc.def and SW1SW2.def take: not
// beginning with "*" and longer than five characters.
inline std::vector<KeyedLine> KeyedLines(const std::string& name, std::size_t keyLength = 0) {
    std::vector<KeyedLine> out;
    const auto lines = Lines(name);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.starts_with("*") || l.size() <= 5) continue;
        const auto at = keyLength ? keyLength : l.find(' ');
        out.push_back({l.substr(0, at), at < l.size() ? l.substr(at + 1) : "", static_cast<int>(i) + 1});
    }
    return out;
}

// One entry of TagInter.def: the tag line and the source line after it.
struct InterEntry {
    std::string tag, source;
    int line;
};

inline std::vector<InterEntry> InterEntries() {
    std::vector<InterEntry> out;
    const auto lines = Lines("TagInter.def");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].starts_with("*") || lines[i].size() <= 1) continue;
        const std::string source = i + 1 < lines.size() ? Trim(lines[i + 1]) : "";
        out.push_back({Trim(lines[i]), source, static_cast<int>(i) + 1});
        ++i;
    }
    return out;
}

// Loads all six files; the interpretation files come from the same folder,
// which stands in for the data root's TermDef.
inline void LoadDefaults(TavroServer::clsInterpretationDefs& defs) {
    ASSERT_EQ(defs.ReadCommandDef(DefFile("Command.def")), 0);
    ASSERT_EQ(defs.ReadSW1SW2Def(DefFile("SW1SW2.def")), 0);
    ASSERT_EQ(defs.ReadTagsDef(DefFile("Tags.def")), 0);
    ASSERT_EQ(defs.ReadTagsDescDef(DefFile("TagsDesc.def")), 0);
    ASSERT_EQ(defs.ReadTagInterDef(DefFile("TagInter.def")), 0);
    ASSERT_EQ(defs.ReadPrimDef(DefFile("Prim.def")), 0);
}

inline std::size_t Count(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
}

}  // namespace DefsTest
