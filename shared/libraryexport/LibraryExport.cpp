#include "LibraryExport.h"

#include <QCoreApplication>
#include <QEvent>

#include <cstdio>
#include <exception>

namespace LibraryExport {

int run(const char *name, Needs needs, const std::function<void()> &work)
{
    // Checked by class name: the libraries' core parts link no QtWidgets.
    QCoreApplication *application = QCoreApplication::instance();
    if (needs == Needs::Windows && !(application && application->inherits("QApplication"))) {
        std::fprintf(stderr, "%s: the calling program has no QApplication for the window; nothing was done.\n", name);
        return 0;
    }
    int result = 1;
    try {
        work();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s: %s\n", name, error.what());
        result = 0;
    } catch (...) {
        std::fprintf(stderr, "%s: failed.\n", name);
        result = 0;
    }
    // Nothing of the library may wait in the event queue once it is unloaded.
    if (application)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}

} // namespace LibraryExport
