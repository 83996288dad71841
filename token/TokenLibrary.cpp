#include "token/TokenLibrary.h"

#include <filesystem>
#include <system_error>

#include "core/RuntimeLibrary.h"
#include "core/RuntimeModule.h"

namespace TavroServer {
namespace {

// Whether file is the running program itself, not a library it loaded.
bool IsTheProgram(const std::filesystem::path& file) {
    std::error_code ec;
    return !file.empty() && std::filesystem::equivalent(file, "/proc/self/exe", ec);
}

// The token lies beside the server library, installed as in the build tree,
// and is opened there by its path: the dynamic loader's own search through
// the caller's run path is not relied on, since a sanitizer's wrapper of
// dlopen makes itself the caller. A program of the build tree that links the
// server's pieces itself (a test) takes the build tree's copy; anything else
// is left to the loader by the soname.
std::string ProductTokenFile() {
    const std::filesystem::path loadedFrom = Tavro::LoadedFrom();
    std::error_code ec;
    const std::filesystem::path beside = loadedFrom.parent_path() / TAVRO_TOKEN_SONAME;
    if (!loadedFrom.empty() && std::filesystem::is_regular_file(beside, ec)) return beside.string();
    if (IsTheProgram(loadedFrom) && Tavro::LoadedFromBuildTree(loadedFrom)) return TAVRO_BUILD_TOKEN_LIBRARY;
    return TAVRO_TOKEN_SONAME;
}

}  // namespace

TokenLibrary OpenTokenLibrary(const std::string& file) {
    Tavro::RuntimeLibrary opened(file, "token library");
    TokenFunctions f;
    opened.LookUp("C_Initialize", f.initialize);
    opened.LookUp("C_OpenSession", f.openSession);
    opened.LookUp("C_CreateObject", f.createObject);
    opened.LookUp("C_EncryptInit", f.encryptInit);
    opened.LookUp("C_Encrypt", f.encrypt);
    opened.LookUp("C_GetFunctionStatus", f.getFunctionStatus);
    opened.LookUp("C_CloseSession", f.closeSession);
    return opened.Finish(f);
}

const TokenLibrary& ProductTokenLibrary() {
    static const TokenLibrary library = OpenTokenLibrary(ProductTokenFile());
    return library;
}

}  // namespace TavroServer
