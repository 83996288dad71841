#pragma once
// The records read from the definition files, and the note left for a line
// that a reader had to skip.
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace TavroServer {

// The lines of one interpretation file, read-only. Several tags name the same
// file (currencies, countries, TVR bits): they share one copy of its lines
// instead of each holding its own.
class InterpretationLines {
public:
    InterpretationLines() = default;
    explicit InterpretationLines(std::vector<std::string> lines)
        : lines_(std::make_shared<const std::vector<std::string>>(std::move(lines))) {}
    InterpretationLines(std::initializer_list<std::string> lines)
        : InterpretationLines(std::vector<std::string>(lines)) {}

    const std::string* begin() const { return lines_ ? lines_->data() : nullptr; }
    const std::string* end() const { return begin() + size(); }
    std::size_t size() const { return lines_ ? lines_->size() : 0; }
    bool empty() const { return size() == 0; }
    const std::string& operator[](std::size_t i) const { return (*lines_)[i]; }
    const std::string& front() const { return (*lines_).front(); }

private:
    std::shared_ptr<const std::vector<std::string>> lines_;
};

struct CommandDef {
    std::string CLA;  // empty: any class
    std::string INS;
    std::string CommandName;
    std::string APDUtype;  // "Input": the command carries a data field to the card
};

struct SW1SW2Def {
    std::string SW1SW2;
    std::string Description;
};

struct TagDef {
    std::string Tag;
    std::string Name;
};

struct TagDescDef {
    std::string Tag;
    std::string Description;
};

// A line "byte/bit=text" of a BITS interpretation file.
// The text of each value of a VALUES interpretation file, read-only and
// shared, like the file's lines, by every tag that names the file.
class ValueTextTable {
public:
    using Map = std::unordered_map<std::string, std::string>;
    ValueTextTable() = default;
    explicit ValueTextTable(Map texts) : texts_(std::make_shared<const Map>(std::move(texts))) {}

    // As the map's own: the value's text, or end() when it has none.
    Map::const_iterator find(const std::string& value) const {
        return texts_ ? texts_->find(value) : Map::const_iterator();
    }
    Map::const_iterator end() const { return texts_ ? texts_->end() : Map::const_iterator(); }
    std::size_t size() const { return texts_ ? texts_->size() : 0; }

private:
    std::shared_ptr<const Map> texts_;
};

struct BitReading {
    int Byte = 0;           // from 1
    int Bit = 0;            // 1 to 8
    std::string_view Text;  // in the file's lines, which the entry holds
};

struct TagInterDef {
    std::string Tag;
    std::string InterSourceType;    // "NONE", "ASCII", "PRIMITIVES", "FILE" or anything else
    std::string InterType;          // for "FILE": the interpretation file's first line
    InterpretationLines InterData;  // for "FILE": all its lines, the type line included
    // For a VALUES file: the text of each value, from its first line; built
    // when the file is read, as every analysed element of the tag looks here.
    ValueTextTable ValueTexts = {};
    // For a BITS file: its usable "byte/bit=text" lines in file order, as the
    // analysis shows a set bit; built when the file is read, like ValueTexts.
    std::vector<BitReading> BitReadings = {};
};

struct PrimDef {
    std::string INS;
    std::vector<std::string> InterData;  // name=size lines, trimmed, non-empty
};

// A line of a definition or interpretation file that could not be read as the
// file's format wants; the reader skipped it (or kept what it could) and says so.
struct DefinitionIssue {
    std::string File;
    int Line = 0;  // from 1; 0 when the note is about the file as a whole
    std::string Reason;
};

}  // namespace TavroServer
