#include "interp/TextHelpers.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "core/BoundedRead.h"

namespace TavroServer::TextHelpers {

namespace {
constexpr std::size_t kReservedLineBytes = 24;
}  // namespace

std::vector<std::string_view> SplitLineViews(std::string_view text) {
    // The next LF and the next CR are each found with find (memchr) and kept
    // until a line passes them, rather than a test at every byte or a search
    // in every line: the definition files are read by every command at
    // start-up, and most hold no CR at all.
    std::vector<std::string_view> lines;
    // Room for lines of 24 bytes on average at once (the definition files'
    // are longer): the vector is not regrown and copied a dozen times a file.
    lines.reserve(text.size() / kReservedLineBytes + 1);
    std::size_t start = 0;
    std::size_t lf = text.find('\n');
    std::size_t cr = text.find('\r');
    while (start < text.size()) {
        if (lf < start) lf = text.find('\n', start);
        if (cr < start) cr = text.find('\r', start);
        const std::size_t stop = std::min({lf, cr, text.size()});
        lines.push_back(text.substr(start, stop - start));
        start = stop + 1;
        // A CR with the LF right after it: the two are one break.
        if (stop == cr && cr + 1 == lf) ++start;
    }
    return lines;
}

std::vector<std::string> SplitLines(std::string_view text) {
    const auto views = SplitLineViews(text);
    return {views.begin(), views.end()};
}

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
}  // namespace

std::string_view TrimmedView(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string_view BeforeFirst(std::string_view s, char sep) {
    auto p = s.find(sep);
    return p == std::string_view::npos ? s : s.substr(0, p);
}

std::string_view FieldAfterFirst(std::string_view s, char sep) {
    auto p = s.find(sep);
    if (p == std::string_view::npos) return {};
    std::string_view rest = s.substr(p + 1);
    auto q = rest.find(sep);
    return q == std::string_view::npos ? rest : rest.substr(0, q);
}

bool Contains(std::string_view s, std::string_view what) {
    // Most callers ask for one character ("="): memchr, not a substring search.
    if (what.size() == 1) return s.find(what.front()) != std::string_view::npos;
    return s.find(what) != std::string_view::npos;
}

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
    if (from.empty()) return s;
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    for (auto hit = s.find(from); hit != std::string::npos; hit = s.find(from, pos)) {
        out.append(s, pos, hit - pos);
        out.append(to);
        pos = hit + from.size();
    }
    out.append(s, pos, std::string::npos);
    return out;
}

std::optional<int> ParseDecimal(std::string_view s) {
    const std::string_view t = TrimmedView(s);
    if (t.empty() || t.size() > 9) return std::nullopt;
    int v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::string HexDump(std::string_view hex) {
    std::string out;
    AppendHexDump(out, hex);
    return out;
}

void AppendHexDump(std::string& out, std::string_view hex) {
    constexpr std::string_view kBreak = "\n*\t\t";
    const std::size_t bytes = hex.size() / 2;
    if (bytes == 0) return;
    // Sized once and written in place: every value of every analysed response
    // is dumped here.
    const std::size_t start = out.size();
    out.resize(start + 3 * bytes + kBreak.size() * ((bytes - 1) / 16));
    char* to = out.data() + start;
    const char* from = hex.data();
    // A row of sixteen bytes at a time, each byte's two digits copied as one,
    // four bytes a step while four are left.
    const auto copyByte = [](char* to3, const char* from2) {
        std::memcpy(to3, from2, 2);
        to3[2] = ' ';
    };
    for (std::size_t done = 0; done < bytes; done += 16) {
        if (done > 0) to = std::copy(kBreak.begin(), kBreak.end(), to);
        const std::size_t row = std::min<std::size_t>(16, bytes - done);
        std::size_t i = 0;
        for (; i + 4 <= row; i += 4, from += 8, to += 12) {
            copyByte(to, from);
            copyByte(to + 3, from + 2);
            copyByte(to + 6, from + 4);
            copyByte(to + 9, from + 6);
        }
        for (; i < row; ++i, from += 2, to += 3) copyByte(to, from);
    }
}

bool AllHexDigits(std::string_view hex) {
    return std::all_of(hex.begin(), hex.end(), [](char c) { return HexDigit(c) >= 0; });
}

bool AppendHexAsChars(std::string& out, std::string_view hex) {
    if (hex.size() % 2 != 0 || !AllHexDigits(hex)) return false;
    const std::size_t start = out.size();
    out.resize(start + hex.size() / 2);
    char* to = out.data() + start;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        *to++ = static_cast<char>(HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1]));
    return true;
}

void AppendDecimal(std::string& out, int n) {
    std::array<char, 16> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), n);
    out.append(digits.data(), result.ptr);
}

bool FileExists(const std::string& path) {
    // stat(2) itself, as std::filesystem::status calls it (following links),
    // without the path object it builds from the text: some fifty files are
    // tested at every start. A failed stat is no file, whatever its cause.
    if (path.empty()) return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string ReadWholeFile(const std::filesystem::path& path) {
    return Tavro::ReadBoundedFile(path, Tavro::kDefinitionFile);
}

}  // namespace TavroServer::TextHelpers
