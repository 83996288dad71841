#pragma once
// The simulator card's RSA key pairs with which the log deciphers the PIN
// block of an enciphered-PIN VERIFY: the settings VerifyKeyPairA (the key of
// public exponent 010001) and VerifyKeyPairB, each the modulus followed by the
// private exponent, of equal length, in hex. Both default to the sample test
// cards' pairs. The values are key material: never shown or logged.
#include <string>

namespace Tavro {
class Settings;
}

namespace TavroServer {

inline constexpr const char* kVerifyKeyPairASetting = "VerifyKeyPairA";
inline constexpr const char* kVerifyKeyPairBSetting = "VerifyKeyPairB";

struct VerifyKeyPair {
    std::string modulus;   // hex
    std::string exponent;  // hex, the private exponent
    std::string problem;   // why the setting gives no key pair (names the setting, never its value)
};

// Pair A or B from settings, or its default when settings is null or lacks it.
VerifyKeyPair LoadVerifyKeyPair(const Tavro::Settings* settings, bool bPairA);

}  // namespace TavroServer
