#include "app/CardActionChecks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "script/ScriptError.h"
#include "script/ScriptText.h"
#include "script/clsTermScript.h"

namespace TavroApp {

namespace fs = std::filesystem;

namespace {

constexpr int kExitFileMissing = 5;
constexpr int kExitFailedCheck = 7;
constexpr int kExitBeforeCardWork = 1;

std::string ScriptText(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(path, ec) || fs::is_directory(path, ec))
        throw RefusedBeforeCardWork(
            kExitFileMissing, "script '" + path + "': " +
                                  TavroServer::clsScriptError::GetErrorText(TavroServer::ScriptError::FILE_MISSING));
    if (::access(path.c_str(), R_OK) != 0)
        throw RefusedBeforeCardWork(kExitFileMissing, "script '" + path + "' cannot be read: " + std::strerror(errno));
    try {
        return TavroServer::ReadScriptFile(path);
    } catch (const std::exception& e) {
        throw RefusedBeforeCardWork(kExitFileMissing, e.what());
    }
}

}  // namespace

void CheckScriptBeforeDownload(const std::string& path, const std::string& scriptKey, const std::string& shown) {
    if (path.size() > kCardNameLimit)
        throw RefusedBeforeCardWork(kExitBeforeCardWork, "the script path has " + std::to_string(path.size()) +
                                                             " characters, and the card keeps its test file name to " +
                                                             std::to_string(kCardNameLimit) + ": give a shorter path");
    const std::string text = ScriptText(path);
    std::string plaintext, ciphertext;
    if (TavroServer::clsTermScript::DecipherScriptText(text, scriptKey, plaintext, ciphertext)) return;
    const bool plain = TavroServer::StartMarkerPresent(text) && TavroServer::EndMarkerPresent(text);
    std::string reason = TavroServer::clsScriptError::GetErrorText(TavroServer::ScriptError::ERRORINDECRYPTION);
    if (!scriptKey.empty() && plain) reason = "it is a plain script, and a script key was given (" + reason + ")";
    else if (scriptKey.empty())
        reason = "it has no script markers; an enciphered script needs the script key (" + reason + ")";
    throw RefusedBeforeCardWork(kExitFailedCheck, "script '" + (shown.empty() ? path : shown) + "': " + reason);
}

void CheckLogFileBeforeCardWork(const std::string& outFile) {
    std::error_code ec;
    if (fs::is_directory(outFile, ec))
        throw RefusedBeforeCardWork(kExitBeforeCardWork, "the log file '" + outFile + "' is a folder");
    // The log is written beside its file and renamed over it: the folder must
    // take a new file, which is tried and removed again.
    fs::path folder = fs::path(outFile).parent_path();
    if (folder.empty()) folder = ".";
    fs::path probe = folder / (".tavro-out-check-" + std::to_string(::getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw RefusedBeforeCardWork(kExitBeforeCardWork,
                                    "the log file '" + outFile + "' cannot be written: " + std::strerror(errno));
    ::close(fd);
    ::unlink(probe.c_str());
}

}  // namespace TavroApp
