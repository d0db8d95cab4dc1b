/*
 * Exports the text import as C functions. ImportTxtEx and ImportTxtTuneEx both go through
 * runTextImport(), which sets up and runs a TImpTXT_ window inside LibraryExport::run();
 * GetSourceFromTxt creates no such window and fills the caller's buffers from the text import's
 * settings.
 */
#include "ImpTXT.h"
#include "shared/TableCallbacks.h"
#include "platform/codepage/CodePage.h"
#include "shared/importwindow/SavedSource.h"
#include "shared/libraryexport/LibraryExport.h"

#include "shared/prompts/RussianQtTexts.h"

#include <QApplication>

#include <cstring>

namespace {

int runTextImport(const char *name, const char *dataFile, const TableCallbacks *callbacks, bool tuning, int mode)
{
    // Checked first, as strlen() below must not get a null pointer.
    if (!dataFile)
        return 0;
    // Even a refresh without a visible window runs the window's code.
    return LibraryExport::run(name, LibraryExport::Needs::Windows, [&] {
        // Qt's own dialogs in Russian also when the host has not installed its translation.
        const RussianQtTexts russian;
        // The window lives for this one call; setUp() gives it the file and callbacks before
        // run().
        TImpTXT_ window(QApplication::activeWindow());
        window.setUp(CodePage::fromWindows1251(dataFile, qsizetype(std::strlen(dataFile))), callbacks, tuning, mode);
        window.run();
    });
}

} // namespace

extern "C" {

PRICELLA_EXPORT int ImportTxtEx(const char *dataFile, const TableCallbacks *callbacks)
{
    return runTextImport(PRICELLA_EXPORT_IMPORT_TXT, dataFile, callbacks, false, PRICELLA_TUNE_OPEN);
}

// Differs from ImportTxtEx in passing true for tuning and taking the mode from the caller.
PRICELLA_EXPORT int ImportTxtTuneEx(const char *dataFile, const TableCallbacks *callbacks, int mode)
{
    return runTextImport(PRICELLA_EXPORT_IMPORT_TXT_TUNE, dataFile, callbacks, true, mode);
}

PRICELLA_EXPORT int GetSourceFromTxt(const char *settingsFile, char *sourceName, char *dataFile, int size)
{
    return LibraryExport::run(PRICELLA_EXPORT_SOURCE_TXT, LibraryExport::Needs::Core, [&] {
        FillSourceBuffers(ImportSettingsFile::inProgramDir(ImportSettingsFile::TextDirectory), settingsFile, sourceName,
                          dataFile, size);
    });
}

} // extern "C"
