/*
 * Gives a host program a C entry point that builds the import wizard and runs it modally inside
 * LibraryExport::run(), whose return value is the export's result.
 */
#include "ImpXLS.h"
#include "shared/TableCallbacks.h"
#include "platform/codepage/CodePage.h"
#include "shared/libraryexport/LibraryExport.h"

#include "shared/prompts/RussianQtTexts.h"

#include <QApplication>
#include <QMessageBox>

#include <cstring>

extern "C" {

PRICELLA_EXPORT int ImportXlsEx(const char *workbook, const TableCallbacks *callbacks)
{
    // Returned here because std::strlen below must not get a null pointer.
    if (!workbook)
        return 0;
    return LibraryExport::run(PRICELLA_EXPORT_IMPORT_XLS, LibraryExport::Needs::Windows, [&] {
        // Qt's own dialogs in Russian also when the host has not installed its translation.
        const RussianQtTexts russian;
        TImpXLS_ window(CodePage::fromWindows1251(workbook, qsizetype(std::strlen(workbook))), callbacks,
                        QApplication::activeWindow());
        // The constructor has already tried to open the workbook, so a failure shows before exec()
        // and the wizard never appears without one.
        if (!window.openError().isEmpty())
            QMessageBox::warning(QApplication::activeWindow(), window.windowTitle(), window.openError());
        else
            window.exec();
    });
}

} // extern "C"
