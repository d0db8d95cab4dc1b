#include "ImpTXT.h"
#include "shared/TableCallbacks.h"
#include "platform/codepage/CodePage.h"
#include "shared/importwindow/SavedSource.h"

#include "shared/prompts/RussianQtTexts.h"

#include <QApplication>

#include <cstring>

namespace {

void runTextImport(const char *dataFile, const TableCallbacks *callbacks, bool tuning, int mode)
{
    // The window needs the caller's widget application; without one nothing can be shown.
    if (!dataFile || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // Qt's own dialogs in Russian also when the host has not installed its translation.
    const RussianQtTexts russian;
    {
        TImpTXT_ window(QApplication::activeWindow());
        window.setUp(CodePage::fromWindows1251(dataFile, qsizetype(std::strlen(dataFile))), callbacks, tuning, mode);
        window.run();
    }
    // The library is unloaded when the call returns: nothing of it may wait in the event queue.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

extern "C" {

PRICELLA_EXPORT void ImportTxtEx(const char *dataFile, const TableCallbacks *callbacks)
{
    runTextImport(dataFile, callbacks, false, PRICELLA_TUNE_OPEN);
}

PRICELLA_EXPORT void ImportTxtTuneEx(const char *dataFile, const TableCallbacks *callbacks, int mode)
{
    runTextImport(dataFile, callbacks, true, mode);
}

PRICELLA_EXPORT void GetSourceFromTxt(const char *settingsFile, char *sourceName, char *dataFile, int size)
{
    FillSourceBuffers(ImportSettingsFile::inProgramDir(ImportSettingsFile::TextDirectory), settingsFile, sourceName,
                      dataFile, size);
}

} // extern "C"
