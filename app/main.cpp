#include "app/mainwindow/CrMain.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The title the desktop shows for the program; window captions are set by each window.
    QApplication::setApplicationName(QStringLiteral("Pricella - разработка и печать ценников, ярлыков и этикеток"));

    // Qt's own buttons ("Yes", "Cancel") speak Russian when the translations are installed.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    TCrMain_ window;
    window.show();
    return QApplication::exec();
}
