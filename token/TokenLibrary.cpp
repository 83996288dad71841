#include "token/TokenLibrary.h"

#include <dlfcn.h>

#include "core/RuntimeModule.h"

namespace TavroServer {
namespace {

// The file to open: the build tree's own copy for code of the build tree, as
// the server's other run-time modules; the soname otherwise, which the
// installed server library finds beside itself through its run path.
std::string ProductTokenFile() {
    return Tavro::LoadedFromBuildTree() ? std::string(TAVRO_BUILD_TOKEN_LIBRARY) : std::string(TAVRO_TOKEN_SONAME);
}

template <typename Function>
bool LookUp(void* library, const char* name, Function& function, std::string& missing) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function && missing.empty()) missing = name;
    return function != nullptr;
}

}  // namespace

TokenLibrary OpenTokenLibrary(const std::string& file) {
    TokenLibrary library;
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        library.failure = "cannot load the token library " + file + ": " + (why ? why : "unknown reason");
        return library;
    }
    TokenFunctions& f = library.functions;
    std::string missing;
    LookUp(handle, "C_Initialize", f.initialize, missing);
    LookUp(handle, "C_OpenSession", f.openSession, missing);
    LookUp(handle, "C_CreateObject", f.createObject, missing);
    LookUp(handle, "C_EncryptInit", f.encryptInit, missing);
    LookUp(handle, "C_Encrypt", f.encrypt, missing);
    LookUp(handle, "C_GetFunctionStatus", f.getFunctionStatus, missing);
    LookUp(handle, "C_CloseSession", f.closeSession, missing);
    if (!missing.empty()) {
        dlclose(handle);
        library = TokenLibrary{};
        library.failure = "the token library " + file + " has no function " + missing;
    }
    return library;
}

const TokenLibrary& ProductTokenLibrary() {
    static const TokenLibrary library = OpenTokenLibrary(ProductTokenFile());
    return library;
}

}  // namespace TavroServer
