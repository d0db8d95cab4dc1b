#include "MarkChangedCommand.h"

#include "app/goods/DataFile.h"
#include "app/goods/GoodsTable.h"
#include "app/printing/PrintHistory.h"
#include "app/printing/ProgramFiles.h"

#include <QFileInfo>

namespace {

constexpr int Failed = 1;
constexpr int BadArguments = 2;

} // namespace

int runMarkChangedCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString dir;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--dir") && i + 1 < args.size()) {
            dir = args[++i];
            continue;
        }
        err << QStringLiteral("Неизвестный параметр \"%1\". Команда: mark-changed --dir ПАПКА").arg(args[i]) << Qt::endl;
        return BadArguments;
    }
    if (dir.isEmpty()) {
        err << QStringLiteral("Не задана папка программы: укажите --dir ПАПКА.") << Qt::endl;
        return BadArguments;
    }
    if (!QFileInfo(dir).isDir()) {
        err << QStringLiteral("Папка \"%1\" не найдена.").arg(dir) << Qt::endl;
        return BadArguments;
    }
    const ProgramFiles files(dir);
    if (!QFileInfo(files.dataFile()).isFile()) {
        err << QStringLiteral("Нет таблицы товаров \"%1\".").arg(files.dataFile()) << Qt::endl;
        return Failed;
    }
    GoodsTable table;
    QString error;
    if (!DataFile::LoadFromFile(table, files.dataFile(), &error)) {
        err << error << Qt::endl;
        return Failed;
    }
    ChangedMarks result;
    QString notice;
    const bool marked = MarkChangedRows(table, files.printHistoryFile(), result, &notice, &error);
    if (!notice.isEmpty())
        err << notice << Qt::endl;
    if (!marked) {
        err << error << Qt::endl;
        return Failed;
    }
    if (!DataFile::SaveToFile(table, files.dataFile(), &error)) {
        err << error << Qt::endl;
        return Failed;
    }
    const QStringList lines = ChangedMarksText(result, table).split(QLatin1Char('\n'));
    out << lines.first() << Qt::endl;
    for (const QString &line : lines.mid(1))
        err << line << Qt::endl;
    return 0;
}
