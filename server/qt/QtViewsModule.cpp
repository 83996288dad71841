// The entries of the Qt views module, with C names so that the server library
// finds them with dlsym.
#include "server/qt/QtViewsModule.h"

#include <type_traits>

#include <QApplication>

#include "server/qt/QtStatusWindow.h"

extern "C" {

__attribute__((visibility("default"))) void KestrixTavroQtInstallViews(TavroServer::ServerServices& services) {
    TavroServer::InstallQtViews(services);
}

__attribute__((visibility("default"))) void* KestrixTavroQtMakeApplication(int& argc, char** argv) {
    if (QCoreApplication::instance()) return nullptr;
    return new QApplication(argc, argv);
}

__attribute__((visibility("default"))) void KestrixTavroQtDeleteApplication(void* app) {
    delete static_cast<QApplication*>(app);
}
}

// The module's entries have the types the loader calls them through.
static_assert(std::is_same_v<decltype(&KestrixTavroQtInstallViews), TavroServer::QtInstallViewsFunction>);
static_assert(std::is_same_v<decltype(&KestrixTavroQtMakeApplication), TavroServer::QtMakeApplicationFunction>);
static_assert(std::is_same_v<decltype(&KestrixTavroQtDeleteApplication), TavroServer::QtDeleteApplicationFunction>);
