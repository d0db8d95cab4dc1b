#include "app/mainwindow/CrMain.h"
#include "shared/prompts/RussianQtTexts.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The title the desktop shows for the program; window captions are set by each window.
    QApplication::setApplicationName(QStringLiteral("Pricella - разработка и печать ценников, ярлыков и этикеток"));
    // Qt's own buttons and dialogs ("Yes", "Cancel", the file dialog) speak Russian.
    const RussianQtTexts russian;

    TCrMain_ window;
    window.show();
    return QApplication::exec();
}
