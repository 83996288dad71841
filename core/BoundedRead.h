#pragma once
// Whole-file reads with a bound on the size and every read error checked.
//
// Keys, definition files, scripts, records and the card state are read whole
// into memory. A path that names /dev/zero, a pipe that never ends or a huge
// file would otherwise grow the process until it fails with std::bad_alloc or
// never returns; a read error after a good open would pass as a short file.
// Each kind of file has its own bound, generous for any real file of that
// kind, and a refusal names the file and the bound.
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace Tavro {

struct FileKind {
    const char* name;      // how messages name a file of this kind: "key file"
    std::size_t maxBytes;  // the largest file of this kind that is read
};

// A key file holds 16 hex digits and perhaps a line end.
inline constexpr FileKind kKeyFile{"key file", 4 * 1024};
// The seven definition files are 50 KB at most today.
inline constexpr FileKind kDefinitionFile{"definition file", 8 * 1024 * 1024};
// A --defs list names seven files.
inline constexpr FileKind kDefinitionList{"definition list", 64 * 1024};
// Test scripts fill a card of 3 KB of areas; the samples are under 20 KB.
inline constexpr FileKind kScriptFile{"script file", 8 * 1024 * 1024};
// A card record: 256 blocks of 128 bytes as hex, or a card log file.
inline constexpr FileKind kRecordFile{"record file", 16 * 1024 * 1024};
inline constexpr FileKind kTestPlanFile{"test plan", 16 * 1024 * 1024};
// The virtual card's saved state: its areas, records and keys as hex.
inline constexpr FileKind kCardStateFile{"card state file", 1024 * 1024};

class FileReadError : public std::runtime_error {
public:
    enum class Reason { Missing, Folder, Unreadable, TooLarge };
    FileReadError(Reason reason, const std::string& message) : std::runtime_error(message), reason_(reason) {}
    Reason reason() const { return reason_; }

private:
    Reason reason_;
};

// The whole of path. Throws FileReadError naming the file when it is missing,
// a folder, cannot be read to its end, or is larger than kind.maxBytes.
std::string ReadBoundedFile(const std::filesystem::path& path, const FileKind& kind);

// The rest of an open stream (standard input, say), under the same bound and
// checks; name is how messages call the stream ("standard input").
std::string ReadBoundedStream(std::FILE* stream, const std::string& name, const FileKind& kind);

}  // namespace Tavro
