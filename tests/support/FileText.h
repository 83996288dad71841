#pragma once
// A whole file's bytes, for the tests that check what a command wrote or read.
// Empty when the file cannot be read: the test's own comparison then shows it.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace TavroTest {

inline std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace TavroTest
