// NorvaneCrypto.DecryptText on any cipher text and key: it never throws, and a
// failure is its "Error on decrypt" text. The input is the key's 16 characters,
// a line feed, then the cipher text (a shorter first line is a bad key).
// DecryptTextOrThrow gives the same text or throws its documented errors.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/Checked.h"
#include "script/NorvaneCrypto.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using TavroServer::NorvaneCrypto;
    const std::string input = TavroFuzz::AsText(data, size);
    const std::size_t lineEnd = input.find('\n');
    const std::string key = input.substr(0, lineEnd);
    const std::string cipher = lineEnd == std::string::npos ? std::string() : input.substr(lineEnd + 1);

    const std::string plain = NorvaneCrypto::DecryptText(cipher, key);
    const bool failed = plain.starts_with(TavroServer::kDecryptFailurePrefix);
    try {
        const std::string thrown = NorvaneCrypto::DecryptTextOrThrow(cipher, key);
        if (thrown != plain) TavroFuzz::Finding("DecryptTextOrThrow and DecryptText give different texts");
    } catch (const std::invalid_argument&) {
        if (!failed) TavroFuzz::Finding("DecryptTextOrThrow threw where DecryptText gave a text");
    } catch (const Tavro::CutError&) {
        if (!failed) TavroFuzz::Finding("DecryptTextOrThrow threw where DecryptText gave a text");
    }
    return 0;
}
