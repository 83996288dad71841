#include "core/BoundedRead.h"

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

}  // namespace

std::string ReadBoundedFile(const std::filesystem::path& path, const FileKind& kind) {
    const std::string name = path.string();
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(status))
        throw FileReadError(Reason::Folder, "cannot read " + Named(kind, name) + ": it is a folder");
    // A regular file's size is known: one larger than the bound is refused unread.
    std::size_t expected = 0;
    if (std::filesystem::is_regular_file(status)) {
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        if (!ec && size > kind.maxBytes) TooLarge(kind, name);
        if (!ec) expected = static_cast<std::size_t>(size);
    }
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name.c_str(), "rb"));
    if (!file) {
        const int error = errno;
        throw FileReadError(error == ENOENT ? Reason::Missing : Reason::Unreadable,
                            "cannot open " + Named(kind, name) + ": " + (error ? std::strerror(error) : "open failed"));
    }
    return ReadToEnd(file.get(), name, kind, expected);
}

std::string ReadBoundedStream(std::FILE* stream, const std::string& name, const FileKind& kind) {
    return ReadToEnd(stream, name, kind, 0);
}

}  // namespace Tavro
