#pragma once
// JSON output of tavro's --json: one writer of strings, so that every command
// escapes alike. The shapes each command prints are in docs/json.md.
#include <string>
#include <utility>
#include <vector>

namespace TavroApp {

// A JSON string of 8-bit text: bytes above 127 are code page characters,
// written as \u00XX.
std::string JsonString(const std::string& text);

// {"name": value, ...} from names and values that are JSON already.
std::string JsonObject(const std::vector<std::pair<std::string, std::string>>& members);

// [value, ...] from values that are JSON already, one a line.
std::string JsonArray(const std::vector<std::string>& values);

}  // namespace TavroApp
