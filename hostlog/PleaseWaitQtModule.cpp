#include "hostlog/PleaseWaitQtModule.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace KestrixTavroTIP {

namespace {

struct ModuleEntries {
    WidgetsOnThisThreadFunction widgetsOnThisThread = nullptr;
    MakeViewFunction makeView = nullptr;
    MakeApplicationFunction makeApplication = nullptr;
    DeleteApplicationFunction deleteApplication = nullptr;
};

#ifndef _WIN32
// The folder of the file this code was loaded from: the splitter library.
std::filesystem::path LibraryFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&MakePleaseWaitQtView), &info) || !info.dli_fname)
        throw std::runtime_error("the host log splitter cannot find its own file");
    std::error_code ec;
    auto file = std::filesystem::canonical(info.dli_fname, ec);
    return (ec ? std::filesystem::absolute(info.dli_fname) : file).parent_path();
}

template <typename Function>
Function Entry(void* module, const char* name, const std::string& path) {
    void* entry = dlsym(module, name);
    if (!entry) throw std::runtime_error("the please-wait window module " + path + " has no entry " + name);
    return reinterpret_cast<Function>(entry);
}

ModuleEntries Load() {
    const std::string path = (LibraryFolder() / kPleaseWaitModuleFolder / kPleaseWaitModuleFile).string();
    // Never closed: the views it makes may outlive any one splitter.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) throw std::runtime_error(std::string("cannot load the please-wait window: ") + dlerror());
    return {Entry<WidgetsOnThisThreadFunction>(module, kWidgetsOnThisThreadEntry, path),
            Entry<MakeViewFunction>(module, kMakeViewEntry, path),
            Entry<MakeApplicationFunction>(module, kMakeApplicationEntry, path),
            Entry<DeleteApplicationFunction>(module, kDeleteApplicationEntry, path)};
}
#else
ModuleEntries Load() { throw std::runtime_error("the please-wait window module is not built for Windows"); }
#endif

// Loaded once for the process, as the dynamic loader holds it once anyway; a
// failed load is tried again on the next call.
const ModuleEntries& Module() {
    static const ModuleEntries entries = Load();
    return entries;
}

}  // namespace

bool QtWidgetsOnThisThread() {
#ifndef _WIN32
    void* widgets = dlopen(TAVRO_QT_WIDGETS_LIBRARY, RTLD_LAZY | RTLD_NOLOAD);
    if (!widgets) return false;
    dlclose(widgets);
#endif
    return Module().widgetsOnThisThread();
}

std::shared_ptr<PleaseWaitView> MakePleaseWaitQtView() { return std::shared_ptr<PleaseWaitView>(Module().makeView()); }

std::shared_ptr<void> MakeQtApplication(int& argc, char** argv) {
    const ModuleEntries& module = Module();
    void* app = module.makeApplication(argc, argv);
    if (!app) return {};
    return std::shared_ptr<void>(app, module.deleteApplication);
}

}  // namespace KestrixTavroTIP
