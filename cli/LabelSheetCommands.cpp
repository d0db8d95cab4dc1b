#include "LabelSheetCommands.h"

#include "platform/shell/ProgramDir.h"
#include "shared/labelsheets/LabelSheets.h"

#include <QFileInfo>

int runSheetsCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--dir") && i + 1 < args.size()) {
            const QString dir = args[++i];
            if (!QFileInfo(dir).isDir()) {
                err << QStringLiteral("Папка \"%1\" не найдена.").arg(dir) << Qt::endl;
                return 2;
            }
            ProgramDir::setOverride(dir);
            continue;
        }
        err << QStringLiteral("Неизвестный параметр \"%1\". Команда: sheets [--dir ПАПКА]").arg(args[i]) << Qt::endl;
        return 2;
    }
    LabelSheets catalogue;
    if (!catalogue.load(LabelSheets::catalogueFile())) {
        err << catalogue.errorString() << Qt::endl;
        return 1;
    }
    for (const QString &warning : catalogue.warnings())
        err << warning << Qt::endl;
    for (const LabelSheet &sheet : catalogue.sheets())
        out << LabelSheets::line(sheet) << '\n';
    out.flush();
    return 0;
}
