#include "token/TokenLibrary.h"

#include "core/RuntimeLibrary.h"

namespace TavroServer {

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
    static const TokenLibrary library = OpenTokenLibrary(TAVRO_TOKEN_SONAME);
    return library;
}

}  // namespace TavroServer
