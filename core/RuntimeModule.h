#pragma once
// Modules that the server library loads at run time (the settings store over
// QSettings, the Qt views), so that a program loads a toolkit only when it
// uses it. They live in the folder kestrix-tavro/ beside the library that
// loads them; code of the build tree (the library there, or a test program
// that links the pieces statically) finds them in the build tree's
// kestrix-tavro/.
#include <filesystem>
#include <string>

namespace Tavro {

inline constexpr const char* kModuleFolder = "kestrix-tavro";

// The file this code was loaded from, canonical: the server library when
// installed, or a program of the build tree that links the pieces
// statically. Empty when it cannot be told.
std::filesystem::path LoadedFrom();

// Whether this code was loaded from the build tree rather than an installed copy.
bool LoadedFromBuildTree();
// The same for loadedFrom, what LoadedFrom() gave: a caller that needs both
// asks the dynamic loader and the file system once.
bool LoadedFromBuildTree(const std::filesystem::path& loadedFrom);

// Opens the module named file. Never closed: what it makes may live as long
// as the process. Throws std::runtime_error naming the module and the reason.
void* OpenModule(const std::string& file);

// The entry name of an open module; throws std::runtime_error naming both.
void* ModuleEntry(void* module, const char* name, const std::string& file);

template <typename Function>
Function ModuleFunction(void* module, const char* name, const std::string& file) {
    return reinterpret_cast<Function>(ModuleEntry(module, name, file));
}

}  // namespace Tavro
