// The default dictionary read through the readers: every line is taken, every
// name resolves, every bit fits its element, nothing is defined twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <set>

#include "DefsTestSupport.h"

namespace {

using namespace DefsTest;
using TavroServer::clsInterpretationDefs;

const std::string kUndefined = "* UNDEFINED TAG *";

// The lengths EMV gives the bit-coded elements (Book 3 Annex A and C, Book 4
// Annex A, Contactless Book C-3, common core IAD). A new BITS file needs its
// element here, so that the check below knows how many bytes it may use.
const std::map<std::string, std::size_t> kBitsElementLength = {
    {"95", 5},   {"9F0D", 5}, {"9F0E", 5}, {"9F0F", 5}, {"9B", 2},   {"82", 2},   {"9F07", 2}, {"9F33", 3},
    {"9F40", 5}, {"9F27", 1}, {"CVR0", 4}, {"ACVR", 5}, {"9F66", 4}, {"9F6C", 2}, {"MCVR", 6},
};

// A rule of Schemes.def that names an interpretation file, with the AID
// prefix of its section ("*" for any application).
struct SchemeFileRule {
    std::string aid, tag, file;
};

std::vector<SchemeFileRule> SchemeFileRules() {
    std::vector<SchemeFileRule> rules;
    std::string aid;
    for (const std::string& line : Lines(clsInterpretationDefs::kSchemesFileName)) {
        if (line.starts_with("AID=")) {
            aid = line.substr(4, line.find(' ') - 4);
            continue;
        }
        const auto source = line.find("=FILE=");
        if (source == std::string::npos) continue;
        rules.push_back({aid, line.substr(0, line.find_first_of("/=")), line.substr(source + 6)});
    }
    return rules;
}

class DefaultDefs : public ::testing::Test {
protected:
    void SetUp() override { LoadDefaults(defs); }
    clsInterpretationDefs defs{DefaultDir()};
};

TEST_F(DefaultDefs, ReadersSkipNoLine) {
    for (const auto& issue : defs.DefinitionIssues()) {
        ADD_FAILURE() << issue.File << ":" << issue.Line << ": " << issue.Reason;
    }
}

TEST_F(DefaultDefs, EveryTagHasOneNameAndOneDescription) {
    std::set<std::string> named, described;
    for (const auto& t : KeyedLines("Tags.def")) {
        EXPECT_TRUE(named.insert(t.key).second) << "Tags.def:" << t.line << ": " << t.key << " defined twice";
        EXPECT_EQ(defs.GetTagName(t.key), t.text) << "Tags.def:" << t.line;
        EXPECT_EQ(t.text.find(kUndefined), std::string::npos) << "Tags.def:" << t.line;
        EXPECT_EQ(t.text.find('*'), std::string::npos)
            << "Tags.def:" << t.line << ": '*' becomes '#' in the GENERATE AC section";
    }
    for (const auto& t : KeyedLines("TagsDesc.def")) {
        EXPECT_TRUE(described.insert(t.key).second) << "TagsDesc.def:" << t.line << ": " << t.key << " described twice";
        EXPECT_EQ(defs.GetTagDesc(t.key), t.text) << "TagsDesc.def:" << t.line;
        EXPECT_TRUE(named.count(t.key)) << "TagsDesc.def:" << t.line << ": " << t.key << " has no name in Tags.def";
    }
    for (const auto& tag : named) EXPECT_TRUE(described.count(tag)) << tag << " has no description";

    std::size_t hexTags = 0, privateGeneric = 0, parts = 0;
    for (const auto& tag : named) {
        // A key made of digits and A-F only is a tag and must read as upper-case hex bytes.
        const bool hexLooking = tag.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
        if (!hexLooking) {
            ++parts;
            continue;
        }
        EXPECT_TRUE(IsUpperHex(tag)) << tag << " is not upper-case hex bytes";
        if (tag == "00") continue;  // names padding, not a tag
        // Private-class tags without a public definition carry one generic name;
        // they do not count as defined elements.
        if (defs.GetTagName(tag) == "Proprietary Data Object (private class)") ++privateGeneric;
        else ++hexTags;
    }
    EXPECT_GE(hexTags, 250u);
    std::cout << "[ defs ] tags named: " << hexTags << ", private-class tags named generically: " << privateGeneric
              << ", part names: " << parts << "\n";
}

TEST_F(DefaultDefs, TagInterEntriesAreUniqueAndNameExistingFiles) {
    std::set<std::string> tags;
    for (const auto& e : InterEntries()) {
        EXPECT_TRUE(tags.insert(e.tag).second) << "TagInter.def:" << e.line << ": " << e.tag << " interpreted twice";
        EXPECT_EQ(defs.GetTag(e.tag).find(kUndefined), std::string::npos)
            << "TagInter.def:" << e.line << ": " << e.tag << " is not named in Tags.def";
        if (e.source.starts_with("FILE=")) {
            const std::string file = e.source.substr(5);
            EXPECT_TRUE(std::filesystem::is_regular_file(DefaultDir() / file))
                << "TagInter.def:" << e.line << ": " << file << " does not exist";
        } else {
            EXPECT_TRUE(e.source == "ASCII" || e.source == "NONE" || e.source == "PRIMITIVES")
                << "TagInter.def:" << e.line << ": source " << e.source;
        }
    }
}

// Every interpretation file in the folder, referenced or kept for a user to
// switch to: its type line and every line after it.
TEST_F(DefaultDefs, InterpretationFilesAreWellFormed) {
    // The tags that read each file, with the application that chooses it ("" for none).
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> tagsOfFile;
    for (const auto& e : InterEntries()) {
        if (e.source.starts_with("FILE=")) tagsOfFile[e.source.substr(5)].push_back({e.tag, ""});
    }
    for (const auto& r : SchemeFileRules()) tagsOfFile[r.file].push_back({r.tag, r.aid == "*" ? "" : r.aid});
    int files = 0;
    for (const auto& item : std::filesystem::directory_iterator(DefaultDir())) {
        const std::string name = item.path().filename().string();
        if (item.path().extension() != ".txt") continue;
        ++files;
        const auto lines = Lines(name);
        ASSERT_FALSE(lines.empty()) << name;
        const std::string& type = lines[0];
        ASSERT_TRUE(type == "VALUES" || type == "BITS" || type == "CONSTRUCT") << name << ": type " << type;
        std::set<std::string> keys;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::string& l = lines[i];
            const auto eq = l.find('=');
            ASSERT_NE(eq, std::string::npos) << name << ":" << i + 1 << ": no '='";
            const std::string key = l.substr(0, eq), text = l.substr(eq + 1);
            EXPECT_EQ(text.find('='), std::string::npos) << name << ":" << i + 1 << ": a second '=' cuts the text";
            EXPECT_FALSE(text.empty()) << name << ":" << i + 1;
            if (type == "VALUES") {
                EXPECT_TRUE(IsUpperHex(key)) << name << ":" << i + 1 << ": value " << key;
                EXPECT_TRUE(keys.insert(key).second) << name << ":" << i + 1 << ": value " << key << " twice";
            } else if (type == "BITS") {
                EXPECT_TRUE(keys.insert(key).second) << name << ":" << i + 1 << ": bit " << key << " twice";
            } else {
                EXPECT_EQ(defs.GetTag(key).find(kUndefined), std::string::npos)
                    << name << ":" << i + 1 << ": part " << key << " is not named in Tags.def";
                const bool last = i + 1 == lines.size();
                EXPECT_TRUE(text == "X" ? last : text.find_first_not_of("0123456789") == std::string::npos)
                    << name << ":" << i + 1 << ": size " << text;
            }
        }
        if (type == "BITS") {
            // Through the reader: with every bit of the element set, each line
            // of the file shows exactly once, so none lies outside the element.
            ASSERT_TRUE(tagsOfFile.count(name)) << name << ": no tag uses this BITS file";
            for (const auto& [tag, aid] : tagsOfFile[name]) {
                const auto length = kBitsElementLength.find(tag);
                ASSERT_NE(length, kBitsElementLength.end()) << tag << " (" << name << "): give its length above";
                const std::string allSet(length->second * 2, 'F');
                defs.SelectApplication(aid);
                const std::string text = defs.InterpretTag(tag, "", allSet, "");
                EXPECT_EQ(Count(text, "\n*\t\tByte "), lines.size() - 1) << tag << " with " << name;
            }
        }
    }
    EXPECT_GT(files, 20);
}

