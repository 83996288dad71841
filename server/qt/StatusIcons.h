#pragma once
// The Stop and Replay pictures of the status window, drawn rather than
// shipped as files, so that the window needs no resources to find.
#include <QIcon>

namespace TavroServer {

QIcon StopIcon();
QIcon ReplayIcon();

}  // namespace TavroServer
