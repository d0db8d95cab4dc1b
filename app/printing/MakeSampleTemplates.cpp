// Build tool: writes the sample tag templates that ship in the program's "CNN" directory.
// Usage: MakeSampleTemplates OUTPUT_DIR
//
// The engine builds each template (page, frame, table, texts); the engine has no character
// formatting of its own, so the fonts, alignment and row heights are then set in the package's
// markup, and the engine opens and saves the result once more so that what ships is what it reads.

#include "platform/docx/DocxDocument.h"
#include "platform/docx/DocxPackage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <pugixml.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct CellStyle
{
    int points = 8;
    bool bold = false;
    const char *color = nullptr; // RRGGBB
    const char *align = "left";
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
    const char *lineColor;
    double cellMargin = -1; // left and right inner margin of the cells, points; < 0 keeps the default
};

constexpr double PageMargin = 12; // points on every side
constexpr double Inset = 2;       // inner margin of the frame
constexpr long long EmuPerPoint = 12700;
constexpr long long TwipsPerPoint = 20;

const CellStyle Small{6, false, "404040", "left"};
const CellStyle SmallRight{6, false, "404040", "right"};
const CellStyle Firm{6, false, "808080", "left"};
const CellStyle FirmCentre{7, false, "808080", "center"};

const std::vector<SampleTemplate> &templates()
{
    static const std::vector<SampleTemplate> all = {
        // Narrow cell margins keep a four-digit price in one line (the frames have no room for
        // a second) and, with the small tag's smaller name, a long name in two.
        {"Ценник малый.doc", 100, 80, 12, 1, {1.0}, {30, 24, 10, 10},
         {{{"<Наименование>", {8, true, "000000", "center"}}},
          {{"<Цена>", {10, true, "C00000", "center"}}},
          {{"за <Ед. изм.>   код <Код>", Small}},
          {{"###f&", Firm}}},
         "000000", 2},
        {"Ценник средний.doc", 150, 100, 12, 1, {1.0}, {12, 34, 28, 12, 10},
         {{{"###f&", FirmCentre}},
          {{"<Наименование>", {11, true, "000000", "center"}}},
          {{"<Цена>", {15, true, "C00000", "center"}}},
          {{"за <Ед. изм.>", {8, false, "000000", "center"}}},
          {{"Код: <Код>", Small}}},
         "1F4E79", 2},
        {"Ценник полочный.doc", 270, 56, 12, 2, {0.44, 0.56}, {26, 14, 10},
         {{{"<Наименование>", {10, true, "000000", "left"}}, {"<Цена>", {14, true, "C00000", "right"}}},
          {{"Код: <Код>", Small}, {"за <Ед. изм.>", SmallRight}},
          {{"###f&", Firm}, {"", Small}}},
         "1F4E79"},
    };
    return all;
}

using pugi::xml_node;

xml_node childOrPrepend(xml_node parent, const char *name)
{
    xml_node c = parent.child(name);
    return c ? c : parent.prepend_child(name);
}

void setVal(xml_node node, const char *attribute, const char *value)
{
    (node.attribute(attribute) ? node.attribute(attribute) : node.append_attribute(attribute)).set_value(value);
}

void setVal(xml_node node, const char *attribute, long long value)
{
    setVal(node, attribute, std::to_string(value).c_str());
}

void runProperties(xml_node rPr, const CellStyle &style)
{
    while (xml_node c = rPr.first_child())
        rPr.remove_child(c);
    setVal(rPr.append_child("w:rFonts"), "w:ascii", "Arial");
    setVal(rPr.child("w:rFonts"), "w:hAnsi", "Arial");
    setVal(rPr.child("w:rFonts"), "w:cs", "Arial");
    if (style.bold) {
        rPr.append_child("w:b");
        rPr.append_child("w:bCs");
    }
    if (style.color)
        setVal(rPr.append_child("w:color"), "w:val", style.color);
    setVal(rPr.append_child("w:sz"), "w:val", style.points * 2);
    setVal(rPr.append_child("w:szCs"), "w:val", style.points * 2);
}

void styleParagraph(xml_node p, const CellStyle &style)
{
    xml_node pPr = childOrPrepend(p, "w:pPr");
    while (xml_node c = pPr.first_child())
        pPr.remove_child(c);
    xml_node spacing = pPr.append_child("w:spacing");
    setVal(spacing, "w:before", 0LL);
    setVal(spacing, "w:after", 0LL);
    setVal(spacing, "w:line", 240LL);
    setVal(spacing, "w:lineRule", "auto");
    setVal(pPr.append_child("w:jc"), "w:val", style.align);
    runProperties(pPr.append_child("w:rPr"), style);
    for (xml_node r = p.child("w:r"); r; r = r.next_sibling("w:r"))
        runProperties(childOrPrepend(r, "w:rPr"), style);
}

