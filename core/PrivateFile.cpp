#include "core/PrivateFile.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

namespace Tavro {

namespace fs = std::filesystem;

namespace {

// "<name>.tmp-<pid>-<random>": the pid tells a later run whether the writer is gone.
constexpr const char* kTemporaryMark = ".tmp";

std::string ModeText(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode & 07777);
    return text;
}

[[noreturn]] void Fail(const fs::path& path, const std::string& why) {
    throw std::runtime_error(path.string() + ": cannot be written (" + why + ")");
}

fs::path NewTemporaryName(const fs::path& path) {
    std::random_device random;
#ifndef _WIN32
    const long pid = static_cast<long>(::getpid());
#else
    const long pid = 0;
#endif
    return fs::path(path.string() + kTemporaryMark + "-" + std::to_string(pid) + "-" + std::to_string(random()));
}

// The writer's pid in a temporary's name after the mark, or -1 when the name
// holds none that can be running (older forms wrote a time stamp there).
long long WriterOf(const std::string& rest) {
    std::size_t at = rest[0] == '-' ? 1 : 0;
    std::size_t end = at;
    while (end < rest.size() && end - at < 18 && rest[end] >= '0' && rest[end] <= '9') ++end;
    if (end == at || end - at >= 18) return -1;
    const long long pid = std::stoll(rest.substr(at, end - at));
    return pid > 0 && pid <= INT_MAX ? pid : -1;
}

bool Running(long long pid) {
#ifndef _WIN32
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
#else
    return pid > 0;
#endif
}

}  // namespace

void RefuseIfOthersCanReach(const fs::path& path, const char* what) {
#ifndef _WIN32
    struct stat st {};
    // A folder is no file of keys: its reader says so.
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return;
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) == 0) return;
    throw PrivateFileError(std::string(what) + " " + path.string() + " can be read or written by other users (mode " +
                           ModeText(st.st_mode) + "); make it yours alone: chmod 600 '" + path.string() + "'");
#else
    (void)path;
    (void)what;
#endif
}

void RemoveStaleTemporaries(const fs::path& path) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string prefix = path.filename().string() + kTemporaryMark;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        // Only the names this code and its earlier forms gave ("x.tmp-12-34",
        // "x.tmp12"), never a user's "x.tmpl".
        if (rest[0] != '-' && (rest[0] < '0' || rest[0] > '9')) continue;
        if (Running(WriterOf(rest))) continue;
        // A link planted under such a name goes, never what it points to.
        std::error_code ignored;
        if (!it->is_directory(ignored)) fs::remove(it->path(), ignored);
    }
}

#ifndef _WIN32
void WriteOwnerOnlyFile(const fs::path& path, const std::string& text) {
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    RemoveStaleTemporaries(path);
    const fs::path temporary = NewTemporaryName(path);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) Fail(path, std::strerror(errno));
    int error = 0;
    for (std::size_t done = 0; error == 0 && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) error = n < 0 ? errno : ENOSPC;
        else done += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, so that after a crash the name holds the
    // earlier file or this one, whole.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        Fail(path, std::strerror(error));
    }
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}
#else
// Under Windows the data root lies in the user's profile, which only the user
// may read; the file is replaced through a temporary file all the same.
void WriteOwnerOnlyFile(const fs::path& path, const std::string& text) {
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    RemoveStaleTemporaries(path);
    const fs::path temporary = NewTemporaryName(path);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            fs::remove(temporary, ec);
            Fail(path, "write failed");
        }
    }
    fs::rename(temporary, path, ec);
    if (ec) {
        const std::string why = ec.message();
        fs::remove(temporary, ec);
        Fail(path, why);
    }
}
#endif

}  // namespace Tavro
