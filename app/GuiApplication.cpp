#include "app/GuiApplication.h"

#include <cstdlib>
#include <stdexcept>

namespace TavroApp {

GuiApplication::GuiApplication(bool gui, QtApplicationMaker make) {
    if (!gui) return;
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM"))
        throw std::runtime_error("--gui needs a display (DISPLAY or WAYLAND_DISPLAY not set)");
    // QApplication keeps a reference to its argument count: both outlive it.
    static int argc = 1;
    static char name[] = "tavro";
    static char* argv[] = {name, nullptr};
    m_App = make(argc, argv);
}

}  // namespace TavroApp
