#pragma once
// DES keys of 16 hex digits handed to tavro's commands: from a key file or an
// environment value, never from the command line. Messages name where a key
// came from and how long it was, never the key.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace TavroServer {

class DesKeyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The key of keyFile when given (its text less trailing white space and line
// ends), else the value of the environment variable envName. Throws
// DesKeyError when there is neither, the file cannot be read, or the key is not
// 16 characters.
std::string LoadDesKey(const std::optional<std::filesystem::path>& keyFile, const char* envName);

}  // namespace TavroServer
