// Build tool: writes the default Word price-list template that ships in the program directory.
// Usage: MakePriceListTemplate OUTPUT_DIR

#include "app/pricelist/PriceListTemplates.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "Usage: MakePriceListTemplate OUTPUT_DIR\n";
        return 2;
    }
    if (!QDir().mkpath(args[1]) || !CreateWordPriceListTemplate(args[1])) {
        err << "Cannot write " << PriceListTemplatePath(PriceListEditor::Word, args[1]) << '\n';
        return 1;
    }
    return 0;
}
