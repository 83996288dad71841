#include "script/DesKey.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "script/NorvaneCrypto.h"

namespace TavroServer {
namespace {

std::string Checked(std::string key, const std::string& source) {
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' ' || key.back() == '\t'))
        key.pop_back();
    if (key.size() != NorvaneCrypto::KeyLength)
        throw DesKeyError("the key " + source + " has " + std::to_string(key.size()) + " characters; a DES key is " +
                          std::to_string(NorvaneCrypto::KeyLength) + " hex digits");
    return key;
}

}  // namespace

std::string LoadDesKey(const std::optional<std::filesystem::path>& keyFile, const char* envName) {
    if (keyFile) {
        std::error_code ec;
        if (std::filesystem::is_directory(*keyFile, ec))
            throw DesKeyError("cannot read key file " + keyFile->string() + ": it is a folder");
        std::ifstream in(*keyFile, std::ios::binary);
        if (!in) throw DesKeyError("cannot open key file " + keyFile->string());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return Checked(text, "in " + keyFile->string());
    }
    const char* value = std::getenv(envName);
    if (!value || !*value)
        throw DesKeyError(std::string("no key: set ") + envName + " or give --key-file FILE");
    return Checked(value, std::string("in ") + envName);
}

}  // namespace TavroServer
