#include "simcard/LogFiles.h"

#include <chrono>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

#include "core/DataRoot.h"
#include "core/Settings.h"

namespace TavroServer {

namespace fs = std::filesystem;

namespace {

// A name beside target that no other writer picks at the same moment.
fs::path TemporaryBeside(const fs::path& target) {
    std::random_device random;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    return fs::path(target.string() + ".tmp" + std::to_string(stamp) + "-" + std::to_string(random()));
}

}  // namespace

void WriteOwnerOnlyFile(const fs::path& path, const std::string& text) {
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    const fs::path temporary = TemporaryBeside(path);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot create " + temporary.string());
        // Owner only before any content is written.
        fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
        if (ec) {
            out.close();
            fs::remove(temporary, ec);
            throw std::runtime_error("cannot make " + temporary.string() + " private to its owner");
        }
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temporary, ec);
            throw std::runtime_error("cannot write " + temporary.string());
        }
    }
    fs::rename(temporary, path, ec);
    if (ec) {
        const std::string why = ec.message();
        fs::remove(temporary, ec);
        throw std::runtime_error("cannot replace " + path.string() + ": " + why);
    }
}

std::string SaveLogFailureFiles(const Tavro::Settings* settings, const std::string& partialLog,
                                const std::string& cardLogText) {
    std::string problems;
    fs::path root;
    try {
        const Tavro::MemorySettings none;
        root = Tavro::DataRoot(settings ? *settings : none);
    } catch (const std::exception& e) {
        return std::string("The log files were not saved: ") + e.what();
    }
    const struct {
        const char* name;
        const std::string& text;
    } files[] = {{kPartialLogFileName, partialLog}, {kCardLogTextFileName, cardLogText}};
    for (const auto& f : files) {
        try {
            WriteOwnerOnlyFile(root / f.name, f.text);
        } catch (const std::exception& e) {
            if (!problems.empty()) problems += "\n";
            problems += std::string("Not saved: ") + e.what();
        }
    }
    return problems;
}

}  // namespace TavroServer
