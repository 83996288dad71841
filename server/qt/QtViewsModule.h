#pragma once
// The entries of the Qt views module (libKestrixTavroServerQt), which the
// server library looks up by name after loading it (server/QtWindowModule.cpp).
// Both sides are built from this one declaration.
namespace TavroServer {

struct ServerServices;

inline constexpr const char* kQtViewsModuleFile = "libKestrixTavroServerQt.so";

// Sets the services' status window view and message box to the Qt ones.
using QtInstallViewsFunction = void (*)(ServerServices& services);
inline constexpr const char* kQtInstallViewsEntry = "KestrixTavroQtInstallViews";

// A new QApplication, or null when a Qt application exists already.
using QtMakeApplicationFunction = void* (*)(int& argc, char** argv);
inline constexpr const char* kQtMakeApplicationEntry = "KestrixTavroQtMakeApplication";

using QtDeleteApplicationFunction = void (*)(void* app);
inline constexpr const char* kQtDeleteApplicationEntry = "KestrixTavroQtDeleteApplication";

}  // namespace TavroServer
