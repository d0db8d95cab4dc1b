#include "ImpXLS.h"
#include "shared/TableCallbacks.h"
#include "platform/codepage/CodePage.h"
#include "shared/libraryexport/LibraryExport.h"

#include <QApplication>

#include <cstring>

extern "C" {

PRICELLA_EXPORT int ImportXlsEx(const char *workbook, const TableCallbacks *callbacks)
{
    if (!workbook)
        return 0;
    return LibraryExport::run(PRICELLA_EXPORT_IMPORT_XLS, LibraryExport::Needs::Windows, [&] {
        TImpXLS_ window(CodePage::fromWindows1251(workbook, qsizetype(std::strlen(workbook))), callbacks,
                        QApplication::activeWindow());
        window.exec();
    });
}

} // extern "C"
