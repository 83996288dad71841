#pragma once
// The data root: the tool's fixed folder "C:\Kestrix50\".
//
// Resolved as the environment value KESTRIX50_HOME, else the setting DataRoot,
// else C:\Kestrix50 on Windows and $XDG_DATA_HOME/Kestrix50
// (~/.local/share/Kestrix50) elsewhere. Its TermDef/ folder holds the definition
// files; a missing one is seeded from the installed defaults.
#include <filesystem>
#include <string>
#include <vector>

namespace Tavro {

class Settings;

std::filesystem::path DataRoot(const Settings& settings);

// Whether KESTRIX50_HOME names the data root, so that finding it reads no
// setting: a command that needs no other setting can then make none.
bool DataRootNeedsNoSettings();

// DataRoot()/TermDef: the tool's "C:\Kestrix50\TermDef\".
std::filesystem::path TermDefDir(const Settings& settings);

// The folder of the default definition files shipped with the product: the
// environment value TAVRO_DEFAULT_DEFS, else the installed folder, else the
// source tree's defs/TermDef (an uninstalled build).
std::filesystem::path DefaultDefsDir();

// Copies every file of defaults that termDef lacks into termDef (made when
// missing), each through a temporary file and a rename. A file that is there
// is never overwritten, except an earlier copy left empty or cut short in the
// middle of a line. Returns the names copied. Throws std::runtime_error naming
// every file that could not be copied and why (the others are copied), or
// std::filesystem::filesystem_error when the folder cannot be made.
std::vector<std::string> SeedTermDef(const std::filesystem::path& termDef, const std::filesystem::path& defaults);

// The path as the tool's strings carry it, with a trailing separator.
std::string DirText(const std::filesystem::path& dir);

}  // namespace Tavro
