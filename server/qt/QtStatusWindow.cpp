#include "server/qt/QtStatusWindow.h"

#include "server/KestrixTavroServer.h"
#include "server/qt/QtMessageBox.h"
#include "server/qt/QtStatusView.h"

namespace TavroServer {

void InstallQtViews(ServerServices& services) {
    services.messageBox = std::make_shared<QtMessageBox>();
    services.statusWindowView = [] { return std::unique_ptr<StatusWindowView>(std::make_unique<QtStatusView>()); };
}

}  // namespace TavroServer
