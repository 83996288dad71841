#include "token/TokenLibrary.h"

#include "core/RuntimeLibrary.h"
#include "core/RuntimeModule.h"

namespace TavroServer {
namespace {

// The file to open: the build tree's own copy for code of the build tree, as
// the server's other run-time modules; the soname otherwise, which the
// installed server library finds beside itself through its run path.
std::string ProductTokenFile() {
    return Tavro::LoadedFromBuildTree() ? std::string(TAVRO_BUILD_TOKEN_LIBRARY) : std::string(TAVRO_TOKEN_SONAME);
}

}  // namespace

TokenLibrary OpenTokenLibrary(const std::string& file) {
    Tavro::RuntimeLibrary opened(file, "token library");
    TokenLibrary library;
    TokenFunctions& f = library.functions;
    opened.LookUp("C_Initialize", f.initialize);
    opened.LookUp("C_OpenSession", f.openSession);
    opened.LookUp("C_CreateObject", f.createObject);
    opened.LookUp("C_EncryptInit", f.encryptInit);
    opened.LookUp("C_Encrypt", f.encrypt);
    opened.LookUp("C_GetFunctionStatus", f.getFunctionStatus);
    opened.LookUp("C_CloseSession", f.closeSession);
    library.failure = opened.Finish();
    if (!library.failure.empty()) f = TokenFunctions{};
    return library;
}

const TokenLibrary& ProductTokenLibrary() {
    static const TokenLibrary library = OpenTokenLibrary(ProductTokenFile());
    return library;
}

}  // namespace TavroServer
