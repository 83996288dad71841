#include "app/TlvBatch.h"

#include <utility>

namespace TavroApp {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Upper-case hex of text without its blanks; column counts from 1 at the
// start of the line, so that a refusal points at the character.
std::optional<std::string> CompactHex(std::string_view text, std::size_t column, std::string& error) {
    std::string hex;
    hex.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (IsBlank(c)) continue;
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            error = "'" + std::string(1, text[i]) + "' at column " + std::to_string(column + i) + " is not a hex digit";
            return std::nullopt;
        }
        hex.push_back(c);
    }
    return hex;
}

}  // namespace

TlvBatchReader::TlvBatchReader(std::string command, std::string previous)
    : m_Command(std::move(command)), m_Previous(std::move(previous)) {}

std::string_view TlvBatchReader::Shown(std::string_view line) {
    // The trace files' annotation: four blanks and "#" after the hex.
    if (auto note = line.find("    #"); note != std::string_view::npos) line = line.substr(0, note);
    while (!line.empty() && (IsBlank(line.back()) || line.back() == '\r')) line.remove_suffix(1);
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    return line;
}

std::optional<TlvBatchItem> TlvBatchReader::Read(std::string_view line) {
    const std::size_t indent = line.find_first_not_of(" \t");
    const std::string_view text = Shown(line);
    if (text.empty()) return std::nullopt;
    if (text.starts_with("##")) {
        m_TraceCommand.clear();
        m_TracePrevious.clear();
        return std::nullopt;
    }
    if (text.starts_with('#')) return std::nullopt;

    TlvBatchItem item;
    const bool traced = text.starts_with("C:") || text.starts_with("R:");
    const std::size_t skip = traced ? 2 : 0;
    const auto hex = CompactHex(text.substr(skip), indent + skip + 1, item.error);
    if (!hex) return item;
    if (text.starts_with("C:")) {
        m_TracePrevious = std::exchange(m_TraceCommand, *hex);
        return std::nullopt;
    }
    if (text.starts_with("R:")) {
        // The response ends with its status word, which is not TLV data.
        item.data = hex->size() >= 4 ? hex->substr(0, hex->size() - 4) : std::string();
        item.command = m_TraceCommand;
        item.previous = m_TracePrevious;
        return item;
    }
    item.data = *hex;
    item.command = m_Command;
    item.previous = m_Previous;
    return item;
}

}  // namespace TavroApp
