#pragma once
// The Qt application that a command's --gui needs, on the calling thread. The
// command line host links no widget library: the application is made by the
// Qt module of the library whose window is shown, through `make`.
#include <memory>

namespace TavroApp {

using QtApplicationMaker = std::shared_ptr<void> (*)(int& argc, char** argv);

class GuiApplication {
public:
    // Nothing without gui. Throws std::runtime_error when there is no display
    // to show a window on, or when the module cannot be loaded.
    GuiApplication(bool gui, QtApplicationMaker make);
    GuiApplication(const GuiApplication&) = delete;
    GuiApplication& operator=(const GuiApplication&) = delete;

private:
    std::shared_ptr<void> m_App;
};

}  // namespace TavroApp
