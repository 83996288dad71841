#pragma once
// The records read from the definition files, and the note left for a line
// that a reader had to skip.
#include <string>
#include <unordered_map>
#include <vector>

namespace TavroServer {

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

struct TagInterDef {
    std::string Tag;
    std::string InterSourceType;         // "NONE", "ASCII", "PRIMITIVES", "FILE" or anything else
    std::string InterType;               // for "FILE": the interpretation file's first line
    std::vector<std::string> InterData;  // for "FILE": all its lines, the type line included
    // For a VALUES file: the text of each value, from its first line; built
    // when the file is read, as every analysed element of the tag looks here.
    std::unordered_map<std::string, std::string> ValueTexts = {};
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
