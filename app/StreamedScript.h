#pragma once
// The script of tavro download and cycle from standard input ("-") or another
// stream (/dev/stdin, a pipe, a shell's <(...)). The server reads a script
// by its path, more than once, and the card keeps that path as its test file
// name, so a stream, which can be read once, is copied first: into a folder
// of its own under TMPDIR (else /tmp), made for this command alone (0700),
// as a file only its owner can read (0600, created anew, never one that was
// there), under a name the card can take. Both go when the command ends.
#include <optional>
#include <string>

namespace TavroApp {

// "-", /dev/stdin, or a path that is there and is not a regular file.
bool IsStreamedScript(const std::string& path);

// The file name the copy of a streamed script takes when none is given.
inline constexpr const char* kStreamedScriptName = "stdin.txt";

class StreamedScript {
public:
    // path is downloaded as it is when it is a regular file (name must then
    // be empty). Otherwise its bytes, under the script file's bound
    // (core/BoundedRead.h), are copied to TMPDIR/tavro-XXXXXX/NAME, NAME being
    // name or kStreamedScriptName. Throws UsageError for a name that is no
    // file name or a copy's path longer than the card keeps, std::runtime_error
    // when the stream cannot be read or the copy not made.
    StreamedScript(const std::string& path, const std::optional<std::string>& name);
    ~StreamedScript();
    StreamedScript(const StreamedScript&) = delete;
    StreamedScript& operator=(const StreamedScript&) = delete;

    // What the server downloads: the copy, or the file given.
    const std::string& Path() const { return path_; }
    // The SCRIPT word of a copy ("-"), for messages; empty without a copy.
    const std::string& Given() const { return given_; }

private:
    void Remove() noexcept;
    // Removes what was made and throws std::runtime_error: the copy, what
    // went wrong with it, and errno's text.
    [[noreturn]] void Fail(const char* what);

    std::string path_;
    std::string folder_;  // empty: no copy was made
    std::string given_;
};

}  // namespace TavroApp
