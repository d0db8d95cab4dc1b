#include "cli/TableCommands.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

void usage(QTextStream &err)
{
    err << "pricella-cli: печать ценников и работа с таблицей товаров без окон.\n"
           "  table dump --dir ПАПКА          таблица ПАПКА/db.cnn как текст UTF-8 с табуляциями\n"
           "  table load --dir ПАПКА ФАЙЛ     заменить ПАПКА/db.cnn таблицей из такого текста\n";
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        usage(err);
        return 2;
    }
    const QString command = args.takeFirst();
    if (command == QLatin1String("table"))
        return runTableCommand(args, out, err);
    usage(err);
    return 2;
}
