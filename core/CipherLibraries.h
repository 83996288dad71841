#pragma once
// Nettle's DES, CBC and SHA-1 and GMP's modular power, loaded the first time
// a script is enciphered or deciphered, a MAC or digest made or a raw RSA
// computed: most commands use none of them, and loading both at every start
// was a fifth of the dynamic loader's work.
#include <gmp.h>
#include <nettle/cbc.h>
#include <nettle/des.h>
#include <nettle/sha1.h>

namespace Tavro {

// The sonames of the libraries whose headers these are.
inline constexpr const char* kNettleLibraryFile = "libnettle.so.8";
inline constexpr const char* kGmpLibraryFile = "libgmp.so.10";

struct NettleFunctions {
    decltype(&::nettle_des_set_key) desSetKey = nullptr;
    decltype(&::nettle_des_encrypt) desEncrypt = nullptr;
    decltype(&::nettle_des_decrypt) desDecrypt = nullptr;
    decltype(&::nettle_cbc_encrypt) cbcEncrypt = nullptr;
    decltype(&::nettle_cbc_decrypt) cbcDecrypt = nullptr;
    decltype(&::nettle_sha1_init) sha1Init = nullptr;
    decltype(&::nettle_sha1_update) sha1Update = nullptr;
    decltype(&::nettle_sha1_digest) sha1Digest = nullptr;
};

struct GmpFunctions {
    decltype(&::__gmpz_inits) inits = nullptr;
    decltype(&::__gmpz_clears) clears = nullptr;
    decltype(&::__gmpz_import) import = nullptr;
    decltype(&::__gmpz_export) exportTo = nullptr;
    decltype(&::__gmpz_powm) powm = nullptr;
    decltype(&::__gmpz_sizeinbase) sizeInBase = nullptr;
};

// Each library is opened on the first call and kept. Throws
// std::runtime_error with one line naming the library and why, on that call
// and every later one, when it cannot be used.
const NettleFunctions& Nettle();
const GmpFunctions& Gmp();

}  // namespace Tavro
