#include "script/DesKey.h"

#include <cstdlib>

#include "core/BoundedRead.h"
#include "core/PrivateFile.h"
#include "script/NorvaneCrypto.h"

namespace TavroServer {
namespace {

std::string Checked(std::string key, const std::string& source) {
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' ' || key.back() == '\t'))
        key.pop_back();
    if (key.size() != NorvaneCrypto::KeyLength)
        throw DesKeyError("the key " + source + " has " + std::to_string(key.size()) + " characters; a DES key is " +
                          std::to_string(NorvaneCrypto::KeyLength) + " hex digits");
    // The cipher would take any 16 characters; a key that is not hex is a
    // typing slip, and would encipher under some other key than meant.
    if (key.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
        throw DesKeyError("the key " + source + " is not hex: a DES key is " +
                          std::to_string(NorvaneCrypto::KeyLength) + " hex digits (0-9, A-F)");
    return key;
}

}  // namespace

std::string LoadDesKey(const std::optional<std::filesystem::path>& keyFile, const char* envName) {
    if (keyFile) {
        std::string text;
        try {
            // A key that others can read is no secret, one they can write no key of the user's.
            Tavro::RefuseIfOthersCanReach(*keyFile, "key file");
            text = Tavro::ReadBoundedFile(*keyFile, Tavro::kKeyFile);
        } catch (const std::runtime_error& e) {
            throw DesKeyError(e.what());
        }
        return Checked(text, "in " + keyFile->string());
    }
    const char* value = std::getenv(envName);
    if (!value || !*value) throw DesKeyError(std::string("no key: set ") + envName + " or give --key-file FILE");
    return Checked(value, std::string("in ") + envName);
}

}  // namespace TavroServer
