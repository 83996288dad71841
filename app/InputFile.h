#pragma once
// The files tavro's commands read, where a user may also give "-" for
// standard input, as cat, scriptor and opensc-tool take it. /dev/stdin and
// other pipes (a shell's <(...)) are read as they are: not refused for not
// being regular files.
#include <string>
#include <utility>
#include <vector>

#include "app/Args.h"
#include "core/BoundedRead.h"

namespace TavroApp {

// "-": standard input.
bool IsStandardInput(const std::string& path);

// Whether the command can try to read path: "-", or a path that is there and
// not a folder (a regular file, /dev/stdin, a pipe).
bool IsReadableInput(const std::string& path);

// The whole of path, or of standard input for "-", under kind's bound
// (core/BoundedRead.h). Throws Tavro::FileReadError naming the file.
std::string ReadInput(const std::string& path, const Tavro::FileKind& kind);

// A script or DES text as the script layer reads one (line ends made LF),
// from path or standard input. Throws TavroServer::ScriptFileError.
std::string ReadScriptInput(const std::string& path);

// The path a key file option names: /dev/stdin for "-", so that the key
// file's checks (owner-only, bounded) apply to what standard input is.
std::string KeyFilePath(const std::string& option);

// For a command that reads more than one file: at most one of them may be
// standard input, among the file words and the file options (--script,
// --record, --test-plan, --defs and the key files). Throws UsageError naming them.
void AtMostOneStandardInput(const Args& args);

}  // namespace TavroApp
