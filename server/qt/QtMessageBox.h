#pragma once
// Message boxes as Qt message boxes, with their caption, buttons and icon.
// A box asked for on another thread (a card action's worker) is shown on the
// QApplication's thread, and the asking thread waits until the operator has
// closed it, as a box on a worker of the window toolkit would hold it.
#include "core/MessageBox.h"

namespace TavroServer {

class QtMessageBox : public Tavro::MessageBoxPort {
public:
    using Tavro::MessageBoxPort::Show;
    void Show(const Tavro::MessageBoxShown& box) override;
};

}  // namespace TavroServer
