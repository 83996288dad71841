#pragma once
// The Qt views of the server (the status window as a Qt dialog, message boxes
// as Qt message boxes) live in a module that is loaded only when a host asks
// for them, so that a host that shows no window never loads the widget
// libraries. The module is libKestrixTavroServerQt.so in the folder
// kestrix-tavro/ beside the server library.
#include <memory>

namespace TavroServer {

struct ServerServices;

// The server's status windows as Qt dialogs and its message boxes as Qt
// message boxes. A QApplication must exist, on the thread that calls the
// server, before the first card action (MakeQtApplication makes one). Throws
// std::runtime_error naming the module when it cannot be loaded.
void UseQtStatusWindow(ServerServices& services);

// A QApplication for a host that has none, on the calling thread, for as long
// as the handle lives; an empty handle when the process already has a Qt
// application. argc and argv must outlive the handle. Throws as above.
std::shared_ptr<void> MakeQtApplication(int& argc, char** argv);

}  // namespace TavroServer
