/*
 * Checks that reading a sheet row by row gives the same rows, and refuses the same damage, as
 * building the sheet whole. The tests open a workbook both ways, and builtRows and streamedRows
 * bring the results to one form, row numbers with their texts, that can be compared directly. The
 * two ways differ in when damage comes to light: the whole read fails on opening, while the row
 * reader opens and fails in readRows, so its flag and message are checked after streaming. Special
 * cases are made by replacing sheet1.xml in a generated package.
 */
#include "platform/xlsx/XlsxWorkbook.h"

#include "XlsxTestFiles.h"
#include "support/qtprinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QLocale Russian(QLocale::Russian, QLocale::Russia);

using Rows = QList<QPair<int, QStringList>>;

// Every row of the used range as the built sheet shows it, empty rows left out.
Rows builtRows(const XlsxWorkbook &book, int sheet)
{
    // The texts begin at the first used column, not at column A, so a streamed list lines up with
    // this one only if it was read over the same range.
    Rows rows;
    const XlsxRange used = book.usedRange(sheet);
    for (int r = used.row; r <= used.lastRow(); ++r) {
        QStringList texts;
        bool any = false;
        for (int c = used.column; c <= used.lastColumn(); ++c) {
            texts.append(book.displayedText(sheet, r, c, Russian));
            any = any || !texts.last().isEmpty();
        }
        // A row is left out when none of its cells shows a text. In a row that is kept, empty
        // texts stay, as they hold the places of their columns.
        if (any)
            rows.append({r, texts});
    }
    return rows;
}

// Rows handed over before a failure stay in the result, so ok alone tells whether the reading came
// to its end.
Rows streamedRows(XlsxWorkbook &book, int sheet, const XlsxRange &range, bool &ok)
{
    Rows rows;
    ok = book.readRows(sheet, range, [&](int row, const QStringList &texts) {
        // The same rule for empty rows as in builtRows; without it the lists could differ over
        // rows that show nothing.
        bool any = false;
        for (const QString &t : texts)
            any = any || !t.isEmpty();
        if (any)
            rows.append({row, texts});
        return true;
    }, Russian);
    return rows;
}

// The workbooks of the fixtures, every sheet: the rows read as the part is inflated are the rows
// of the sheet built whole.
TEST(XlsxRowStreamTest, StreamedRowsAreTheRowsOfTheBuiltSheet)
{
    for (const char *name : {"goods.xlsx", "goods_offset.xlsx", "pricelist_template.xlsx"}) {
        const QString path = QStringLiteral(FIXTURES_DIR "/") + QString::fromUtf8(name);
        XlsxWorkbook built;
        ASSERT_TRUE(built.open(path)) << built.errorString().toStdString();
        XlsxWorkbook streamed;
        ASSERT_TRUE(streamed.openForRows(path)) << streamed.errorString().toStdString();
        // The loop uses one sheet number for both workbooks, so differing counts have to end the
        // test here.
        ASSERT_EQ(streamed.sheetCount(), built.sheetCount()) << name;
        for (int sheet = 0; sheet < built.sheetCount(); ++sheet) {
            EXPECT_EQ(streamed.sheetName(sheet), built.sheetName(sheet));
            // The range is taken from the built sheet and given to the row reader, which makes
            // both lists cover the same cells.
            const XlsxRange used = built.usedRange(sheet);
            if (used.rows == 0)
                continue;
            bool ok = false;
            EXPECT_EQ(streamedRows(streamed, sheet, used, ok), builtRows(built, sheet)) << name << " sheet " << sheet;
            EXPECT_TRUE(ok) << streamed.errorString().toStdString();
        }
    }
}

