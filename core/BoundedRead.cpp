#include "core/BoundedRead.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

namespace Tavro {

namespace {

using Reason = FileReadError::Reason;

std::string Named(const FileKind& kind, const std::string& name) { return std::string(kind.name) + " " + name; }

[[noreturn]] void TooLarge(const FileKind& kind, const std::string& name) {
    throw FileReadError(Reason::TooLarge, Named(kind, name) + " is larger than " + std::to_string(kind.maxBytes) +
                                              " bytes, the most a " + kind.name + " may have");
}

// Reads on in blocks to the end or past the bound, whichever comes first: a
// stream's size is not known before it ends.
std::string ReadToEnd(std::FILE* stream, const std::string& name, const FileKind& kind, std::size_t expected) {
    std::string text;
    text.reserve(expected);
    char block[1 << 16];
    for (;;) {
        const std::size_t got = std::fread(block, 1, sizeof block, stream);
        if (got > kind.maxBytes - text.size()) TooLarge(kind, name);
        text.append(block, got);
        if (got < sizeof block) break;
    }
    if (std::ferror(stream)) {
        const int error = errno;
        throw FileReadError(Reason::Unreadable,
                            "cannot read " + Named(kind, name) + ": " + (error ? std::strerror(error) : "read failed"));
    }
    return text;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Why a path that could not be opened is refused, in the order the checks
// of an open file take: a folder, then a regular file over the bound, then
// the open's own error.
[[noreturn]] void RefuseUnopened(const std::filesystem::path& path, const FileKind& kind, int openError) {
    const std::string name = path.string();
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(status))
        throw FileReadError(Reason::Folder, "cannot read " + Named(kind, name) + ": it is a folder");
    if (std::filesystem::is_regular_file(status)) {
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        if (!ec && size > kind.maxBytes) TooLarge(kind, name);
    }
    throw FileReadError(
        openError == ENOENT ? Reason::Missing : Reason::Unreadable,
        "cannot open " + Named(kind, name) + ": " + (openError ? std::strerror(openError) : "open failed"));
}

}  // namespace

std::string ReadBoundedFile(const std::filesystem::path& path, const FileKind& kind) {
    // Opened first, then asked what it is: one fstat of the open file instead
    // of stats of its path (every command reads some fifty definition files
    // at start-up), and what is read is what was checked.
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) RefuseUnopened(path, kind, errno);
    const std::string name = path.string();
    // A regular file's size is known: one larger than the bound is refused unread.
    std::size_t expected = 0;
    struct stat opened {};
    if (::fstat(::fileno(file.get()), &opened) == 0) {
        if (S_ISDIR(opened.st_mode))
            throw FileReadError(Reason::Folder, "cannot read " + Named(kind, name) + ": it is a folder");
        if (S_ISREG(opened.st_mode)) {
            const auto size = static_cast<std::uintmax_t>(opened.st_size);
            if (size > kind.maxBytes) TooLarge(kind, name);
            expected = static_cast<std::size_t>(size);
        }
    }
    // ReadToEnd reads in blocks of its own: no stdio buffer under them.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    return ReadToEnd(file.get(), name, kind, expected);
}

std::string ReadBoundedStream(std::FILE* stream, const std::string& name, const FileKind& kind) {
    return ReadToEnd(stream, name, kind, 0);
}

}  // namespace Tavro
