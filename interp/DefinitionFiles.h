#pragma once
// The seven definition file paths that the server keeps, their defaults, the
// host's "name=path" list that changes them, and the order in which the six
// readers are run.
#include <cstdint>
#include <string>

namespace TavroServer {

class clsInterpretationDefs;

struct DefinitionPaths {
    std::string CommandDef;
    std::string CommDataDef;  // kept for the host; no reader uses it
    std::string PrimDef;
    std::string SW1SW2Def;
    std::string TagInterDef;
    std::string TagsDef;
    std::string TagsDescDef;
};

// Every path in dirText (a folder with its trailing separator, as
// Tavro::DirText gives it) followed by the file's own name: "Command.def",
// "CommData.def", "Prim.def", "SW1SW2.def", "TagInter.def", "Tags.def",
// "TagsDesc.def".
DefinitionPaths DefaultDefinitionPaths(const std::string& dirText);

// What SetDefFiles does: all seven paths back to the defaults in dirText, then
// each line of list (CR, LF or CR LF) of the form "<file name>=<path>" whose
// name is one of the seven exactly (case-sensitive, untrimmed) sets that path to
// the text between the first "=" and the next "=" or the end of the line. Other
// lines are ignored.
DefinitionPaths ApplyDefFilesList(const std::string& list, const std::string& dirText);

// The tables a command looks in.
enum class DefinitionTables {
    All,
    // Those of the TLV analysis: Tags.def, TagInter.def (with its
    // interpretation files and Schemes.def) and Prim.def. Command.def,
    // SW1SW2.def and TagsDesc.def are read and checked but not kept.
    TlvAnalysis,
};

// What ReadDefFiles does: ReadCommandDef, ReadSW1SW2Def, ReadTagsDef,
// ReadTagsDescDef, ReadTagInterDef, ReadPrimDef in this order, stopping at the
// first non-zero result and returning it; 0 when all give 0. A file that exists
// but cannot be read throws (std::runtime_error) out of the reader unchanged.
int32_t ReadDefinitionFiles(clsInterpretationDefs& defs, const DefinitionPaths& paths);
// The same with the tables a command needs: a file whose table is not wanted
// is checked as its reader would read it (the same result, exception and
// notes on its lines) and its table left empty, so that a short command does
// not build tables it never looks in.
int32_t ReadDefinitionFiles(clsInterpretationDefs& defs, const DefinitionPaths& paths, DefinitionTables tables);

}  // namespace TavroServer
