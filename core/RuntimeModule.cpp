#include "core/RuntimeModule.h"

#include <stdexcept>
#include <system_error>

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace Tavro {

std::filesystem::path LoadedFrom() {
#ifndef _WIN32
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&LoadedFrom), &info) && info.dli_fname && *info.dli_fname) {
        std::error_code ec;
        auto path = std::filesystem::canonical(info.dli_fname, ec);
        if (!ec) return path;
    }
#endif
    return {};
}

bool LoadedFromBuildTree(const std::filesystem::path& loadedFrom) {
    std::error_code ec;
    const auto buildDir = std::filesystem::weakly_canonical(TAVRO_BUILD_DIR, ec);
    if (ec) return false;
    const auto rel = loadedFrom.lexically_relative(buildDir);
    return !rel.empty() && *rel.begin() != "..";
}

bool LoadedFromBuildTree() { return LoadedFromBuildTree(LoadedFrom()); }

#ifndef _WIN32
void* OpenModule(const std::string& file) {
    const std::filesystem::path folder =
        LoadedFromBuildTree() ? std::filesystem::path(TAVRO_BUILD_DIR) : LoadedFrom().parent_path();
    const std::string path = (folder / kModuleFolder / file).string();
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) throw std::runtime_error("cannot load the module " + file + ": " + dlerror());
    return module;
}

void* ModuleEntry(void* module, const char* name, const std::string& file) {
    void* entry = dlsym(module, name);
    if (!entry) throw std::runtime_error("the module " + file + " has no entry " + name);
    return entry;
}
#else
void* OpenModule(const std::string& file) {
    throw std::runtime_error("the module " + file + " is not built for Windows");
}

void* ModuleEntry(void*, const char* name, const std::string& file) {
    throw std::runtime_error("the module " + file + " has no entry " + name);
}
#endif

}  // namespace Tavro