TEST_F(DefaultDefs, PrimBlocksNameKnownParts) {
    const auto lines = Lines("Prim.def");
    std::set<std::string> instructions;
    bool open = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string l = Trim(lines[i]);
        if (l.empty()) {
            open = false;
            continue;
        }
        const auto eq = l.find('=');
        if (!open) {
            if (l.starts_with("INS=")) {
                const std::string ins = l.substr(4);
                EXPECT_TRUE(IsUpperHex(ins) && ins.size() == 2) << "Prim.def:" << i + 1;
                EXPECT_TRUE(instructions.insert(ins).second) << "Prim.def:" << i + 1 << ": INS " << ins << " twice";
                open = true;
            } else {
                EXPECT_TRUE(l.starts_with("*")) << "Prim.def:" << i + 1 << ": stray line outside a block";
            }
            continue;
        }
        ASSERT_NE(eq, std::string::npos) << "Prim.def:" << i + 1 << ": a comment inside a block is read as a part";
        const std::string name = l.substr(0, eq), size = l.substr(eq + 1);
        EXPECT_NE(name, "INS") << "Prim.def:" << i + 1 << ": INS without an empty line before it";
        EXPECT_EQ(defs.GetTag(name).find(kUndefined), std::string::npos)
            << "Prim.def:" << i + 1 << ": part " << name << " is not named in Tags.def";
        EXPECT_TRUE(size == "X" || size.find_first_not_of("0123456789") == std::string::npos)
            << "Prim.def:" << i + 1 << ": size " << size;
    }
    EXPECT_EQ(instructions, (std::set<std::string>{"AE", "88", "A8", "A4"}));
}

