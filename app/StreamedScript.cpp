#include "app/StreamedScript.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "app/Args.h"
#include "app/CardActionChecks.h"
#include "app/InputFile.h"
#include "core/BoundedRead.h"

namespace TavroApp {

namespace fs = std::filesystem;

namespace {

// A name for the copy: one file name of printable characters, as a script's
// file name is; the card shows it in the log.
void CheckCopyName(const std::string& name) {
    if (name.empty()) throw UsageError("--name needs a file name");
    if (name == "." || name == ".." || name.find('/') != std::string::npos)
        throw UsageError("--name " + name + ": a file name, without a folder");
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            throw UsageError("--name: only printable ASCII characters, as the card's test file name takes");
}

std::string TemporaryBase() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base;
}

// Throws std::system_error with errno set.
void WriteWhole(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;
        if (n <= 0) throw std::system_error(errno, std::generic_category());
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

bool IsStreamedScript(const std::string& path) {
    if (IsStandardInput(path) || path == "/dev/stdin") return true;
    std::error_code ec;
    const auto status = fs::status(path, ec);
    return !ec && fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status);
}

StreamedScript::StreamedScript(const std::string& path, const std::optional<std::string>& name) : path_(path) {
    if (!IsStreamedScript(path)) {
        if (name) throw UsageError("--name goes with a SCRIPT read from standard input (-) or another stream");
        return;
    }
    const std::string fileName = name.value_or(kStreamedScriptName);
    CheckCopyName(fileName);
    std::string folder = TemporaryBase() + "/tavro-XXXXXX";
    const std::string copy = folder + "/" + fileName;
    if (copy.size() > kCardNameLimit)
        throw UsageError("the copy of the script would be " + copy + ", " + std::to_string(copy.size()) +
                         " characters, and the card keeps its test file name to " + std::to_string(kCardNameLimit) +
                         ": give a shorter --name, or a shorter TMPDIR");
    // Read before anything is made, so that a stream that fails leaves nothing.
    const std::string bytes = ReadInput(path, Tavro::kScriptFile);
    if (!::mkdtemp(folder.data()))
        throw std::runtime_error("no folder for the copy of the script under " + TemporaryBase() + ": " +
                                 std::strerror(errno));
    folder_ = folder;
    given_ = path;
    path_ = folder + "/" + fileName;
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) Fail("cannot be made");
    try {
        WriteWhole(fd, bytes);
    } catch (const std::system_error&) {
        ::close(fd);
        Fail("cannot be written");
    }
    if (::close(fd) != 0) Fail("cannot be written");
}

void StreamedScript::Fail(const char* what) {
    const std::string reason = std::strerror(errno);
    const std::string copy = path_;
    Remove();
    throw std::runtime_error("the copy of the script " + copy + " " + what + ": " + reason);
}

StreamedScript::~StreamedScript() { Remove(); }

void StreamedScript::Remove() noexcept {
    if (folder_.empty()) return;
    ::unlink(path_.c_str());
    ::rmdir(folder_.c_str());
    folder_.clear();
}

}  // namespace TavroApp
