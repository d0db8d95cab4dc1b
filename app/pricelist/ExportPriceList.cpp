#include "app/pricelist/ExportPriceList.h"

#include "app/pricelist/CrExpd.h"
#include "app/pricelist/PriceListExport.h"
#include "platform/shell/ProgramDir.h"
#include "platform/shell/Shell.h"
#include "shared/progress/ProgressWindows.h"

#include <QLocale>
#include <QMessageBox>

void ExportPriceList(const GoodsTable &table, QWidget *parent)
{
    const QString directory = ProgramDir::path();
    TCrExpd_ dialog(table, [directory](PriceListEditor editor) {
        EditPriceListTemplate(editor, directory, Shell::openFile);
    }, parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    PriceListExport list(table, directory, QLocale().decimalPoint().front());
    WindowProgress2 progress;
    // The user sees the new list or why there is none, never an old list taken for the new one.
    if (!list.run(dialog.fields(), dialog.editor(), progress)) {
        QMessageBox::warning(parent, QStringLiteral("Внимание!"),
                             QStringLiteral("Прайс-лист не создан. %1").arg(list.errorString()));
        return;
    }
    Shell::openFile(list.outputPath());
}
