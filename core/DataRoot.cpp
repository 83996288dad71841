#include "core/DataRoot.h"

#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "core/BoundedRead.h"
#include "core/PrivateFile.h"
#include "core/RuntimeModule.h"
#include "core/Settings.h"

namespace Tavro {

namespace {
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}
}  // namespace

bool DataRootNeedsNoSettings() { return !Env("KESTRIX50_HOME").empty(); }

std::filesystem::path DataRoot(const Settings& settings) {
    if (auto v = Env("KESTRIX50_HOME"); !v.empty()) return v;
    if (auto v = settings.Get("DataRoot"); v && !v->empty()) return *v;
#ifdef _WIN32
    return "C:\\Kestrix50";
#else
    if (auto v = Env("XDG_DATA_HOME"); !v.empty()) return std::filesystem::path(v) / "Kestrix50";
    if (auto v = Env("HOME"); !v.empty()) return std::filesystem::path(v) / ".local" / "share" / "Kestrix50";
    return std::filesystem::temp_directory_path() / "Kestrix50";
#endif
}

std::filesystem::path TermDefDir(const Settings& settings) { return DataRoot(settings) / "TermDef"; }

std::filesystem::path DefaultDefsDir() {
    if (auto v = Env("TAVRO_DEFAULT_DEFS"); !v.empty()) return v;
    std::error_code ec;
    std::filesystem::path source = TAVRO_SOURCE_DEFS_DIR;
    const auto loadedFrom = LoadedFrom();
    // An uninstalled build reads the source tree's copy, even where another
    // copy of the product is installed on the machine.
    if (!loadedFrom.empty()) {
        if (LoadedFromBuildTree() && std::filesystem::is_directory(source, ec)) return source;
        // An installed library finds the files beside its prefix, wherever the
        // prefix was moved to: lib/ or lib/<multiarch>/ under it.
        for (auto up = loadedFrom.parent_path(); up.has_relative_path(); up = up.parent_path()) {
            auto candidate = up.parent_path() / "share" / "kestrix-tavro" / "TermDef";
            if (std::filesystem::is_directory(candidate, ec)) return candidate;
            if (up.filename() != "lib" && up.parent_path().filename() != "lib") break;
        }
    }
    std::filesystem::path installed = TAVRO_INSTALLED_DEFS_DIR;
    if (std::filesystem::is_directory(installed, ec)) return installed;
    return source;
}

namespace {

// A file that seeding began and did not finish (a full disk, a killed run):
// empty, or the default's text cut before its end in the middle of a line. A
// user's own file, also one shortened on purpose at a line's end, is not one.
bool CutShortCopy(const std::string& text, const std::string& whole) {
    if (text.empty()) return true;
    return text.size() < whole.size() && text.back() != '\n' && whole.compare(0, text.size(), text) == 0;
}

}  // namespace

std::vector<std::string> SeedTermDef(const std::filesystem::path& termDef, const std::filesystem::path& defaults) {
    std::vector<std::string> copied;
    std::error_code ec;
    if (!std::filesystem::is_directory(defaults, ec)) return copied;
    std::filesystem::create_directories(termDef);
    std::string failures;
    for (const auto& entry : std::filesystem::directory_iterator(defaults)) {
        if (!entry.is_regular_file()) continue;
        const auto target = termDef / entry.path().filename();
        // Each failure names its file: one already there that cannot be read
        // (the reader's own words), or a default that could not be copied.
        std::string failure;
        try {
            // Every command seeds, so a copy no shorter than its default is
            // left unread: only a shorter one can be cut short. One stat of
            // the copy says whether it is there, a file, and its size.
            struct stat copy {};
            const bool there = ::stat(target.c_str(), &copy) == 0;
            if (there && S_ISREG(copy.st_mode) && copy.st_size > 0 &&
                static_cast<std::uintmax_t>(copy.st_size) >= entry.file_size())
                continue;
            const std::string whole = ReadBoundedFile(entry.path(), kDefinitionFile);
            if (there && !CutShortCopy(ReadBoundedFile(target, kDefinitionFile), whole)) continue;
            failure = "cannot copy the default " + entry.path().filename().string() + ": ";
            // Whole or not at all: a disk that fills leaves no part of a file behind.
            WriteOwnerOnlyFile(target, whole);
            copied.push_back(entry.path().filename().string());
        } catch (const std::exception& e) {
            failures += (failures.empty() ? "" : "; ") + failure + e.what();
        }
    }
    if (!failures.empty()) throw std::runtime_error("definition folder " + termDef.string() + ": " + failures);
    return copied;
}

std::string DirText(const std::filesystem::path& dir) {
    std::string s = dir.string();
    if (!s.empty() && s.back() != '/' && s.back() != '\\')
        s += static_cast<char>(std::filesystem::path::preferred_separator);
    return s;
}

}  // namespace Tavro
