#pragma once

// Barcode tests: reading barcodes back with zbarimg (Debian zbar-tools) as a scanner would, and
// a small template whose frame holds a table with a field and, if asked, a barcode.

#include "shared/word/TemplateBarcode.h"
#include "platform/docx/DocxDocument.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

inline bool barcodeReaderInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty();
}

/// "EAN-13:4006381333931" and the like, one per symbol found in the picture files (each symbol
/// of a picture once), sorted.
inline QStringList readBarcodes(const QStringList &pictures)
{
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), QStringList{QStringLiteral("-q")} + pictures);
    if (!zbar.waitForFinished(60000)) {
        zbar.kill();
        zbar.waitForFinished();
        return {};
    }
    QStringList found = QString::fromUtf8(zbar.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    found.sort();
    return found;
}

/// The barcodes on the pages of a PDF rendered at 300 dpi by pdftoppm into pages/ of work.
inline QStringList readBarcodesOfPdf(const QString &pdf, const QString &work)
{
    const QString folder = work + QStringLiteral("/pages");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                                   QStringLiteral("-gray"), pdf, folder + QStringLiteral("/page")});
    QStringList pages;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("page*.png")}))
        pages.append(folder + QLatin1Char('/') + name);
    EXPECT_FALSE(pages.isEmpty()) << pdf.toStdString();
    return readBarcodes(pages);
}

/// A template of one frame at 10/10 holding a table of two rows: "<Наименование>" in the first,
/// the barcode (if any) where placed; the page's margins are 0 when asked.
inline bool saveBarcodeTemplate(const QString &path, double width, double height,
                                const std::optional<BarcodePlacement> &barcode, bool noMargins = false)
{
    DocxDocument doc;
    doc.createNew();
    if (noMargins) {
        for (DocxPageField margin : {DocxPageField::LeftMargin, DocxPageField::TopMargin, DocxPageField::RightMargin,
                                     DocxPageField::BottomMargin})
            EXPECT_TRUE(doc.setPageValue(margin, 0));
    }
    const int frame = doc.addTextBox(10, 10, width, height);
    EXPECT_TRUE(doc.selectShape(frame));
    EXPECT_EQ(doc.addTable(2, 1), 1);
    EXPECT_TRUE(doc.setCellText(1, 1, 1, QStringLiteral("<Наименование>")));
    QString error;
    if (barcode && !insertTemplateBarcode(doc, frame, *barcode, &error)) {
        ADD_FAILURE() << error.toStdString();
        return false;
    }
    if (!doc.saveAs(path)) {
        ADD_FAILURE() << doc.errorString().toStdString();
        return false;
    }
    return true;
}
