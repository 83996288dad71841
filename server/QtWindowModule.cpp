#include "server/QtWindowModule.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include "server/qt/QtViewsModule.h"

namespace TavroServer {

namespace {

struct QtViewsEntries {
    QtInstallViewsFunction installViews = nullptr;
    QtMakeApplicationFunction makeApplication = nullptr;
    QtDeleteApplicationFunction deleteApplication = nullptr;
};

#ifndef _WIN32
// The folder of the file this code was loaded from: the server library.
std::filesystem::path LibraryFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&UseQtStatusWindow), &info) || !info.dli_fname)
        throw std::runtime_error("the server library cannot find its own file");
    std::error_code ec;
    auto file = std::filesystem::canonical(info.dli_fname, ec);
    return (ec ? std::filesystem::absolute(info.dli_fname) : file).parent_path();
}

template <typename Function>
Function Entry(void* module, const char* name, const std::string& path) {
    void* entry = dlsym(module, name);
    if (!entry) throw std::runtime_error("the Qt views module " + path + " has no entry " + name);
    return reinterpret_cast<Function>(entry);
}

QtViewsEntries Load() {
    const std::string path = (LibraryFolder() / kQtViewsModuleFolder / kQtViewsModuleFile).string();
    // Never closed: the views it makes live as long as the server that uses them.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) throw std::runtime_error(std::string("cannot load the Qt views: ") + dlerror());
    return {Entry<QtInstallViewsFunction>(module, kQtInstallViewsEntry, path),
            Entry<QtMakeApplicationFunction>(module, kQtMakeApplicationEntry, path),
            Entry<QtDeleteApplicationFunction>(module, kQtDeleteApplicationEntry, path)};
}
#else
QtViewsEntries Load() { throw std::runtime_error("the Qt views module is not built for Windows"); }
#endif

// The module is loaded once for the process, as the dynamic loader holds it
// once anyway; a failed load is tried again on the next call.
const QtViewsEntries& Module() {
    static const QtViewsEntries entries = Load();
    return entries;
}

}  // namespace

void UseQtStatusWindow(ServerServices& services) { Module().installViews(services); }

std::shared_ptr<void> MakeQtApplication(int& argc, char** argv) {
    const QtViewsEntries& module = Module();
    void* app = module.makeApplication(argc, argv);
    if (!app) return {};
    return std::shared_ptr<void>(app, module.deleteApplication);
}

}  // namespace TavroServer
