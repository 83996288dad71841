#include "script/ScriptText.h"

#include "core/BoundedRead.h"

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
    try {
        return NormaliseLineEnds(Tavro::ReadBoundedFile(path, Tavro::kScriptFile));
    } catch (const Tavro::FileReadError& e) {
        throw ScriptFileError(e.what());
    }
}

}  // namespace TavroServer
