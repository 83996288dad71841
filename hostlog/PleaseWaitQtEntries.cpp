// The entries of the please-wait window module, with C names so that the
// splitter library finds them with dlsym (hostlog/PleaseWaitQtModule.cpp).
#include <type_traits>

#include <QApplication>
#include <QThread>

#include "hostlog/PleaseWaitQtModule.h"
#include "hostlog/PleaseWaitQtView.h"

extern "C" {

__attribute__((visibility("default"))) bool TrafficSplitterQtWidgetsOnThisThread() {
    // Widgets belong to the thread of the QApplication.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

__attribute__((visibility("default"))) KestrixTavroTIP::PleaseWaitView* TrafficSplitterQtMakePleaseWaitView() {
    return new KestrixTavroTIP::PleaseWaitQtView();
}

__attribute__((visibility("default"))) void* TrafficSplitterQtMakeApplication(int& argc, char** argv) {
    if (QCoreApplication::instance()) return nullptr;
    return new QApplication(argc, argv);
}

__attribute__((visibility("default"))) void TrafficSplitterQtDeleteApplication(void* app) {
    delete static_cast<QApplication*>(app);
}
}

// The entries have the types the splitter calls them through.
static_assert(
    std::is_same_v<decltype(&TrafficSplitterQtWidgetsOnThisThread), KestrixTavroTIP::WidgetsOnThisThreadFunction>);
static_assert(std::is_same_v<decltype(&TrafficSplitterQtMakePleaseWaitView), KestrixTavroTIP::MakeViewFunction>);
static_assert(std::is_same_v<decltype(&TrafficSplitterQtMakeApplication), KestrixTavroTIP::MakeApplicationFunction>);
static_assert(
    std::is_same_v<decltype(&TrafficSplitterQtDeleteApplication), KestrixTavroTIP::DeleteApplicationFunction>);