void styleTable(xml_node table, const SampleTemplate &sample)
{
    const double width = (sample.width - 2 * Inset) * TwipsPerPoint;
    std::vector<long long> columns;
    for (double share : sample.columnShares)
        columns.push_back(std::llround(width * share));
    if (sample.cellMargin >= 0) {
        xml_node margins = childOrPrepend(table, "w:tblPr").append_child("w:tblCellMar");
        for (const char *side : {"w:left", "w:right"}) {
            xml_node m = margins.append_child(side);
            setVal(m, "w:w", std::llround(sample.cellMargin * TwipsPerPoint));
            setVal(m, "w:type", "dxa");
        }
    }
    xml_node grid = table.child("w:tblGrid");
    size_t g = 0;
    for (xml_node col = grid.child("w:gridCol"); col; col = col.next_sibling("w:gridCol"), ++g)
        setVal(col, "w:w", columns[g]);
    int r = 0;
    for (xml_node row = table.child("w:tr"); row; row = row.next_sibling("w:tr"), ++r) {
        xml_node trPr = childOrPrepend(row, "w:trPr");
        xml_node height = trPr.child("w:trHeight") ? trPr.child("w:trHeight") : trPr.append_child("w:trHeight");
        setVal(height, "w:val", std::llround(sample.rowHeights[size_t(r)] * TwipsPerPoint));
        setVal(height, "w:hRule", "atLeast");
        int c = 0;
        for (xml_node cell = row.child("w:tc"); cell; cell = cell.next_sibling("w:tc"), ++c) {
            xml_node tcPr = childOrPrepend(cell, "w:tcPr");
            setVal(tcPr.child("w:tcW"), "w:w", columns[size_t(c)]);
            setVal(tcPr.child("w:vAlign") ? tcPr.child("w:vAlign") : tcPr.append_child("w:vAlign"), "w:val", "center");
            for (xml_node p = cell.child("w:p"); p; p = p.next_sibling("w:p"))
                styleParagraph(p, sample.rows[size_t(r)][size_t(c)].style);
        }
    }
}

// The frame's inner margins and border line.
void styleFrame(xml_node wsp, const SampleTemplate &sample)
{
    xml_node bodyPr = wsp.child("wps:bodyPr");
    for (const char *inset : {"lIns", "tIns", "rIns", "bIns"})
        setVal(bodyPr, inset, std::llround(Inset * EmuPerPoint));
    xml_node line = wsp.child("wps:spPr").child("a:ln");
    setVal(line, "w", 9525LL);
    setVal(line.child("a:solidFill").child("a:srgbClr"), "val", sample.lineColor);
}

template<typename Visit>
void forEachNamed(xml_node node, const char *name, Visit visit)
{
    for (xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (std::strcmp(c.name(), name) == 0)
            visit(c);
        else
            forEachNamed(c, name, visit);
    }
}

bool styleMarkup(QByteArray &documentXml, const SampleTemplate &sample)
{
    pugi::xml_document xml;
    if (!xml.load_buffer(documentXml.constData(), size_t(documentXml.size()),
                         pugi::parse_default | pugi::parse_ws_pcdata_single))
        return false;
    int frames = 0;
    forEachNamed(xml.document_element(), "wps:wsp", [&](xml_node wsp) {
        ++frames;
        styleFrame(wsp, sample);
        forEachNamed(wsp, "w:tbl", [&](xml_node table) { styleTable(table, sample); });
    });
    struct Writer : pugi::xml_writer
    {
        QByteArray bytes;
        void write(const void *data, size_t size) override { bytes.append(static_cast<const char *>(data), qsizetype(size)); }
    } writer;
    xml.save(writer, "", pugi::format_raw);
    documentXml = writer.bytes;
    return frames == 1;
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
    const int rows = int(sample.rows.size());
    const int table = doc.addTable(rows, sample.columns);
    if (table == 0) {
        error = doc.errorString();
        return false;
    }
    doc.clearTableBorders(table);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < sample.columns; ++c) {
            const QString text = QString::fromUtf8(sample.rows[size_t(r)][size_t(c)].text);
            if (!text.isEmpty() && !doc.setCellText(table, r + 1, c + 1, text)) {
                error = doc.errorString();
                return false;
            }
        }
    }

    DocxPackage package;
    if (!package.openData(doc.toBytes(), target)) {
        error = package.errorString();
        return false;
    }
    std::optional<QByteArray> markup = package.read(QStringLiteral("word/document.xml"));
    if (!markup || !styleMarkup(*markup, sample)) {
        error = QStringLiteral("разметка документа не разобрана");
        return false;
    }
    package.write(QStringLiteral("word/document.xml"), *markup);
    const std::optional<QByteArray> bytes = package.serialize();
    const QString scratch = scratchDir + QStringLiteral("/template.docx");
    QFile file(scratch);
    if (!bytes || !file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size()) {
        error = QStringLiteral("не удалось записать %1").arg(scratch);
        return false;
    }
    file.close();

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
