#pragma once
// Reading a terminal test script file and recognising it by its marker lines.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace TavroServer {

inline constexpr std::string_view kScriptStartMarker = "***** Kestrix Terminal Test Script";
inline constexpr std::string_view kScriptEndMarker = "*** End of Terminal Test Script ***";

// Case-sensitive substring searches anywhere in the text: neither the marker's
// position nor the rest of its line matters.
bool StartMarkerPresent(std::string_view Script);
bool EndMarkerPresent(std::string_view Script);

// CR LF and lone CR become LF; everything else is kept byte for byte.
std::string NormaliseLineEnds(std::string_view text);

class ScriptFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole file as bytes (one byte a character, no decoding), line ends
// normalised as above. Throws ScriptFileError naming the path and the reason
// when the file cannot be opened or read (callers test for a missing file first).
std::string ReadScriptFile(const std::filesystem::path& path);

}  // namespace TavroServer
