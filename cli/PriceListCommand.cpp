#include "cli/PriceListCommand.h"

#include "app/goods/DataFile.h"
#include "app/goods/GoodsTable.h"
#include "app/pricelist/PriceListExport.h"
#include "shared/progress/Progress.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>

namespace {

constexpr int Failed = 1;
constexpr int BadArguments = 2;

bool readOptions(const QStringList &args, QHash<QString, QString> &options, QTextStream &err)
{
    const QStringList required{QStringLiteral("--dir"), QStringLiteral("--editor"), QStringLiteral("--fields")};
    const QStringList known = required + QStringList{QStringLiteral("--separator")};
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (!known.contains(args[i])) {
            err << QStringLiteral("Неизвестный параметр: %1").arg(args[i]) << Qt::endl;
            return false;
        }
        if (i + 1 >= args.size()) {
            err << QStringLiteral("Параметру %1 не задано значение.").arg(args[i]) << Qt::endl;
            return false;
        }
        options.insert(args[i], args[i + 1]);
        ++i;
    }
    for (const QString &name : required) {
        if (!options.contains(name)) {
            err << QStringLiteral("Не задан параметр %1.").arg(name) << Qt::endl;
            return false;
        }
    }
    return true;
}

} // namespace

int runPriceListCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QHash<QString, QString> options;
    if (!readOptions(args, options, err))
        return BadArguments;
    const QString dir = options.value(QStringLiteral("--dir"));
    if (!QFileInfo(dir).isDir()) {
        err << QStringLiteral("Папка \"%1\" не найдена.").arg(dir) << Qt::endl;
        return BadArguments;
    }
    const QString editorName = options.value(QStringLiteral("--editor")).toLower();
    if (editorName != u"word" && editorName != u"excel") {
        err << QStringLiteral("Редактор \"%1\" неизвестен: укажите word или excel.").arg(options.value(QStringLiteral("--editor")))
            << Qt::endl;
        return BadArguments;
    }
    const PriceListEditor editor = editorName == u"word" ? PriceListEditor::Word : PriceListEditor::Excel;
    // The table's decimal separator decides which cells an Excel list holds as numbers.
    const QString point = options.value(QStringLiteral("--separator"), QLocale().decimalPoint());
    if (point != u"," && point != u".") {
        err << QStringLiteral("Разделитель дробной части \"%1\" неизвестен: укажите , или .").arg(point) << Qt::endl;
        return BadArguments;
    }
    const QChar separator = point.front();

    GoodsTable table;
    const QString tablePath = dir + QStringLiteral("/db.cnn");
    QString error;
    if (!QFileInfo(tablePath).isFile()) {
        err << QStringLiteral("Нет таблицы товаров \"%1\".").arg(tablePath) << Qt::endl;
        return Failed;
    }
    if (!DataFile::LoadFromFile(table, tablePath, &error)) {
        err << error << Qt::endl;
        return Failed;
    }
    QStringList wanted = options.value(QStringLiteral("--fields")).split(u',', Qt::SkipEmptyParts);
    for (QString &name : wanted)
        name = name.trimmed();
    for (const QString &name : wanted) {
        if (table.FieldIndex(name) < 1) {
            err << QStringLiteral("В таблице товаров нет поля \"%1\".").arg(name) << Qt::endl;
            return BadArguments;
        }
    }
    QStringList fields;
    for (int col = 1; col < table.ColumnCount(); ++col) {
        if (wanted.contains(table.FieldName(col)) && !fields.contains(table.FieldName(col)))
            fields.append(table.FieldName(col));
    }

    PriceListExport list(table, QFileInfo(dir).absoluteFilePath(), separator);
    NullProgress progress;
    if (!list.run(fields, editor, progress)) {
        err << QStringLiteral("Прайс-лист не создан. %1").arg(list.errorString()) << Qt::endl;
        return Failed;
    }
    out << list.outputPath() << Qt::endl;
    return 0;
}