TEST_F(DefaultDefs, StatusWordsAreReadAndRunsAreComplete) {
    std::set<std::string> words;
    for (const auto& s : KeyedLines("SW1SW2.def", 4)) {
        EXPECT_TRUE(IsUpperHex(s.key) && s.key.size() == 4) << "SW1SW2.def:" << s.line << ": " << s.key;
        EXPECT_TRUE(words.insert(s.key).second) << "SW1SW2.def:" << s.line << ": " << s.key << " twice";
        EXPECT_EQ(defs.GetSW1SW2(s.key), s.text) << "SW1SW2.def:" << s.line;
    }
    // Lookups are exact: each value of the runs needs its own line.
    const char* digits = "0123456789ABCDEF";
    for (int hi = 0; hi < 16; ++hi) {
        EXPECT_TRUE(words.count(std::string("63C") + digits[hi])) << "63C" << digits[hi];
        for (int lo = 0; lo < 16; ++lo) {
            const std::string xx = std::string(1, digits[hi]) + digits[lo];
            EXPECT_TRUE(words.count("61" + xx)) << "61" << xx;
            EXPECT_TRUE(words.count("6C" + xx)) << "6C" << xx;
        }
    }
    std::cout << "[ defs ] status words: " << words.size() << "\n";
}

// Command.def: every line inside a block is one of the four keys, every block
// is complete, and each is the one a lookup of its class and instruction finds.
TEST_F(DefaultDefs, EveryCommandBlockIsTheOneALookupFinds) {
    struct Block {
        std::string cla, ins, name, type;
        int line;
    };
    std::vector<Block> blocks;
    const auto lines = Lines("Command.def");
    bool open = false;
    Block b;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        const int n = static_cast<int>(i) + 1;
        if (l == "BEGIN") {
            EXPECT_FALSE(open) << "Command.def:" << n << ": BEGIN inside a block";
            b = Block{"", "", "", "", n};
            open = true;
        } else if (l == "END") {
            EXPECT_TRUE(open) << "Command.def:" << n << ": END outside a block";
            blocks.push_back(b);
            open = false;
        } else if (open) {
            const auto eq = l.find('=');
            ASSERT_NE(eq, std::string::npos) << "Command.def:" << n;
            const std::string key = l.substr(0, eq), value = l.substr(eq + 1);
            if (key == "CLA") b.cla = value;
            else if (key == "INS") b.ins = value;
            else if (key == "COMMAND NAME") b.name = value;
            else if (key == "APDU TYPE") b.type = value;
            else ADD_FAILURE() << "Command.def:" << n << ": key " << key << " is ignored by the reader";
        } else {
            EXPECT_TRUE(l.empty() || l.starts_with("*")) << "Command.def:" << n << ": stray line";
        }
    }
    EXPECT_FALSE(open) << "Command.def ends inside a block";
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& c : blocks) {
        EXPECT_TRUE(c.cla.empty() || (IsUpperHex(c.cla) && c.cla.size() == 2)) << "Command.def:" << c.line;
        EXPECT_TRUE(IsUpperHex(c.ins) && c.ins.size() == 2) << "Command.def:" << c.line;
        EXPECT_FALSE(c.name.empty()) << "Command.def:" << c.line;
        EXPECT_TRUE(c.type == "Input" || c.type == "Output") << "Command.def:" << c.line << ": " << c.type;
        EXPECT_TRUE(seen.insert({c.cla, c.ins}).second) << "Command.def:" << c.line << ": defined twice";
        // Class 01 (logical channel 1) has no block of its own: it reaches the catch-all.
        const std::string cla = c.cla.empty() ? "01" : c.cla;
        EXPECT_EQ(defs.GetCommandName(cla, c.ins), c.name) << "Command.def:" << c.line << " is shadowed";
        EXPECT_EQ(defs.IsCommandTypeInput(cla, c.ins), c.type == "Input") << "Command.def:" << c.line;
    }
}

TEST(DefaultDefsGenerated, CountsForTheRecord) {
    std::size_t bits = 0, values = 0;
    for (const auto& e : InterEntries()) {
        if (!e.source.starts_with("FILE=")) continue;
        const auto type = Lines(e.source.substr(5)).at(0);
        bits += type == "BITS";
        values += type == "VALUES";
    }
    std::cout << "[ defs ] bit-coded elements: " << bits << ", value-coded elements: " << values << "\n";
    EXPECT_GE(bits, 14u);
    EXPECT_GE(values, 15u);
}

}  // namespace
