#pragma once
// A server's status windows as Qt dialogs and its message boxes as Qt message
// boxes. A QApplication must exist, on the thread that calls the server,
// before the first card action.
namespace TavroServer {

struct ServerServices;

void UseQtStatusWindow(ServerServices& services);

}  // namespace TavroServer
