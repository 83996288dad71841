#include "app/InputFile.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "app/Args.h"
#include "script/ScriptText.h"

namespace TavroApp {

bool IsStandardInput(const std::string& path) { return path == "-"; }

bool IsReadableInput(const std::string& path) {
    if (IsStandardInput(path)) return true;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

std::string ReadInput(const std::string& path, const Tavro::FileKind& kind) {
    if (IsStandardInput(path)) return Tavro::ReadBoundedStream(stdin, "standard input", kind);
    return Tavro::ReadBoundedFile(path, kind);
}

std::string ReadScriptInput(const std::string& path) {
    if (!IsStandardInput(path)) return TavroServer::ReadScriptFile(path);
    try {
        return TavroServer::NormaliseLineEnds(ReadInput(path, Tavro::kScriptFile));
    } catch (const Tavro::FileReadError& e) {
        throw TavroServer::ScriptFileError(e.what());
    }
}

std::string KeyFilePath(const std::string& option) { return IsStandardInput(option) ? "/dev/stdin" : option; }

namespace {

void AtMostOneOf(const std::vector<std::pair<std::string, std::string>>& optionAndPath) {
    std::string first;
    for (const auto& [option, path] : optionAndPath) {
        if (!IsStandardInput(path)) continue;
        if (!first.empty()) throw UsageError(first + " and " + option + " cannot both read standard input");
        first = option;
    }
}

}  // namespace

void AtMostOneStandardInput(const Args& args) {
    std::vector<std::pair<std::string, std::string>> inputs;
    for (const std::string& word : args.Positional()) inputs.emplace_back("the file argument", word);
    for (const char* option : {"script", "record", "test-plan", "defs", "script-key-file", "log-key-file"})
        if (const auto value = args.Value(option)) inputs.emplace_back(std::string("--") + option, *value);
    AtMostOneOf(inputs);
}

}  // namespace TavroApp
