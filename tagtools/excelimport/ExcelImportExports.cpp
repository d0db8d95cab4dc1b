#include "ImpXLS.h"
#include "shared/TableCallbacks.h"
#include "platform/codepage/CodePage.h"

#include "shared/prompts/RussianQtTexts.h"

#include <QApplication>

#include <cstring>

extern "C" {

PRICELLA_EXPORT void ImportXlsEx(const char *workbook, const TableCallbacks *callbacks)
{
    // The window needs the caller's widget application; without one nothing can be shown.
    if (!workbook || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // Qt's own dialogs in Russian also when the host has not installed its translation.
    const RussianQtTexts russian;
    {
        TImpXLS_ window(CodePage::fromWindows1251(workbook, qsizetype(std::strlen(workbook))), callbacks,
                        QApplication::activeWindow());
        window.exec();
    }
    // The library is unloaded when the call returns: nothing of it may wait in the event queue.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // extern "C"
