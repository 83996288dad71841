#include "script/ScriptText.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace TavroServer {

bool StartMarkerPresent(std::string_view Script) { return Script.find(kScriptStartMarker) != std::string_view::npos; }

bool EndMarkerPresent(std::string_view Script) { return Script.find(kScriptEndMarker) != std::string_view::npos; }

std::string NormaliseLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out.push_back(text[i]);
            continue;
        }
        out.push_back('\n');
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

std::string ReadScriptFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw ScriptFileError("cannot read script file " + path.string() + ": it is a folder");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ScriptFileError("cannot open script file " + path.string() + ": " + std::strerror(errno));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw ScriptFileError("cannot read script file " + path.string() + ": " + std::strerror(errno));
    return NormaliseLineEnds(bytes);
}

}  // namespace TavroServer
