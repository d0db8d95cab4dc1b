// The document engine: a template opened, searched, filled as a print run fills it, its frame
// copied into a new document, and everything saved and opened again; and its layout and painting.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "platform/docx/DocxDocument.h"
#include "platform/docx/DocxLegacyConverter.h"
#include "platform/docx/DocxPackage.h"
#include "platform/docx/view/DocxView.h"

#include <QGuiApplication>

#include <QList>

#include <algorithm>

using namespace FuzzSupport;

namespace {

// Enough shapes to reach every code path without making one input slow.
constexpr int MaxShapesVisited = 8;

void reopen(DocxDocument &document, const QString &fileName)
{
    const QByteArray saved = document.toBytes();
    if (saved.isEmpty()) {
        check(!document.errorString().isEmpty(), "a failed save says why");
        return;
    }
    const QString path = tempPath(fileName);
    writeFile(path, saved);
    DocxDocument again;
    check(again.open(path), "a document we saved opens again");
    check(again.shapeCount() == document.shapeCount(), "a saved document keeps its shapes");
    again.bodyText();
}

void readAll(const DocxDocument &document)
{
    document.bodyText();
    for (int field = 0; field <= int(DocxPageField::VerticalAlignment); ++field)
        document.pageValue(DocxPageField(field));
    const int shapes = std::min(document.shapeCount(), MaxShapesVisited);
    for (int i = 0; i < shapes; ++i) {
        DocxShapeGeometry geometry;
        document.shapeGeometry(i, geometry);
        document.shapeType(i);
        document.shapeText(i);
        document.shapeIndex(document.shapeName(i));
    }
    document.tableCount();
    document.cellText(1, 1, 1);
}

void fillAsPrintRun(DocxDocument &document)
{
    document.selectBodyStart();
    if (document.find(QStringLiteral("<"), true))
        document.selectedText();
    document.replaceAll(QStringLiteral("<Цена>"), QStringLiteral("12,50"));
    const int shapes = std::min(document.shapeCount(), MaxShapesVisited);
    for (int i = 0; i < shapes; ++i) {
        if (!document.selectShape(i))
            continue;
        if (document.find(QStringLiteral("###f&"), true))
            document.setSelectedText(QStringLiteral("Моя Фирма"));
        document.replaceAll(QStringLiteral("<Наименование>"), QStringLiteral("Хлеб \"Бородинский\""));
        document.setCellText(1, 1, 1, QStringLiteral("шт."));
    }
}

void copyFrame(DocxDocument &document)
{
    if (document.shapeCount() == 0)
        return;
    const DocxShapeClip clip = document.copyShape(0);
    if (clip.isEmpty())
        return;
    DocxDocument printed;
    for (int copy = 0; copy < 2; ++copy) {
        const int index = printed.pasteShape(clip);
        if (index >= 0) {
            printed.setShapeLeft(index, 10.0 * copy);
            printed.selectShape(index);
            printed.replaceAll(QStringLiteral("<Цена>"), QStringLiteral("1"));
        }
    }
    printed.newPage();
    printed.selectBodyEnd();
    printed.pasteShape(clip);
    reopen(printed, QStringLiteral("printed.doc"));
    document.duplicateShape(0);
}

void exercise(DocxDocument &document)
{
    readAll(document);
    fillAsPrintRun(document);
    copyFrame(document);
    reopen(document, QStringLiteral("saved.doc"));
}

// Splits at NUL bytes, which no XML text may hold.
QList<QByteArray> parts(const uint8_t *data, size_t size)
{
    return bytes(data, size).split('\0');
}

} // namespace

int FuzzEntries::docx(const uint8_t *data, size_t size)
{
    const QByteArray input = bytes(data, size);
    // A legacy file would start LibreOffice; its conversion is not ours to fuzz.
    if (DocxLegacyConverter::needsConversion(input))
        return 0;
    const QString path = tempPath(QStringLiteral("template.doc"));
    writeFile(path, input);
    DocxDocument document;
    if (!document.open(path)) {
        check(!document.errorString().isEmpty(), "a refused document says why");
        return 0;
    }
    exercise(document);
    return 0;
}

namespace {

// The input is the XML of the main part, then of its relationships, then of the package's
// relationships, separated by NUL bytes; the rest of the package is a new document's.
QByteArray packageOfParts(const uint8_t *data, size_t size)
{
    static const QByteArray base = [] {
        DocxDocument blank;
        return blank.toBytes();
    }();
    const QList<QByteArray> xml = parts(data, size);
    DocxPackage package;
    check(package.openData(base, QStringLiteral("base.docx")), "the base package opens");
    static const char *const names[] = {"word/document.xml", "word/_rels/document.xml.rels", "_rels/.rels",
                                        "word/numbering.xml", "word/styles.xml", "word/theme/theme1.xml"};
    for (qsizetype i = 0; i < std::min<qsizetype>(xml.size(), std::size(names)); ++i)
        package.write(QString::fromLatin1(names[i]), xml[i]);
    const std::optional<QByteArray> built = package.serialize();
    check(built.has_value(), "the package is built");
    return *built;
}

} // namespace

int FuzzEntries::docxParts(const uint8_t *data, size_t size)
{
    const QString path = tempPath(QStringLiteral("parts.docx"));
    writeFile(path, packageOfParts(data, size));
    DocxDocument document;
    if (!document.open(path)) {
        check(!document.errorString().isEmpty(), "a refused document says why");
        return 0;
    }
    exercise(document);
    return 0;
}

int FuzzEntries::docxView(const uint8_t *data, size_t size)
{
    // Layout needs fonts, and fonts a QGuiApplication; it lives as long as the process.
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_docxview";
        static char *argv[] = {name, nullptr};
        static QGuiApplication *application = new QGuiApplication(argc, argv);
        Q_UNUSED(application);
    }
    const QByteArray package = packageOfParts(data, size);
    DocxView view;
    // Read as its pages are wanted (the preview), the document gives the same pages or the same refusal.
    DocxView asNeeded;
    const bool opened = view.openData(package, QStringLiteral("parts.docx"));
    const bool openedAsNeeded = asNeeded.openData(package, QStringLiteral("parts.docx"), DocxView::Reading::AsNeeded)
        && (asNeeded.pageCount() == 0 || !asNeeded.pageImage(0, 12).isNull()) && asNeeded.layOutAll();
    check(opened == openedAsNeeded, "a document reads as needed as it reads whole");
    check(opened || asNeeded.errorString() == view.errorString(), "a document refused as needed says the same");
    check(!opened || asNeeded.pageCount() == view.pageCount(), "a document read as needed has the same pages");
    if (!opened) {
        check(!view.errorString().isEmpty(), "a refused document says why");
        return 0;
    }
    // Low resolutions keep an input fast; the layout is the same at any.
    for (int page = 0; page < std::min(view.pageCount(), 3); ++page) {
        view.pageSize(page);
        view.pageImage(page, 12);
    }
    for (int shape = 0; shape < std::min(view.shapeCount(), MaxShapesVisited); ++shape)
        view.shapeImage(shape, 12);
    view.warnings();
    return 0;
}
