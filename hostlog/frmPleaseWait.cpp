#include "hostlog/frmPleaseWait.h"

#include <cstdio>
#include <exception>

#include "hostlog/PleaseWaitConsoleView.h"
#include "hostlog/PleaseWaitQtModule.h"

#ifdef _WIN32
#include <io.h>
#define TAVRO_ISATTY _isatty
#define TAVRO_FILENO _fileno
#else
#include <unistd.h>
#define TAVRO_ISATTY isatty
#define TAVRO_FILENO fileno
#endif

namespace KestrixTavroTIP {

frmPleaseWait::~frmPleaseWait() {
    try {
        Close();
    } catch (...) {
        // A view that fails while closing must not end the program from a destructor.
    }
}

void frmPleaseWait::Show() {
    m_View.Show(m_Texts);
    m_Shown = true;
}

void frmPleaseWait::Refresh() {
    if (m_Shown) m_View.Repaint(m_Texts);
}

void frmPleaseWait::Close() {
    if (!m_Shown) return;
    m_Shown = false;
    m_View.Close();
}

PleaseWaitViewKind ChoosePleaseWaitView(bool qtWidgetsOnThisThread, bool standardErrorIsTerminal) {
    if (qtWidgetsOnThisThread) return PleaseWaitViewKind::Window;
    if (standardErrorIsTerminal) return PleaseWaitViewKind::Console;
    return PleaseWaitViewKind::Silent;
}

// Asked of the view's type, so that views built against the interface as it
// has always been, without a question of their own, keep working.
bool ShowsNothing(const PleaseWaitView& view) { return dynamic_cast<const SilentPleaseWaitView*>(&view) != nullptr; }

std::shared_ptr<PleaseWaitView> MakeDefaultPleaseWaitView() {
    // Widgets belong to the thread of the QApplication; a caller on any other
    // thread, or a console program with no QApplication, gets no window.
    const bool terminal = TAVRO_ISATTY(TAVRO_FILENO(stderr)) != 0;
    try {
        if (ChoosePleaseWaitView(QtWidgetsOnThisThread(), terminal) == PleaseWaitViewKind::Window)
            return MakePleaseWaitQtView();
    } catch (const std::exception& e) {
        // The window only shows progress: the scan goes on without it.
        std::fprintf(stderr, "%s\n", e.what());
    }
    if (ChoosePleaseWaitView(false, terminal) == PleaseWaitViewKind::Console)
        return std::make_shared<PleaseWaitConsoleView>(stderr);
    return std::make_shared<SilentPleaseWaitView>();
}

}  // namespace KestrixTavroTIP
