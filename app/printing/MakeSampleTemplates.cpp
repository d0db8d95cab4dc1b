// Build tool: writes the sample tag templates that ship in the program's "CNN" directory.
// Usage: MakeSampleTemplates OUTPUT_DIR
//
// The engine builds each template (page, frame, table, texts, fonts and lines), then opens and
// saves the result once more so that what ships is what it reads.

#include "platform/docx/DocxDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include <vector>

namespace {

struct CellStyle
{
    int points = 8;
    bool bold = false;
    quint32 color = 0; // 0xRRGGBB
    DocxAlignment align = DocxAlignment::Left;
    bool strike = false;
};

struct SampleCell
{
    const char *text;
    CellStyle style;
};

struct SampleTemplate
{
    const char *fileName;
    double width;  // points
    double height;
    double gap;    // the frame's left and top: first position and gap between tags
    int columns;
    std::vector<double> columnShares;   // of the frame's inner width, one per column
    std::vector<double> rowHeights;     // points, minimum heights
    std::vector<std::vector<SampleCell>> rows;
    quint32 lineColor;
    double cellMargin = -1; // left and right inner margin of the cells, points; < 0 keeps the default
};

constexpr double PageMargin = 12; // points on every side
constexpr double Inset = 2;       // inner margin of the frame
constexpr double LineWeight = 0.75;

const CellStyle Small{6, false, 0x404040, DocxAlignment::Left};
const CellStyle SmallRight{6, false, 0x404040, DocxAlignment::Right};
const CellStyle Firm{6, false, 0x808080, DocxAlignment::Left};
const CellStyle FirmCentre{7, false, 0x808080, DocxAlignment::Center};

const std::vector<SampleTemplate> &templates()
{
    static const std::vector<SampleTemplate> all = {
        // Narrow cell margins keep a four-digit price in one line (the frames have no room for
        // a second) and, with the small tag's smaller name, a long name in two.
        {"Ценник малый.doc", 100, 80, 12, 1, {1.0}, {30, 24, 10, 10},
         {{{"<Наименование>", {8, true, 0x000000, DocxAlignment::Center}}},
          {{"<Цена>", {10, true, 0xC00000, DocxAlignment::Center}}},
          {{"за <Ед. изм.>   код <Код>", Small}},
          {{"###f&", Firm}}},
         0x000000, 2},
        {"Ценник средний.doc", 150, 100, 12, 1, {1.0}, {12, 34, 28, 12, 10},
         {{{"###f&", FirmCentre}},
          {{"<Наименование>", {11, true, 0x000000, DocxAlignment::Center}}},
          {{"<Цена>", {15, true, 0xC00000, DocxAlignment::Center}}},
          {{"за <Ед. изм.>", {8, false, 0x000000, DocxAlignment::Center}}},
          {{"Код: <Код>", Small}}},
         0x1F4E79, 2},
        // The was/now tag of a price change: the price of the last printed tag struck through
        // above the new one; the line stays empty where the price did not change.
        {"Ценник со старой ценой.doc", 150, 110, 12, 1, {1.0}, {12, 30, 16, 26, 12, 10},
         {{{"###f&", FirmCentre}},
          {{"<Наименование>", {11, true, 0x000000, DocxAlignment::Center}}},
          {{"<Цена:прежнее>", {11, false, 0x606060, DocxAlignment::Center, true}}},
          {{"<Цена>", {15, true, 0xC00000, DocxAlignment::Center}}},
          {{"за <Ед. изм.>", {8, false, 0x000000, DocxAlignment::Center}}},
          {{"Код: <Код>", Small}}},
         0x1F4E79, 2},
        {"Ценник полочный.doc", 270, 56, 12, 2, {0.44, 0.56}, {26, 14, 10},
         {{{"<Наименование>", {10, true, 0x000000, DocxAlignment::Left}}, {"<Цена>", {14, true, 0xC00000, DocxAlignment::Right}}},
          {{"Код: <Код>", Small}, {"за <Ед. изм.>", SmallRight}},
          {{"###f&", Firm}, {"", Small}}},
         0x1F4E79},
    };
    return all;
}

DocxTextFormat textFormat(const CellStyle &style)
{
    DocxTextFormat format;
    format.font = QStringLiteral("Arial");
    format.points = style.points;
    format.bold = style.bold;
    format.color = style.color;
    if (style.strike)
        format.strike = true;
    return format;
}

bool styleTable(DocxDocument &doc, int table, const SampleTemplate &sample)
{
    const double width = sample.width - 2 * Inset;
    bool ok = sample.cellMargin < 0 || doc.setCellMargins(table, sample.cellMargin, sample.cellMargin);
    for (int c = 0; ok && c < sample.columns; ++c)
        ok = doc.setColumnWidth(table, c + 1, width * sample.columnShares[size_t(c)]);
    for (int r = 0; ok && r < int(sample.rows.size()); ++r) {
        ok = doc.setRowHeight(table, r + 1, sample.rowHeights[size_t(r)]);
        for (int c = 0; ok && c < sample.columns; ++c) {
            const SampleCell &cell = sample.rows[size_t(r)][size_t(c)];
            ok = doc.setCellFormat(table, r + 1, c + 1, textFormat(cell.style))
                && doc.setCellAlignment(table, r + 1, c + 1, cell.style.align)
                && doc.setCellVerticalAlignment(table, r + 1, c + 1, DocxVerticalAlignment::Center)
                && (QString::fromUtf8(cell.text).isEmpty()
                    || doc.setCellText(table, r + 1, c + 1, QString::fromUtf8(cell.text)));
        }
    }
    return ok;
}

bool build(const SampleTemplate &sample, const QString &target, const QString &scratchDir, QString &error)
{
    DocxDocument doc;
    doc.createNew();
    for (DocxPageField margin : {DocxPageField::LeftMargin, DocxPageField::RightMargin, DocxPageField::TopMargin,
                                 DocxPageField::BottomMargin}) {
        if (!doc.setPageValue(margin, PageMargin)) {
            error = doc.errorString();
            return false;
        }
    }
    const int frame = doc.addTextBox(sample.gap, sample.gap, sample.width, sample.height);
    if (frame < 0 || !doc.selectShape(frame)) {
        error = doc.errorString();
        return false;
    }
    const int table = doc.addTable(int(sample.rows.size()), sample.columns);
    if (table == 0 || !doc.clearTableBorders(table) || !styleTable(doc, table, sample)
        || !doc.setShapeTextInsets(frame, Inset) || !doc.setShapeLine(frame, LineWeight, sample.lineColor)) {
        error = doc.errorString();
        return false;
    }
    const QString scratch = scratchDir + QStringLiteral("/template.docx");
    if (!doc.saveAs(scratch)) {
        error = doc.errorString();
        return false;
    }

    DocxDocument check;
    if (!check.open(scratch) || check.shapeCount() != 1 || check.shapeType(0) != DocxShapeType::TextBox
        || !check.saveAs(target)) {
        error = check.errorString();
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: MakeSampleTemplates OUTPUT_DIR" << Qt::endl;
        return 2;
    }
    const QString outputDir = args[1];
    QTemporaryDir scratch;
    if (!QDir().mkpath(outputDir) || !scratch.isValid()) {
        err << "cannot create " << outputDir << Qt::endl;
        return 1;
    }
    for (const SampleTemplate &sample : templates()) {
        const QString target = outputDir + QLatin1Char('/') + QString::fromUtf8(sample.fileName);
        QString error;
        if (!build(sample, target, scratch.path(), error)) {
            err << target << ": " << error << Qt::endl;
            return 1;
        }
    }
    return 0;
}
