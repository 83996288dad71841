#pragma once
// The definition-file options shared by the commands that interpret:
//   --defs LISTFILE   a file holding a SetDefFiles list ("Tags.def=/path/Tags.def" lines)
//   --defs-dir DIR    all seven definition files, and the interpretation files, in DIR
//   --verbose         the lines the readers skipped, on standard error
// Without them the data root's TermDef/ is used, seeded from the default
// definition files where it lacks one.
#include <memory>
#include <set>
#include <string>

#include "app/Args.h"
#include "app/HexArgument.h"
#include "interp/DefinitionFiles.h"
#include "interp/clsInterpretationDefs.h"

namespace TavroApp {

// Option names to add to a command's valued options and flags.
const std::set<std::string>& DefValuedOptions();
const std::set<std::string>& DefFlags();

// The --help lines of these options.
const char* DefOptionsHelp();

// The text of a --defs list: a file, "-" or another stream, under the list's
// bound (core/BoundedRead.h); the list and another file of the command cannot
// both be standard input. Throws UsageError or std::runtime_error naming it.
std::string ReadDefinitionList(const Args& args, const std::string& path);

// Reads the definition files as the options say, keeping the tables the
// command looks in (every file is checked whatever it keeps). Throws
// std::runtime_error with a one-line reason when a file that the reading needs
// is missing or unreadable.
std::unique_ptr<TavroServer::clsInterpretationDefs> LoadDefinitions(
    const Args& args, const char* command, TavroServer::DefinitionTables tables = TavroServer::DefinitionTables::All);

}  // namespace TavroApp
