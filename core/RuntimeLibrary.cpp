#include "core/RuntimeLibrary.h"

#include <dlfcn.h>

namespace Tavro {

RuntimeLibrary::RuntimeLibrary(const std::string& file, const std::string& kind) : m_File(file), m_Kind(kind) {
    m_Handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_Handle) return;
    const char* why = dlerror();
    m_Failure = "cannot load the " + kind + " " + file + ": " + (why ? why : "unknown reason");
}

void* RuntimeLibrary::Symbol(const char* name) {
    if (!m_Handle) return nullptr;
    void* symbol = dlsym(m_Handle, name);
    if (!symbol && m_Failure.empty()) m_Failure = "the " + m_Kind + " " + m_File + " has no " + name;
    return symbol;
}

std::string RuntimeLibrary::Finish() {
    if (!m_Failure.empty() && m_Handle) dlclose(m_Handle);
    m_Handle = nullptr;
    return m_Failure;
}

}  // namespace Tavro
