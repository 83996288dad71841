#pragma once
// The records read from the definition files, and the note left for a line
// that a reader had to skip.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace TavroServer {

// The lines of one interpretation file, read-only. Several tags name the same
// file (currencies, countries, TVR bits): they share one copy of its lines
// instead of each holding its own. The lines are views into the file's text,
// kept whole here, so that reading a file allocates once, not once a line.
class InterpretationLines {
public:
    InterpretationLines() = default;
    // The lines of a file's text, split at CR LF, CR or LF as the readers split.
    explicit InterpretationLines(std::string text);
    // Lines given one by one, as a caller building an entry by hand has them.
    InterpretationLines(std::initializer_list<std::string> lines);

    const std::string_view* begin() const { return lines_ ? lines_->views.data() : nullptr; }
    const std::string_view* end() const { return begin() + size(); }
    std::size_t size() const { return lines_ ? lines_->views.size() : 0; }
    bool empty() const { return size() == 0; }
    std::string_view operator[](std::size_t i) const { return lines_->views[i]; }
    std::string_view front() const { return lines_->views.front(); }

private:
    struct Storage {
        std::vector<std::string> texts;       // the file's whole text, or the lines given one by one
        std::vector<std::string_view> views;  // into texts, which never change after
    };
    std::shared_ptr<const Storage> lines_;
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

// What a Tags.def name holds to say that the tag is not defined.
inline constexpr std::string_view kUndefinedTagMark = "* UNDEFINED TAG *";

struct TagDef {
    std::string Tag;
    std::string Name;
    // The name holds "* UNDEFINED TAG *": the tag is shown as undefined.
    // Worked out when the file is read, as every analysed element looks here.
    bool NamedUndefined = false;
};

struct TagDescDef {
    std::string Tag;
    std::string Description;
};

// The text of each value of a VALUES interpretation file, read-only and
// shared, like the file's lines, by every tag that names the file. Values and
// texts are views into those lines, which the table holds.
//
// The values are kept in file order with an open-addressed index of them
// (linear probing, a power of two slots, at most half of them used) rather
// than a node a value: the files are read at every start, and a node each was
// an allocation each.
class ValueTextTable {
public:
    ValueTextTable() = default;
    // The texts of the lines holding "=": the value before the first "=",
    // the text after it up to the next one; the first line giving a value
    // keeps it.
    explicit ValueTextTable(InterpretationLines lines);

    // The value's text, or nullptr when it has none.
    const std::string_view* Find(std::string_view value) const;
    std::size_t size() const { return texts_ ? texts_->texts.size() : 0; }

private:
    struct ValueText {
        std::string_view value;
        std::string_view text;
    };
    struct Held {
        InterpretationLines lines;     // what the views of texts point into
        std::vector<ValueText> texts;  // the first of each value, in file order
        // A power of two of slots, each 0 (free) or the index in texts plus one.
        std::vector<std::uint32_t> slots;
    };
    // The slot that holds value, or the free slot where it would go.
    static std::size_t SlotOf(const Held& held, std::string_view value);
    std::shared_ptr<const Held> texts_;
};

// A line "byte/bit=text" of a BITS interpretation file.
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
