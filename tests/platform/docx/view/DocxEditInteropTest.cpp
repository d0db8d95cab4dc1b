/*
 * Edits a docx in the real editing window, then hands the saved file to outside programs, so the
 * result is judged by something other than the code that wrote it. Both tests edit in a temporary
 * folder, save, convert with LibreOffice and read the text back with pdftotext. The merge test
 * also reads LibreOffice's own docx output for the cell structure, and the barcode test scans the
 * PDF. A failed conversion is noticed only through the files and text checked afterwards.
 */
#include "platform/barcode/BarcodeTestSupport.h"
#include "platform/docx/DocxDocument.h"
#include "platform/docx/DocxPackage.h"
#include "platform/docx/view/DocxEditWindow.h"
#include "platform/docx/view/DocxView.h"
#include "support/qtprinters.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Empty output stands both for a program that did not start or finish within three minutes and for
// one that printed nothing. The exit code is not looked at, so callers check what the program
// produced.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(180000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

void typeInto(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        // The letter travels as the event's text under an unknown key code, so Cyrillic needs no
        // key of its own. sendEvent delivers at once, so the edit is in place on return.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
    }
}

} // namespace

// Cells merged in the window are merged cells for LibreOffice: it reads them back as one cell
// across two columns and one down two rows, with the text typed into them.
TEST(DocxEditInteropTest, LibreOfficeReadsCellsMergedInTheWindow)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "LibreOffice or poppler-utils is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("merged.docx"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FIXTURES_DIR "/tag_designer_layout.docx"), path));
    {
        // The block ends the window and the document before LibreOffice opens the file, so it sees
        // only what save() put on disk.
        DocxDocument doc;
        ASSERT_TRUE(doc.open(path));
        TDocxEditWindow window;
        window.setDocument(&doc);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QWidget *area = window.pageArea();
        // The empty fourth row: its first two cells across; the third and fourth rows' last cells down.
        const auto cell = [&](double x, double y) { return window.pagePoint(0, QPointF(x, y)); };
        // Points on the page: the columns are 20 wide from x = 10, so 16 and 36 lie in the first
        // two and 96 in the fifth.
        QTest::mouseClick(area, Qt::LeftButton, {}, cell(16, 49));
        QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, cell(36, 49));
        ASSERT_TRUE(window.mergeCells());
        // No click comes between merging and typing, so the cursor has to be left in the merged
        // cell.
        typeInto(area, QStringLiteral("Поперёк"));
        QTest::mouseClick(area, Qt::LeftButton, {}, cell(96, 40));
        QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, cell(96, 49));
        ASSERT_TRUE(window.mergeCells());
        typeInto(area, QStringLiteral("Вниз"));
        ASSERT_TRUE(window.save());
    }

    // A profile of its own keeps the run apart from a LibreOffice already open under the user's
    // profile, and it goes away with the temporary folder.
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString();
    // The converted docx has the same file name as the source, so it needs a folder of its own.
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    // The PDF shows what is laid out, the docx how LibreOffice understood the cells. The part
    // after the colon names its export filter.
    for (const char *format : {"pdf", "docx:MS Word 2007 XML"})
        run(soffice, {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                      QStringLiteral("--convert-to"), QString::fromLatin1(format), QStringLiteral("--outdir"), out, path});
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                                           out + QStringLiteral("/merged.pdf"), QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Поперёк"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Вниз"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<Цена>"))) << text.toStdString();

    QFile written(out + QStringLiteral("/merged.docx"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    DocxPackage package;
    ASSERT_TRUE(package.openData(written.readAll(), QStringLiteral("merged.docx")));
    const QString xml = QString::fromUtf8(package.read(QStringLiteral("word/document.xml")).value_or(QByteArray()));
    const qsizetype across = xml.indexOf(QStringLiteral("Поперёк"));
    ASSERT_GT(across, 0) << xml.toStdString();
    // The last cell opening before the text begins the cell that holds it, so the slice up to the
    // text takes in that cell's properties and no other cell's.
    const qsizetype cellStart = xml.lastIndexOf(QStringLiteral("<w:tc>"), across);
    EXPECT_TRUE(xml.mid(cellStart, across - cellStart).contains(QStringLiteral("<w:gridSpan w:val=\"2\"/>")));
    const qsizetype down = xml.indexOf(QStringLiteral("Вниз"));
    const qsizetype downStart = xml.lastIndexOf(QStringLiteral("<w:tc>"), down);
    EXPECT_TRUE(xml.mid(downStart, down - downStart).contains(QStringLiteral("w:vMerge w:val=\"restart\"")));
}

// Text typed beside a barcode picture in the window leaves a picture LibreOffice still shows
// and a scanner still reads.
TEST(DocxEditInteropTest, LibreOfficeShowsABarcodeEditedAroundInTheWindow)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() || !barcodeReaderInstalled())
        GTEST_SKIP() << "LibreOffice, poppler-utils or zbar-tools is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("barcode.docx"));
    ASSERT_TRUE(saveBarcodeTemplate(path, 150, 100, BarcodePlacement{QStringLiteral("Код"), BarcodeType::Ean13, 2, 1}));
    {
        DocxDocument doc;
        ASSERT_TRUE(doc.open(path));
        TDocxEditWindow window;
        window.setDocument(&doc);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        int page = -1;
        QRectF frame;
        ASSERT_TRUE(window.view().shapeBox(0, page, frame));
        QWidget *area = window.pageArea();
        // 120 pt right and 35 pt down from the frame's corner is beside the picture in the second
        // row, so the cursor lands in the picture's line.
        QTest::mouseClick(area, Qt::LeftButton, {}, window.pagePoint(0, frame.topLeft() + QPointF(120, 35)));
        ASSERT_TRUE(window.editingText());
        QTest::keyClick(area, Qt::Key_Home);
        typeInto(area, QStringLiteral("Слева"));
        QTest::keyClick(area, Qt::Key_End);
        typeInto(area, QStringLiteral("Справа"));
        ASSERT_TRUE(doc.shapeText(0).contains(QStringLiteral("СлеваСправа")));
        ASSERT_TRUE(window.save());
    }
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString();
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    run(soffice, {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                  QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), out, path});
    const QString pdf = out + QStringLiteral("/barcode.pdf");
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                                           QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Слева"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Справа"))) << text.toStdString();
    // Exactly one barcode must be found. Its prefix names the symbology; the digits are not
    // compared.
    const QStringList found = readBarcodesOfPdf(pdf, dir.path());
    ASSERT_EQ(found.size(), 1) << found.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(found[0].startsWith(QStringLiteral("EAN-13:"))) << found[0].toStdString();
}
