#pragma once
// A server's status windows as Qt dialogs and its message boxes as Qt message
// boxes: what the Qt views module installs when a host asks for the Qt window
// (TavroServer::UseQtStatusWindow, server/QtWindowModule.h). A QApplication
// must exist, on the thread that calls the server, before the first card action.
namespace TavroServer {

struct ServerServices;

void InstallQtViews(ServerServices& services);

}  // namespace TavroServer
