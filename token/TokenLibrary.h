#pragma once
// The Zergo token's Cryptoki functions as the server library calls them: the
// token library is loaded at run time, the first time a key is used, as a
// PKCS#11 module is, so that a command that uses no key loads neither the
// token nor the big-number libraries it pulls in.
#include <string>

#include "core/RuntimeLibrary.h"
#include "token/Cryptoki.h"

namespace TavroServer {

// The functions of one loaded token library, looked up once.
struct TokenFunctions {
    decltype(&::C_Initialize) initialize = nullptr;
    decltype(&::C_OpenSession) openSession = nullptr;
    decltype(&::C_CreateObject) createObject = nullptr;
    decltype(&::C_EncryptInit) encryptInit = nullptr;
    decltype(&::C_Encrypt) encrypt = nullptr;
    decltype(&::C_GetFunctionStatus) getFunctionStatus = nullptr;
    decltype(&::C_CloseSession) closeSession = nullptr;
};

// failure: one line naming the library and why it cannot be used, or empty.
using TokenLibrary = Tavro::LoadedLibrary<TokenFunctions>;

// Opens the token library file (a soname is found as the dynamic loader finds
// it, through the caller's run path first) and looks its functions up. The
// library stays loaded: the token it holds lives as long as the process.
TokenLibrary OpenTokenLibrary(const std::string& file);

// The product's token library, opened on the first call and kept; later
// calls give the same result, also a failure. It is the one beside the
// server library (in the build tree as installed); failing that, the build
// tree's for a test program that links the server's pieces itself, or
// whatever the dynamic loader finds by the soname.
const TokenLibrary& ProductTokenLibrary();

}  // namespace TavroServer
