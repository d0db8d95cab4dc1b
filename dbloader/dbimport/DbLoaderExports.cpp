#include "ImpDB.h"
#include "shared/TableCallbacks.h"
#include "platform/codepage/CodePage.h"
#include "shared/importwindow/SavedSource.h"
#include "shared/prompts/RussianQtTexts.h"

namespace {

void runImport(const char *dataFile, const TableCallbacks *callbacks, bool tuning, int mode)
{
    if (!dataFile)
        return;
    // Qt's own dialogs in Russian also when the host has not installed its translation.
    const RussianQtTexts russian;
    TImpDB_ window;
    window.setUp(CodePage::fromWindows1251(QByteArray(dataFile)), callbacks, tuning, mode);
    window.run();
}

} // namespace

extern "C" {

PRICELLA_EXPORT void ImportDBEx(const char *dataFile, const TableCallbacks *callbacks)
{
    runImport(dataFile, callbacks, false, PRICELLA_TUNE_OPEN);
}

PRICELLA_EXPORT void ImportDBTuneEx(const char *dataFile, const TableCallbacks *callbacks, int mode)
{
    runImport(dataFile, callbacks, true, mode);
}

PRICELLA_EXPORT void GetSourceFromDB(const char *settingsFile, char *sourceName, char *dataFile, int size)
{
    FillSourceBuffers(ImportSettingsFile::inProgramDir(ImportSettingsFile::DatabaseDirectory), settingsFile, sourceName,
                      dataFile, size);
}

} // extern "C"
