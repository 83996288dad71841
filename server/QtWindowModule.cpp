#include "server/QtWindowModule.h"

#include "core/RuntimeModule.h"
#include "server/qt/QtViewsModule.h"

namespace TavroServer {

namespace {

struct QtViewsEntries {
    QtInstallViewsFunction installViews = nullptr;
    QtMakeApplicationFunction makeApplication = nullptr;
    QtDeleteApplicationFunction deleteApplication = nullptr;
};

QtViewsEntries Load() {
    // Never closed: the views it makes live as long as the server that uses them.
    void* module = Tavro::OpenModule(kQtViewsModuleFile);
    return {Tavro::ModuleFunction<QtInstallViewsFunction>(module, kQtInstallViewsEntry, kQtViewsModuleFile),
            Tavro::ModuleFunction<QtMakeApplicationFunction>(module, kQtMakeApplicationEntry, kQtViewsModuleFile),
            Tavro::ModuleFunction<QtDeleteApplicationFunction>(module, kQtDeleteApplicationEntry, kQtViewsModuleFile)};
}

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
