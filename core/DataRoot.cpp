#include "core/DataRoot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
        if (LoadedFromBuildTree(loadedFrom) && std::filesystem::is_directory(source, ec)) return source;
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

namespace {

// A folder open for reading its names and asking after its files by name:
// one short system call a file, not a walk of the whole path each time.
class OpenFolder {
public:
    explicit OpenFolder(const std::filesystem::path& folder) : m_Folder(folder), m_Dir(::opendir(folder.c_str())) {
        if (m_Dir) return;
        // Not open: the iterator says why, in its own words.
        const std::error_code why(errno, std::generic_category());
        const std::filesystem::directory_iterator saysWhy(folder);
        throw std::filesystem::filesystem_error("directory iterator cannot open directory", folder, why);
    }
    ~OpenFolder() {
        if (m_Dir) ::closedir(m_Dir);
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // The next name but "." and "..", in the folder's own order; null at the end.
    const dirent* Next() {
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(m_Dir);
            if (!entry) {
                if (errno != 0)
                    throw std::filesystem::filesystem_error("directory iterator cannot advance",
                                                            std::error_code(errno, std::generic_category()));
                return nullptr;
            }
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") return entry;
        }
    }

    // What name is, a symbolic link followed; false when it is not there.
    bool Status(const char* name, struct stat& status) const {
        return ::fstatat(::dirfd(m_Dir), name, &status, 0) == 0;
    }

    // Whether the entry is a regular file, a symbolic link followed, as
    // std::filesystem's directory entry tells it (the folder's own type when
    // it gives one): status is filled when it had to be asked.
    bool IsRegularFile(const dirent& entry, struct stat& status, bool& statusKnown) const {
        statusKnown = false;
        if (entry.d_type == DT_REG) return true;
        if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
        statusKnown = Status(entry.d_name, status);
        if (statusKnown) return S_ISREG(status.st_mode);
        // A link to nothing is no file; any other failure is said as the library says it.
        return std::filesystem::is_regular_file(std::filesystem::status(m_Folder / entry.d_name));
    }

private:
    std::filesystem::path m_Folder;
    DIR* m_Dir;
};

// The copies' folder, asked after its files by name. Opened as a path only,
// so that a folder that may be searched but not listed works as before; one
// that cannot be opened so is asked through whole paths.
class CopiesFolder {
public:
    explicit CopiesFolder(const std::filesystem::path& folder)
        : m_Folder(folder), m_Fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
    ~CopiesFolder() {
        if (m_Fd >= 0) ::close(m_Fd);
    }
    CopiesFolder(const CopiesFolder&) = delete;
    CopiesFolder& operator=(const CopiesFolder&) = delete;

    bool Status(const char* name, struct stat& status) const {
        if (m_Fd >= 0) return ::fstatat(m_Fd, name, &status, 0) == 0;
        return ::stat((m_Folder / name).c_str(), &status) == 0;
    }

private:
    std::filesystem::path m_Folder;
    int m_Fd;
};

// The size of the default file name, as std::filesystem::file_size gives it
// (and throws it when it cannot).
std::uintmax_t DefaultSize(const OpenFolder& defaults, const std::filesystem::path& folder, const char* name,
                           const struct stat* known) {
    struct stat status {};
    if (known) return static_cast<std::uintmax_t>(known->st_size);
    if (defaults.Status(name, status) && S_ISREG(status.st_mode)) return static_cast<std::uintmax_t>(status.st_size);
    return std::filesystem::file_size(folder / name);
}

}  // namespace

std::vector<std::string> SeedTermDef(const std::filesystem::path& termDef, const std::filesystem::path& defaults) {
    std::vector<std::string> copied;
    std::error_code ec;
    if (!std::filesystem::is_directory(defaults, ec)) return copied;
    std::filesystem::create_directories(termDef);
    OpenFolder source(defaults);
    const CopiesFolder copies(termDef);
    std::string failures;
    while (const dirent* entry = source.Next()) {
        struct stat status {};
        bool statusKnown = false;
        if (!source.IsRegularFile(*entry, status, statusKnown)) continue;
        const char* name = entry->d_name;
        // Each failure names its file: one already there that cannot be read
        // (the reader's own words), or a default that could not be copied.
        std::string failure;
        try {
            // Every command seeds, so a copy no shorter than its default is
            // left unread: only a shorter one can be cut short. One stat of
            // the copy says whether it is there, a file, and its size.
            struct stat copy {};
            const bool there = copies.Status(name, copy);
            if (there && S_ISREG(copy.st_mode) && copy.st_size > 0 &&
                static_cast<std::uintmax_t>(copy.st_size) >=
                    DefaultSize(source, defaults, name, statusKnown ? &status : nullptr))
                continue;
            const auto target = termDef / name;
            const std::string whole = ReadBoundedFile(defaults / name, kDefinitionFile);
            if (there && !CutShortCopy(ReadBoundedFile(target, kDefinitionFile), whole)) continue;
            failure = "cannot copy the default " + std::string(name) + ": ";
            // Whole or not at all: a disk that fills leaves no part of a file behind.
            WriteOwnerOnlyFile(target, whole);
            copied.emplace_back(name);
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
