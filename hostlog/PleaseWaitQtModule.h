#pragma once
// The please-wait window's Qt view lives in a module, libTrafficSplitterQt.so
// in the folder kestrix-tavro/ beside the splitter library, which is loaded
// only when a window is shown: a host that shows none never loads the widget
// libraries. The splitter shares no code with the server library, so it
// loads its module itself.
#include <memory>

#include "hostlog/frmPleaseWait.h"

namespace KestrixTavroTIP {

// Whether a QApplication runs on this thread, so that widgets can be made
// here. Asked of the module only when the process has loaded the widget
// library (without it no QApplication can run). Throws as below.
bool QtWidgetsOnThisThread();

// The Qt window view (PleaseWaitQtView). Made and used on the thread of the
// QApplication. Throws std::runtime_error naming the module when it cannot be loaded.
std::shared_ptr<PleaseWaitView> MakePleaseWaitQtView();

// A QApplication for a host that has none, on the calling thread, for as long
// as the handle lives; an empty handle when the process already has a Qt
// application. argc and argv must outlive the handle. Throws as above.
std::shared_ptr<void> MakeQtApplication(int& argc, char** argv);

// The module's entries, looked up by these names after loading it.
inline constexpr const char* kPleaseWaitModuleFolder = "kestrix-tavro";
inline constexpr const char* kPleaseWaitModuleFile = "libTrafficSplitterQt.so";
using WidgetsOnThisThreadFunction = bool (*)();
inline constexpr const char* kWidgetsOnThisThreadEntry = "TrafficSplitterQtWidgetsOnThisThread";
using MakeViewFunction = PleaseWaitView* (*)();
inline constexpr const char* kMakeViewEntry = "TrafficSplitterQtMakePleaseWaitView";
using MakeApplicationFunction = void* (*)(int& argc, char** argv);
inline constexpr const char* kMakeApplicationEntry = "TrafficSplitterQtMakeApplication";
using DeleteApplicationFunction = void (*)(void* app);
inline constexpr const char* kDeleteApplicationEntry = "TrafficSplitterQtDeleteApplication";

}  // namespace KestrixTavroTIP
