#include "ImpXLS.h"
#include "shared/TableCallbacks.h"
#include "platform/codepage/CodePage.h"

#include <QApplication>
#include <QMessageBox>

#include <cstring>

extern "C" {

PRICELLA_EXPORT void ImportXlsEx(const char *workbook, const TableCallbacks *callbacks)
{
    // The window needs the caller's widget application; without one nothing can be shown.
    if (!workbook || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    {
        TImpXLS_ window(CodePage::fromWindows1251(workbook, qsizetype(std::strlen(workbook))), callbacks,
                        QApplication::activeWindow());
        if (!window.openError().isEmpty())
            QMessageBox::warning(QApplication::activeWindow(), window.windowTitle(), window.openError());
        else
            window.exec();
    }
    // The library is unloaded when the call returns: nothing of it may wait in the event queue.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // extern "C"
