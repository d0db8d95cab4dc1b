// The catalogue of label sheets (labelsheets.txt), which a shop may edit.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "shared/labelsheets/LabelSheets.h"

#include <cmath>

using namespace FuzzSupport;

int FuzzEntries::labelSheets(const uint8_t *data, size_t size)
{
    LabelSheets sheets;
    sheets.parse(QString::fromUtf8(bytes(data, size)), QStringLiteral("labelsheets.txt"));
    QString listing;
    for (const LabelSheet &sheet : sheets.sheets()) {
        listing += LabelSheets::line(sheet) + QLatin1Char('\n');
        if (const std::optional<SheetTemplateGeometry> g = TemplateGeometry(sheet)) {
            check(g->leftMargin >= 0 && g->rightMargin >= 0 && g->topMargin >= 0 && g->bottomMargin >= 0,
                  "a sheet template has no negative margin");
            check(g->frameWidth > 0 && g->frameHeight > 0 && std::isfinite(g->frameWidth) && std::isfinite(g->frameHeight),
                  "a sheet template's frame has a size");
        }
    }
    // The listing is a catalogue of the same sheets (lengths as written, to a thousandth).
    LabelSheets again;
    again.parse(listing, QStringLiteral("listing"));
    check(again.sheets().size() == sheets.sheets().size(), "a listed catalogue reads back whole");
    return 0;
}