// Markup that a naive search for "<row" would trip on: comments, CDATA, a processing
// instruction, a '>' inside an attribute, prefixed names, self-closing rows and cells. The part
// is large enough to be read in many pieces.
TEST(XlsxRowStreamTest, MarkupAroundAndInsideTheRowsIsReadAsXml)
{
    // The decoys stand before the real rows: taken for markup, the comments would bring in a row 9
    // or a 7 in A1, and the processing instruction an unfinished row.
    QByteArray body = R"(<x:sheetViews><!-- <sheetData><row r="9"> --></x:sheetViews><x:sheetData>)"
                      R"(<!-- <row r="1"><c r="A1"><v>7</v></c></row> --><?pi <row?>)";
    Rows expected;
    for (int r = 1; r <= 3000; ++r) {
        const QByteArray n = QByteArray::number(r);
        // Rows 100, 200 and so on up to 3000 are self-closing and have no cells. They are not
        // added to expected, which therefore holds 2970 rows.
        if (r % 100 == 0) {
            body += "<x:row r=\"" + n + "\"/>";
            continue;
        }
        // The "</row>" in CDATA is text and must not end the row, and the self-closing B cell must
        // still take its place. Row 7 thus reads "<тов></row>7", an empty text and "7,5".
        body += "<x:row r=\"" + n + "\" note=\"a>b\"><x:c r=\"A" + n + "\" t=\"inlineStr\"><x:is><x:t><![CDATA[<тов></row>" + n + "]]>"
            "</x:t></x:is></x:c><x:c r=\"B" + n + "\"/><x:c r=\"C" + n + "\"><x:v>" + n + ".5</x:v></x:c></x:row>";
        expected.append({r, {QStringLiteral("<тов></row>") + QString::number(r), QString(), QString::number(r) + QStringLiteral(",5")}});
    }
    body += "</x:sheetData><x:pageMargins left=\"0.7\"/>";
    QByteArray package = XlsxTestFiles::package(body);
    package.replace(R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)",
                    R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)");
    // The package is deflated afresh, so the replaced root must be written into the part.
    DocxPackage zip;
    ASSERT_TRUE(zip.openData(XlsxTestFiles::package(body), QStringLiteral("t.xlsx")));
    QByteArray part = *zip.read(QStringLiteral("xl/worksheets/sheet1.xml"));
    // Both tags of the root are renamed together, and xmlns= becomes xmlns:x=, which binds the
    // prefix that the elements of the body already use.
    part.replace("<worksheet xmlns=", "<x:worksheet xmlns:x=").replace("</worksheet>", "</x:worksheet>");
    zip.write(QStringLiteral("xl/worksheets/sheet1.xml"), part);
    package = *zip.serialize();

    XlsxWorkbook built;
    ASSERT_TRUE(built.openData(package, QStringLiteral("t.xlsx"))) << built.errorString().toStdString();
    // Both readers are held to the list made by hand and not just to each other, so a mistake they
    // share would show too.
    ASSERT_EQ(builtRows(built, 0), expected);
    XlsxWorkbook streamed;
    ASSERT_TRUE(streamed.openDataForRows(package, QStringLiteral("t.xlsx"))) << streamed.errorString().toStdString();
    bool ok = false;
    EXPECT_EQ(streamedRows(streamed, 0, XlsxRange{1, 1, 3000, 3}, ok), expected);
    EXPECT_TRUE(ok) << streamed.errorString().toStdString();
    // A range inside the sheet gives only its rows and columns.
    const Rows middle = streamedRows(streamed, 0, XlsxRange{1500, 3, 3, 1}, ok);
    // The range starts at row 1500, column 3, and is three rows by one column. Row 1500 is one of
    // the self-closing rows, so only 1501 and 1502 are left.
    EXPECT_EQ(middle, (Rows{{1501, {QStringLiteral("1501,5")}}, {1502, {QStringLiteral("1502,5")}}}));
}

// A part in another encoding than UTF-8 (UTF-16, or Latin-1 by its declaration) is read whole,
// as the whole-sheet reader reads it: the same cells, none lost.
TEST(XlsxRowStreamTest, APartInAnotherEncodingIsReadAsTheBuiltSheetReadsIt)
{
    // There is no XML declaration here, so that each variant below can bring its own sign of the
    // encoding.
    const QString sheet = QStringLiteral(R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
                                         R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Café</t></is></c><c r="B1"><v>89.9</v></c></row>)"
                                         R"(</sheetData></worksheet>)");
    // The mark FF FE announces little-endian UTF-16. utf16() gives the machine's own byte order,
    // so the two agree on a little-endian machine. A code unit takes two bytes, hence the doubled
    // size.
    QByteArray utf16("\xFF\xFE");
    utf16.append(reinterpret_cast<const char *>(sheet.utf16()), sheet.size() * 2);
    // In Latin-1 the "é" is the single byte E9, which before "<" is not valid UTF-8. A reader that
    // passed over the declaration could not return "Café".
    const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + sheet.toLatin1();
    for (const QByteArray &part : {utf16, latin1}) {
        DocxPackage zip;
        ASSERT_TRUE(zip.openData(XlsxTestFiles::package("<sheetData/>"), QStringLiteral("t.xlsx")));
        zip.write(QStringLiteral("xl/worksheets/sheet1.xml"), part);
        const QByteArray package = *zip.serialize();
        XlsxWorkbook built;
        ASSERT_TRUE(built.openData(package, QStringLiteral("t.xlsx"))) << built.errorString().toStdString();
        ASSERT_EQ(builtRows(built, 0), (Rows{{1, {QStringLiteral("Café"), QStringLiteral("89,9")}}}));
        XlsxWorkbook streamed;
        ASSERT_TRUE(streamed.openDataForRows(package, QStringLiteral("t.xlsx")));
        bool ok = false;
        EXPECT_EQ(streamedRows(streamed, 0, XlsxRange{1, 1, 1, 2}, ok), builtRows(built, 0));
        EXPECT_TRUE(ok) << streamed.errorString().toStdString();
    }
}

// One kind of damage. The message is a fragment that both readers' errors must contain; the words
// around it may differ.
struct Damage
{
    const char *what;
    QByteArray sheetData;
    const char16_t *message;
};

