#include "core/Checked.h"

namespace Tavro {
namespace {
[[noreturn]] void Fail(std::string_view s, std::size_t pos, std::size_t len) {
    throw CutError("cut of " + std::to_string(len) + " characters at " + std::to_string(pos) + " from a text of " +
                   std::to_string(s.size()));
}
}  // namespace

std::string Mid(std::string_view s, std::size_t pos, std::size_t len) {
    if (pos > s.size() || len > s.size() - pos) Fail(s, pos, len);
    return std::string(s.substr(pos, len));
}

std::string Mid(std::string_view s, std::size_t pos) {
    if (pos > s.size()) Fail(s, pos, 0);
    return std::string(s.substr(pos));
}

std::string Left(std::string_view s, std::size_t n) { return Mid(s, 0, n); }

std::string Right(std::string_view s, std::size_t n) {
    if (n > s.size()) Fail(s, 0, n);
    return std::string(s.substr(s.size() - n));
}

char At(std::string_view s, std::size_t pos) {
    if (pos >= s.size()) Fail(s, pos, 1);
    return s[pos];
}

unsigned char At(const std::vector<unsigned char>& v, std::size_t pos) {
    if (pos >= v.size()) throw CutError("byte " + std::to_string(pos) + " of a buffer of " + std::to_string(v.size()));
    return v[pos];
}

}  // namespace Tavro