// A damaged sheet is refused alike whether it is built whole or read row by row, even where the
// damage lies past the range that is read.
TEST(XlsxRowStreamTest, DamageAnywhereInThePartIsRefusedAsTheBuiltSheetRefusesIt)
{
    // Two sound rows, which are also the whole range read below. The cases append their damage
    // after them, so it always lies past that range.
    const QByteArray good = R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="A2"><v>2</v></c></row>)";
    // Shared strings are numbered from 0 in the file but from 1 in the message: index 5 is told as
    // string 6, while the table given below holds one.
    const Damage cases[] = {
        {"rows out of order", good + R"(<row r="2"><c r="A2"><v>3</v></c></row>)", u"строка 2 стоит не на своём месте"},
        {"cell out of its row", good + R"(<row r="3"><c r="B4"><v>3</v></c></row>)", u"ячейка B4 стоит не на своём месте"},
        {"number that does not read", good + R"(<row r="3"><c r="A3"><v>12abc</v></c></row>)", u"ячейка A3 содержит значение"},
        {"unknown cell type", good + R"(<row r="3"><c r="A3" t="zz"><v>1</v></c></row>)", u"ячейка A3 содержит значение"},
        {"shared string past the table", good + R"(<row r="3"><c r="A3" t="s"><v>5</v></c></row>)",
         u"ячейка A3 ссылается на строку 6, а в книге их 1"},
        {"malformed row", good + R"(<row r="3"><c r="A3"><v>1</c></row>)", u"повреждена"},
    };
    for (const Damage &c : cases) {
        const QByteArray package = XlsxTestFiles::package("<sheetData>" + c.sheetData + "</sheetData>", "<si><t>шт</t></si>");
        XlsxWorkbook built;
        EXPECT_FALSE(built.openData(package, QStringLiteral("t.xlsx"))) << c.what;
        EXPECT_TRUE(built.errorString().contains(QString::fromUtf16(c.message))) << c.what << ": " << built.errorString().toStdString();
        XlsxWorkbook streamed;
        // Opening for rows has to succeed even here, since the damage is to be reported by
        // readRows.
        ASSERT_TRUE(streamed.openDataForRows(package, QStringLiteral("t.xlsx"))) << c.what;
        bool ok = true;
        // The rows are not looked at: the sound ones may have been handed over before the damage
        // was met, so a caller should settle nothing until the result is known.
        streamedRows(streamed, 0, XlsxRange{1, 1, 2, 1}, ok);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_TRUE(streamed.errorString().contains(QString::fromUtf16(c.message)))
            << c.what << ": " << streamed.errorString().toStdString();
        EXPECT_TRUE(streamed.errorString().contains(QStringLiteral("t.xlsx"))) << c.what;
    }
    // Rows in a second top-level element are not the sheet's, read whole or row by row.
    {
        DocxPackage zip;
        ASSERT_TRUE(zip.openData(XlsxTestFiles::package("<sheetData>" + good + "</sheetData>"), QStringLiteral("t.xlsx")));
        // The first root is an empty worksheet and the second holds the rows. Both readers accept
        // the part and find no rows in it, rather than refuse it.
        zip.write(QStringLiteral("xl/worksheets/sheet1.xml"),
                  R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"/><x><sheetData>)" + good
                      + "</sheetData></x>");
        const QByteArray twoRoots = *zip.serialize();
        XlsxWorkbook built;
        ASSERT_TRUE(built.openData(twoRoots, QStringLiteral("t.xlsx"))) << built.errorString().toStdString();
        EXPECT_EQ(built.usedRange(0).rows, 0);
        XlsxWorkbook streamed;
        ASSERT_TRUE(streamed.openDataForRows(twoRoots, QStringLiteral("t.xlsx")));
        bool ok = false;
        EXPECT_TRUE(streamedRows(streamed, 0, XlsxRange{1, 1, 2, 1}, ok).isEmpty());
        EXPECT_TRUE(ok) << streamed.errorString().toStdString();
    }
    // A part cut short inside its rows.
    DocxPackage zip;
    ASSERT_TRUE(zip.openData(XlsxTestFiles::package("<sheetData>" + good + "</sheetData>"), QStringLiteral("t.xlsx")));
    QByteArray part = *zip.read(QStringLiteral("xl/worksheets/sheet1.xml"));
    // The end tags of sheetData and worksheet take 24 characters, so cutting 30 reaches into the
    // end of the last row.
    part.chop(30);
    zip.write(QStringLiteral("xl/worksheets/sheet1.xml"), part);
    const QByteArray cut = *zip.serialize();
    XlsxWorkbook built;
    EXPECT_FALSE(built.openData(cut, QStringLiteral("t.xlsx")));
    XlsxWorkbook streamed;
    ASSERT_TRUE(streamed.openDataForRows(cut, QStringLiteral("t.xlsx")));
    bool ok = true;
    // The range asks for no more than the two rows, yet the missing end still has to be noticed.
    streamedRows(streamed, 0, XlsxRange{1, 1, 2, 1}, ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(streamed.errorString().contains(QStringLiteral("повреждена"))) << streamed.errorString().toStdString();
}

} // namespace
