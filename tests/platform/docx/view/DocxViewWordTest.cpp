/*
 * Builds small word-processing packages in memory, lays them out with DocxView and checks where
 * the words end up on the page. In most tests the fixture opens the package, writes a PDF into its
 * temporary folder, has pdftotext list the words with their boxes, and returns them page by page;
 * the test then compares positions with computed points or with a second, simpler document. Page
 * sizes are instead asked of a DocxView directly. Lengths in the markup are mostly twips, 20 to
 * the point, while boxes and expectations are in points. Asserts on the number of pages and words
 * come before most lookups by index, since a failed render yields an empty list.
 */
#include "platform/docx/view/DocxView.h"
#include "tests/platform/docx/view/ViewTestFiles.h"

#include <QDate>
#include <QFont>
#include <QGlyphRun>
#include <QLocale>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>

// What documents written by Word and other programs hold beyond our own templates: theme fonts,
// lengths with units, other namespace prefixes, lists, page-number fields.
using namespace viewtest;

namespace {

// One word of the PDF as pdftotext boxes it: x and right are its left and right edges and y is its
// top, in points from the page's top left corner. The bottom edge is not kept, so the tests
// measure line heights as the distance between two tops.
struct Word
{
    // The text as it stands in the tool's XML output, not unescaped, so a character such as an
    // ampersand would come in its escaped form.
    QString text;
    double x = 0, y = 0, right = 0;
};
using Pages = QList<QList<Word>>;

// googletest makes a new fixture for each test, so the folder and the warnings are not shared
// between tests, only between the words() calls of one test.
class DocxViewWordTest : public testing::Test
{
protected:
    // A skip raised in SetUp() keeps the test body from running, so the tests need no check of
    // their own. It covers the tests that ask only for page sizes as well.
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "poppler-utils is not installed";
    }

    // The words of each page of the document's PDF, with their boxes.
    Pages words(const QByteArray &document)
    {
        // The view lives only for this call. What a test needs from it later has to be copied out
        // before the return, as the warnings are.
        DocxView view;
        // ASSERT macros return void and cannot be used in a function that returns a value.
        // ADD_FAILURE records the error and lets the empty list go back, where the caller's assert
        // on the page count stops the test.
        if (!view.openData(document, QStringLiteral("w.docx"))) {
            ADD_FAILURE() << view.errorString().toStdString();
            return {};
        }
        // The same path serves every call in a test. That works because the text is read out
        // before words() returns, so a later call may replace the file.
        const QString pdf = m_dir.filePath(QStringLiteral("w.pdf"));
        if (!view.writePdf(pdf)) {
            ADD_FAILURE() << view.errorString().toStdString();
            return {};
        }
        // Holds the warnings of the last call that got as far as a written PDF; a call that fails
        // earlier leaves the former ones in place.
        m_warnings = view.warnings();
        QProcess process;
        // With -bbox the tool writes one element for each page and word, the final "-" sends them
        // to standard output, and the encoding asked for is the one fromUtf8() decodes below.
        process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                                     QStringLiteral("-")});
        // Waits up to a minute for the tool. If it gives no output, no page element is found and
        // the result is an empty list.
        process.waitForFinished(60000);
        // Captures the left edge, the top, the right edge and the text; the bottom is matched but
        // not captured. The number pattern has no minus sign, so a word that starts left of or
        // above the page is not picked up. Being static, the expression is compiled once for all
        // the calls.
        static const QRegularExpression word(QStringLiteral(
            "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">([^<]*)</word>"));
        Pages pages;
        // The parser relies on the tool putting each page and word element on a line of its own.
        for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            // A page is added even when it holds no words, so the index in the list stays the
            // page's index in the PDF.
            if (line.contains(QLatin1String("<page ")))
                pages.append(QList<Word>());
            const QRegularExpressionMatch m = word.match(line);
            // A word is kept only once a page has been opened, which also keeps last() from being
            // called on an empty list.
            if (m.hasMatch() && !pages.isEmpty())
                pages.last().append(Word{m.captured(4), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble()});
        }
        return pages;
    }

    // The page's words line by line, left to right.
    static QList<Word> inLines(QList<Word> page)
    {
        // Tops within 1 pt count as one line and are ordered by x: 50.2 and 50.8 share a line, 50
        // and 64 do not. The order is sound as long as the words of a line stay within that point
        // and different lines are further apart.
        std::stable_sort(page.begin(), page.end(), [](const Word &a, const Word &b) {
            return qAbs(a.y - b.y) > 1 ? a.y < b.y : a.x < b.x;
        });
        return page;
    }

    // Joins with one blank whatever the real gap was, so a comparison with this text checks the
    // words and their order, not the space between them.
    static QString text(const QList<Word> &page)
    {
        QStringList all;
        for (const Word &w : inLines(page))
            all << w.text;
        return all.join(QLatin1Char(' '));
    }

    // Removed with its contents when the fixture is destroyed at the end of the test.
    QTemporaryDir m_dir;
    QStringList m_warnings;
};

// The section most tests append as the last element of the body. In points it is 300 by 200 with
// margins of 36, which leaves a text area of 228 by 128, from x 36 to 264 and from y 36 to 164;
// the footer stands 10 from the bottom edge.
const QByteArray page = "<w:sectPr><w:pgSz w:w=\"6000\" w:h=\"4000\"/>"
                        "<w:pgMar w:top=\"720\" w:left=\"720\" w:bottom=\"720\" w:right=\"720\" w:footer=\"200\"/></w:sectPr>";

// The heading font is fixed to Arial and only the body font varies, so text that took the wrong
// one of the two would come out in another font than the test asks for.
QByteArray themePart(const char *minorLatin)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
                      "<a:themeElements><a:fontScheme name=\"x\"><a:majorFont><a:latin typeface=\"Arial\"/></a:majorFont>"
                      "<a:minorFont><a:latin typeface=\"")
        + minorLatin + "\"/></a:minorFont></a:fontScheme></a:themeElements></a:theme>";
}

// Compares widths rather than font names: the right edge of the third word adds up the widths of
// all the letters and blanks before it, so a different font shows up there.
TEST_F(DocxViewWordTest, ThemeFontsStandForTheFontsTheyName)
{
    // Word's default text: Calibri from the theme through the document defaults, drawn in its twin
    // as wide as a run that names Calibri itself.
    const QByteArray styles = "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\" w:hAnsiTheme=\"minorHAnsi\"/>"
                              "<w:sz w:val=\"24\"/></w:rPr></w:rPrDefault></w:docDefaults>";
    // The target is relative to the folder of the main document, so "theme/theme1.xml" here is the
    // part stored as "word/theme/theme1.xml" below.
    const QByteArray rel = "<Relationship Id=\"rIdT\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme\" "
                           "Target=\"theme/theme1.xml\"/>";
    const Pages themed = words(package(paragraph("Width of Calibri") + page, styles, rel,
                                       {{QStringLiteral("word/theme/theme1.xml"), themePart("Calibri")}}));
    // Names the font and the 12 pt size (24 half-points) on the run itself, with neither a theme
    // nor document defaults.
    const Pages named = words(package(paragraph("Width of Calibri", {}, "<w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\"/><w:sz w:val=\"24\"/>")
                                      + page));
    // The control: the same size but no font named. Without it the first comparison would also
    // hold if both documents fell back to the same default font.
    const Pages serif = words(package(paragraph("Width of Calibri", {}, "<w:sz w:val=\"24\"/>") + page));
    ASSERT_EQ(themed.size(), 1);
    ASSERT_EQ(named.size(), 1);
    ASSERT_EQ(themed[0].size(), 3);
    // Indexes 0 to 2 are the three words of the phrase. The tolerance is a tenth of a point here,
    // while the control has to differ by more than a whole one.
    EXPECT_NEAR(themed[0][2].right, named[0][2].right, 0.1);
    EXPECT_GT(qAbs(themed[0][2].right - serif[0][2].right), 1.0) << "the theme font was not taken";

    // A font that is not installed is named once, with the one drawn instead.
    words(package(paragraph("Один", {}, "<w:rFonts w:ascii=\"Нет Такого Шрифта\"/>")
                  + paragraph("Два", {}, "<w:rFonts w:ascii=\"Нет Такого Шрифта\"/>") + page));
    // Two paragraphs name the missing font and one warning is expected. The list is that of the
    // words() call just above, not of the three renders before it.
    ASSERT_EQ(m_warnings.size(), 1);
    EXPECT_TRUE(m_warnings[0].contains(QStringLiteral("«Нет Такого Шрифта»"))) << m_warnings[0].toStdString();
}

// A bare number is in twips, 4000 / 20 = 200 pt; a number with a suffix is converted from its
// unit, such as 7.05556 cm / 2.54 * 72 = 200 pt, 2.77778 in * 72 = 200 pt or 16.6667 pc * 12 = 200
// pt.
TEST_F(DocxViewWordTest, LengthsAreReadInTheirUnits)
{
    // The same 200 by 100 point page, however its writer measured it.
    const std::pair<const char *, const char *> sizes[] = {
        {"4000", "2000"}, {"200pt", "100pt"}, {"7.05556cm", "3.52778cm"}, {"70.5556mm", "35.2778mm"},
        {"2.77778in", "1.38889in"}, {"16.6667pc", "8.33333pc"},
    };
    for (const auto &[w, h] : sizes) {
        // The page size is asked of the view itself, so no PDF is written, and a new view for each
        // pair keeps one size from standing in for the next.
        DocxView view;
        const QByteArray sect = QByteArray("<w:sectPr><w:pgSz w:w=\"") + w + "\" w:h=\"" + h + "\"/></w:sectPr>";
        ASSERT_TRUE(view.openData(package(paragraph("x") + sect), QStringLiteral("u.docx")));
        // The metric, inch and pica values are rounded to six digits, so the result is a hair off
        // 200; the tolerance covers that. The text streamed in tells which pair failed.
        EXPECT_NEAR(view.pageSize(0).width(), 200, 0.05) << w;
        EXPECT_NEAR(view.pageSize(0).height(), 100, 0.05) << h;
    }
}

// The reader has to go by the namespace a prefix is bound to, not by the letters of the prefix,
// and has to accept the strict namespaces next to the usual ones.
TEST_F(DocxViewWordTest, OtherPrefixesAndStrictNamespacesAreRead)
{
    // The type of this relationship is the strict one too, so the main document can only be found
    // if that form is known as well.
    const QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"rId1\" Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument\" "
                            "Target=\"word/document.xml\"/></Relationships>";
    // Neither the elements nor the attributes use the usual "w" prefix. The page size carries
    // units, 300 by 200 pt, so this document also depends on suffixed lengths being read.
    const QByteArray strict = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns0:document xmlns:ns0=\"http://purl.oclc.org/ooxml/wordprocessingml/main\">"
                              "<ns0:body><ns0:p><ns0:r><ns0:t>Строгий документ</ns0:t></ns0:r></ns0:p>"
                              "<ns0:sectPr><ns0:pgSz ns0:w=\"300pt\" ns0:h=\"200pt\"/></ns0:sectPr></ns0:body></ns0:document>";
    DocxPackage p;
    // The parts are written one by one because the root relationship and the document element both
    // need the strict names. The content types go by file extension alone, so nothing here but the
    // relationship marks word/document.xml as the main document.
    p.write(QStringLiteral("[Content_Types].xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
    p.write(QStringLiteral("_rels/.rels"), rels);
    p.write(QStringLiteral("word/document.xml"), strict);
    // value_or() hands on empty bytes when the package could not be serialized, so the failure is
    // reported by the checks that follow and no empty optional is read.
    const Pages pages = words(p.serialize().value_or(QByteArray()));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(text(pages[0]), QStringLiteral("Строгий документ"));
    // words() keeps its view to itself, so the page size needs a second one on the same bytes.
    DocxView view;
    ASSERT_TRUE(view.openData(p.serialize().value_or(QByteArray()), QStringLiteral("s.docx")));
    EXPECT_NEAR(view.pageSize(0).width(), 300, 0.05);
}

// Nine items in three lists run through counting, nesting, restarting, sharing and bullets. The
// whole text is compared first, then the positions of the first four items' numbers and texts.
TEST_F(DocxViewWordTest, ListsShowTheirNumbersAndBullets)
{
    // In a level's text, %1 to %3 stand for the current counts of the first three levels: "%1.%2)"
    // gives "1.a)", while "%3" alone gives just "III", the third level starting at 3. Lists 1 and
    // 3 share one set of levels, and list 3 sets its own start of 7. The escaped bytes are
    // followed by a backslash, which matters: a hex digit there would be read as part of the last
    // escape.
    const QByteArray numbering =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:abstractNum w:abstractNumId=\"0\">"
        "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/>"
        "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl>"
        "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%1.%2)\"/>"
        "<w:pPr><w:ind w:left=\"1440\" w:hanging=\"360\"/></w:pPr></w:lvl>"
        "<w:lvl w:ilvl=\"2\"><w:start w:val=\"3\"/><w:numFmt w:val=\"upperRoman\"/><w:lvlText w:val=\"%3\"/>"
        "<w:lvlJc w:val=\"right\"/><w:pPr><w:ind w:left=\"2160\" w:hanging=\"720\"/></w:pPr></w:lvl>"
        "</w:abstractNum>"
        "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"-\"/>"
        "<w:suff w:val=\"space\"/></w:lvl>"
        "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\xEF\x82\xB7\"/><w:suff w:val=\"space\"/>"
        "<w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\" w:hint=\"default\"/></w:rPr></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
        "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"
        "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"7\"/></w:lvlOverride></w:num>"
        "</w:numbering>";
    // Makes a paragraph that names its list and its level, the level counted from 0. Its words
    // parameter hides the fixture's method of that name inside the lambda.
    const auto item = [](const QByteArray &words, int numId, int level) {
        return paragraph(words, "<w:numPr><w:ilvl w:val=\"" + QByteArray::number(level) + "\"/><w:numId w:val=\""
                                    + QByteArray::number(numId) + "\"/></w:numPr>");
    };
    // In order the items should count 1, 1.a, 1.b, III, then 2 and, as the second level starts
    // afresh under it, 2.a; then come the two bullets, and list 3 begins at 7. The 400 pt page
    // holds them all, so the page count stays at 1.
    const QByteArray body = item("Первый", 1, 0) + item("Вложенный", 1, 1) + item("Ещё", 1, 1) + item("Глубже", 1, 2)
        + item("Второй", 1, 0) + item("Снова", 1, 1) + item("Точка", 2, 0) + item("Символ", 2, 1) + item("Заново", 3, 0)
        + "<w:sectPr><w:pgSz w:w=\"8000\" w:h=\"8000\"/><w:pgMar w:top=\"720\" w:left=\"720\" w:bottom=\"720\" w:right=\"720\"/></w:sectPr>";
    const QByteArray rel = "<Relationship Id=\"rIdN\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" "
                           "Target=\"numbering.xml\"/>";
    const Pages pages = words(package(body, {}, rel, {{QStringLiteral("word/numbering.xml"), numbering}}));
    ASSERT_EQ(pages.size(), 1);
    // Deeper levels start again under a new parent; a list that shares the abstract one counts
    // on unless it names its own start. Word's bullet of the Symbol font is a bullet (it sits
    // lower than the line's words, so it is looked for apart).
    QList<Word> numbered = pages[0];
    // removeIf() returns how many it took out, so this both counts the bullets and clears them
    // from the copy. The list in pages[0] keeps them for the position checks.
    const qsizetype bullets = numbered.removeIf([](const Word &w) { return w.text == QStringLiteral("•"); });
    EXPECT_EQ(bullets, 1);
    // The dash of the first bullet level is ordinary text and stays, while "Символ" stands without
    // its mark because that was just removed.
    EXPECT_EQ(text(numbered), QStringLiteral("1. Первый 1.a) Вложенный 1.b) Ещё III Глубже 2. Второй 2.a) Снова - Точка Символ 7. Заново"));
    // The tab after the number reaches the hanging indent: the text starts at the level's left.
    const QList<Word> w = inLines(pages[0]);
    // The level's left indent is 720 twips, 36 pt, and its hanging indent 360 twips, 18 pt, so the
    // first line begins 36 - 18 = 18 pt inside the margin.
    EXPECT_NEAR(w[0].x, 36 + 18, 0.5); // the number at the margin plus the first line's indent
    EXPECT_NEAR(w[1].x, 36 + 36, 0.5); // the text at the margin plus the left indent
    // The second level has a left indent of 1440 twips, which is 72 pt.
    EXPECT_NEAR(w[3].x, 36 + 72, 0.5);
    // The third level is indented by 2160 twips and hangs by 720, so its first line starts at 108
    // - 36 = 72 pt. As the number is aligned right it ends there instead of starting there, so the
    // right edge is checked.
    EXPECT_NEAR(w[6].right, 36 + 72, 0.5); // a number aligned right ends at the first line's indent
    EXPECT_NEAR(w[7].x, 36 + 108, 0.5);
}

// The way from a paragraph to its levels is long here: style Item names list 5, list 5 uses
// definition 11, that links to the numbering style Outline, Outline names list 4, and list 4 uses
// definition 10, which holds the levels.
TEST_F(DocxViewWordTest, ListsComeFromStylesAndNumberingStyles)
{
    // List 5 has no levels of its own: they are those of the numbering style it links to. The
    // paragraph styles give the list, and the level either (ilvl) or by the level naming the style.
    const QByteArray numbering =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:abstractNum w:abstractNumId=\"10\"><w:styleLink w:val=\"Outline\"/>"
        "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/>"
        "<w:pPr><w:ind w:left=\"720\" w:hanging=\"720\"/></w:pPr></w:lvl>"
        "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/><w:pStyle w:val=\"Sub\"/>"
        "<w:lvlText w:val=\"%2)\"/><w:pPr><w:ind w:left=\"1440\" w:hanging=\"720\"/></w:pPr></w:lvl>"
        "<w:lvl w:ilvl=\"2\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerRoman\"/><w:lvlText w:val=\"%3.\"/>"
        "<w:pPr><w:ind w:left=\"357\" w:firstLine=\"3\"/></w:pPr></w:lvl></w:abstractNum>"
        "<w:abstractNum w:abstractNumId=\"11\"><w:numStyleLink w:val=\"Outline\"/></w:abstractNum>"
        "<w:abstractNum w:abstractNumId=\"12\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\xEF\x82\xB7\"/>"
        "<w:pPr><w:ind w:left=\"720\" w:hanging=\"720\"/></w:pPr>"
        "<w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\" w:hint=\"default\"/></w:rPr></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"10\"/></w:num>"
        "<w:num w:numId=\"5\"><w:abstractNumId w:val=\"11\"/></w:num>"
        "<w:num w:numId=\"6\"><w:abstractNumId w:val=\"12\"/></w:num>"
        "</w:numbering>";
    // Sub and Deep state no list of their own and take list 5 from Item through basedOn. Deep adds
    // only the level, so list and level have to be inherited separately. The font and size are
    // fixed because line heights are compared at the end.
    const QByteArray styles =
        "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Liberation Serif\" w:hAnsi=\"Liberation Serif\"/>"
        "<w:sz w:val=\"24\"/></w:rPr></w:rPrDefault></w:docDefaults>"
        "<w:style w:type=\"numbering\" w:styleId=\"Outline\"><w:pPr><w:numPr><w:numId w:val=\"4\"/></w:numPr></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Item\"><w:pPr><w:numPr><w:numId w:val=\"5\"/></w:numPr></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Sub\"><w:basedOn w:val=\"Item\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Deep\"><w:basedOn w:val=\"Item\"/>"
        "<w:pPr><w:numPr><w:ilvl w:val=\"2\"/></w:numPr></w:pPr></w:style>";
    // Puts the style first and the extra properties after it, so a paragraph can add to or
    // override what its style gives.
    const auto styled = [](const QByteArray &words, const QByteArray &style, const QByteArray &more = {}) {
        return paragraph(words, "<w:pStyle w:val=\"" + style + "\"/>" + more);
    };
    const QByteArray bullet = "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"6\"/></w:numPr>";
    // "Под" has its level from its style and "Уровень" from the paragraph itself, so both count on
    // the second level as a) and b). "Без" names list 0, which takes the number its style would
    // give away again.
    const QByteArray body = styled("Один", "Item") + styled("Под", "Sub") + styled("Уровень", "Item", "<w:numPr><w:ilvl w:val=\"1\"/></w:numPr>")
        + styled("Глубоко", "Deep") + styled("Два", "Item") + styled("Без", "Item", "<w:numPr><w:numId w:val=\"0\"/></w:numPr>")
        + paragraph("Точка", bullet) + paragraph("Ещё", bullet) + paragraph("Текст") + paragraph("Конец")
        + "<w:sectPr><w:pgSz w:w=\"8000\" w:h=\"8000\"/><w:pgMar w:top=\"720\" w:left=\"720\" w:bottom=\"720\" w:right=\"720\"/></w:sectPr>";
    const QByteArray rel = "<Relationship Id=\"rIdN\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" "
                           "Target=\"numbering.xml\"/>";
    const Pages pages = words(package(body, styles, rel, {{QStringLiteral("word/numbering.xml"), numbering}}));
    ASSERT_EQ(pages.size(), 1);
    QList<Word> w = pages[0];
    // The bullets are taken out before the sort, because their tops differ from those of the words
    // beside them and would upset the order of the lines.
    const qsizetype bullets = w.removeIf([](const Word &word) { return word.text == QStringLiteral("•"); });
    EXPECT_EQ(bullets, 2);
    w = inLines(w);
    EXPECT_EQ(text(w), QStringLiteral("1. Один a) Под b) Уровень i. Глубоко 2. Два Без Точка Ещё Текст Конец"));
    // The indexes below rest on this count: 6 and 7 are "i." and its text, 10 is "Без", 11 and 12
    // are the bulleted items, and 13 and 14 are plain lines.
    ASSERT_EQ(w.size(), 15);
    // A tab after a number standing between two default stops goes to the next of them, counted
    // from the margin (36 pt apart), not a whole step from where the number starts.
    EXPECT_NEAR(w[6].x, 36 + 18, 0.5);
    // The next stop is at 36 pt, so the text starts at 36 + 36 = 72; a full step from the number
    // would put it at 36 + 18 + 36 = 90.
    EXPECT_NEAR(w[7].x, 36 + 36, 0.5);
    // A bullet of a symbol font leaves its line as high as a line of text.
    EXPECT_NEAR(w[11].y - w[10].y, w[13].y - w[12].y, 0.2);
}

// Each expected distance is built from the line height measured in a plain second document, so the
// test does not depend on the metrics of the default font.
TEST_F(DocxViewWordTest, AutomaticSpacingIsNoneBetweenListItemsAndAtTheStart)
{
    // Spacing "auto" (as pages saved from the web have it) is 14 pt, but none at the start of the
    // document and none between the items of a list.
    const QByteArray numbering =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/>"
        "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
    const QByteArray rel = "<Relationship Id=\"rIdN\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" "
                           "Target=\"numbering.xml\"/>";
    // The stated 100 twips are 5 pt and have to give way to the automatic value on both sides. The
    // line spacing of 240 is single.
    const QByteArray autoSpacing = "<w:spacing w:before=\"100\" w:beforeAutospacing=\"1\" w:after=\"100\" w:afterAutospacing=\"1\" "
                                   "w:line=\"240\" w:lineRule=\"auto\"/>";
    const QByteArray item = "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>" + autoSpacing;
    const QByteArray body = paragraph("Начало", autoSpacing) + paragraph("Один", item) + paragraph("Два", item)
        + paragraph("После", autoSpacing) + "<w:sectPr><w:pgSz w:w=\"8000\" w:h=\"8000\"/>"
          "<w:pgMar w:top=\"720\" w:left=\"720\" w:bottom=\"720\" w:right=\"720\"/></w:sectPr>";
    const Pages pages = words(package(body, {}, rel, {{QStringLiteral("word/numbering.xml"), numbering}}));
    // This page is smaller than the other one, but both have a top margin of 36 pt, so the tops of
    // their first lines can be compared.
    const Pages plain = words(package(paragraph("Начало", "<w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>")
                                      + paragraph("Строка") + page));
    ASSERT_EQ(pages.size(), 1);
    ASSERT_EQ(plain.size(), 1);
    const QList<Word> w = inLines(pages[0]);
    // The four paragraphs give six words because the two list items each add a number: 1 and 3 are
    // the numbers, 5 is the last paragraph.
    ASSERT_EQ(w.size(), 6);
    // With the automatic 14 pt above it the first line would stand lower than in the plain
    // document, which sets no space before.
    EXPECT_NEAR(w[0].y, plain[0][0].y, 0.1);
    const double line = plain[0][1].y - plain[0][0].y;
    // Both neighbours ask for 14 pt here, one after and one before, and a single 14 is expected,
    // not 28.
    EXPECT_NEAR(w[1].y - w[0].y, line + 14, 0.2); // 14 pt after the first, not 5
    EXPECT_NEAR(w[3].y - w[1].y, line, 0.2);      // none between the items
    EXPECT_NEAR(w[5].y - w[3].y, line + 14, 0.2);
}

// The spaces are 240 twips, 12 pt, after the first paragraph and 120 twips, 6 pt, before the
// second: the larger is 12, the sum 18.
TEST_F(DocxViewWordTest, OlderDocumentsAddTheSpacesBetweenParagraphs)
{
    // The larger of the space after and the space before stands between two paragraphs, their
    // sum when the document says it does not space them as web pages.
    const QByteArray body = paragraph("Один", "<w:spacing w:before=\"0\" w:after=\"240\"/>")
        + paragraph("Два", "<w:spacing w:before=\"120\" w:after=\"0\"/>") + page;
    const QByteArray rel = "<Relationship Id=\"rIdX\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" "
                           "Target=\"settings.xml\"/>";
    const QByteArray settings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                                "<w:compat><w:doNotUseHTMLParagraphAutoSpacing/></w:compat></w:settings>";
    // Both renders share one body; only the settings part with the compatibility flag differs.
    const Pages larger = words(package(body));
    const Pages added = words(package(body, {}, rel, {{QStringLiteral("word/settings.xml"), settings}}));
    ASSERT_EQ(larger.size(), 1);
    ASSERT_EQ(added.size(), 1);
    ASSERT_EQ(larger[0].size(), 2);
    ASSERT_EQ(added[0].size(), 2);
    // Taking one distance from the other cancels the line height and leaves 18 - 12 = 6 pt.
    EXPECT_NEAR((added[0][1].y - added[0][0].y) - (larger[0][1].y - larger[0][0].y), 6, 0.1);
}

// The text area runs from 36 to 300 - 36 = 264 pt. A line set to the right is checked by its right
// edge and one set to the left by its left edge, so the widths of the words do not matter.
TEST_F(DocxViewWordTest, RightToLeftParagraphsAlignFromTheirStart)
{
    // In a right-to-left paragraph Word's left and right are its start and end.
    const QByteArray body = paragraph("Начало", "<w:bidi/>") + paragraph("Конец", "<w:bidi/><w:jc w:val=\"right\"/>")
        + paragraph("Право", "<w:jc w:val=\"right\"/>") + page;
    const Pages pages = words(package(body));
    ASSERT_EQ(pages.size(), 1);
    const QList<Word> w = inLines(pages[0]);
    ASSERT_EQ(w.size(), 3);
    EXPECT_NEAR(w[0].right, 300 - 36, 0.5);
    EXPECT_NEAR(w[1].x, 36, 0.5);
    EXPECT_NEAR(w[2].right, 300 - 36, 0.5);
}

// The saved result of both number fields is 7, which matches no page number and no page count
// here, so a field that merely shows what was saved is caught.
TEST_F(DocxViewWordTest, PageNumberFieldsShowEachPage)
{
    // A footer with "PAGE of NUMPAGES" as complex and simple fields, saved showing "7".
    const QByteArray ns = " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    // The complex fields are split over runs: begin, instruction, separate, saved result, end. The
    // simple ones hold the instruction in an attribute, where the quotes of a date format have to
    // be escaped. One DATE field has no format at all, the other a format with a quoted literal in
    // it.
    const QByteArray footer = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:ftr" + ns + "><w:p>"
        "<w:r><w:t xml:space=\"preserve\">Стр. </w:t></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE \\* MERGEFORMAT </w:instrText></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
        "<w:r><w:t xml:space=\"preserve\"> из </w:t></w:r>"
        "<w:fldSimple w:instr=\" NUMPAGES \"><w:r><w:t>7</w:t></w:r></w:fldSimple>"
        "<w:r><w:t xml:space=\"preserve\"> дата </w:t></w:r>"
        "<w:fldSimple w:instr=\" DATE \"><w:r><w:t>01.02.2024</w:t></w:r></w:fldSimple>"
        "<w:r><w:t xml:space=\"preserve\"> или </w:t></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> DATE \\@ \"d MMMM yyyy 'г.'\" </w:instrText></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1 февраля 2024 г.</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
        "<w:r><w:t xml:space=\"preserve\"> сохранён </w:t></w:r>"
        "<w:fldSimple w:instr=\" SAVEDATE \\@ &quot;dd.MM.yy&quot; \"><w:r><w:t>01.02.24</w:t></w:r></w:fldSimple></w:p></w:ftr>";
    const QByteArray rel = "<Relationship Id=\"rIdF\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" "
                           "Target=\"footer1.xml\"/>";
    // The id ties the section to the footer relationship above; both have to carry the same one.
    const QByteArray sect = "<w:sectPr><w:footerReference w:type=\"default\" r:id=\"rIdF\"/><w:pgSz w:w=\"6000\" w:h=\"4000\"/>"
                            "<w:pgMar w:top=\"720\" w:left=\"720\" w:bottom=\"720\" w:right=\"720\" w:footer=\"200\"/></w:sectPr>";
    // Closing the first two paragraphs with a page break spreads three short paragraphs over three
    // pages.
    const QByteArray newPage = "<w:r><w:br w:type=\"page\"/></w:r>";
    const QByteArray body = "<w:p><w:r><w:t>Один</w:t></w:r>" + newPage + "</w:p><w:p><w:r><w:t>Два</w:t></w:r>" + newPage
        + "</w:p><w:p><w:r><w:t>Три</w:t></w:r></w:p>" + sect;
    const Pages pages = words(package(body, {}, rel, {{QStringLiteral("word/footer1.xml"), footer}}));
    ASSERT_EQ(pages.size(), 3);
    // The date fields show the day the document is painted (printed, previewed), as Word
    // updates them when it prints; the date it was saved stays as saved.
    const QDate today = QDate::currentDate();
    // The month's name comes from a locale named here, so what is expected does not follow the
    // language of the machine.
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    // The DATE field without a format is expected as day, month and year in figures, the one with
    // a format in words, and SAVEDATE keeps the text saved in the file. Each arg() fills the
    // lowest number still open, so the order of the calls is the order of the markers.
    const QString dates = QStringLiteral("дата %1 или %2 %3 %4 г. сохранён 01.02.24")
                              .arg(today.toString(QStringLiteral("dd.MM.yyyy")))
                              .arg(today.day())
                              .arg(russian.toString(today, QStringLiteral("MMMM")))
                              .arg(today.year());
    for (int p = 0; p < 3; ++p) {
        // Looks for the footer within the page's text, because the body's word is on the page too.
        // The count stays 3 while the number runs from 1 to 3.
        EXPECT_TRUE(text(pages[p]).contains(QStringLiteral("Стр. %1 из 3 ").arg(p + 1) + dates)) << text(pages[p]).toStdString();
    }
}

// Both kinds of note have the id 1, each in a part of its own, so a reference is looked up in the
// part of its own kind.
TEST_F(DocxViewWordTest, FootnotesStandAtTheFootAndEndnotesAtTheEnd)
{
    const QByteArray ns = " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    // The kind names both the element around the note and, with "Ref" added, the mark that repeats
    // the note's number in front of its text, so one lambda serves footnotes and endnotes.
    const auto note = [](const char *kind, const char *words) {
        return QByteArray("<w:") + kind + " w:id=\"1\"><w:p><w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:" + kind
            + "Ref/></w:r><w:r><w:t xml:space=\"preserve\"> " + words + "</w:t></w:r></w:p></w:" + kind + ">";
    };
    // The separator is stored as a note as well, with the id -1. It must not be counted: the first
    // real footnote is expected to show 1.
    const QByteArray footnotes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:footnotes" + ns
        + "><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
        + note("footnote", "Сноска внизу") + "</w:footnotes>";
    const QByteArray endnotes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:endnotes" + ns + ">" + note("endnote", "Концевая сноска")
        + "</w:endnotes>";
    const QByteArray rels = "<Relationship Id=\"rIdFn\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes\" "
                            "Target=\"footnotes.xml\"/><Relationship Id=\"rIdEn\" "
                            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/endnotes\" Target=\"endnotes.xml\"/>";
    const QByteArray mark = "<w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr>";
    const QByteArray body = "<w:p><w:r><w:t>Текст</w:t></w:r><w:r>" + mark + "<w:footnoteReference w:id=\"1\"/></w:r>"
        "<w:r><w:t xml:space=\"preserve\"> и конец</w:t></w:r><w:r>" + mark + "<w:endnoteReference w:id=\"1\"/></w:r></w:p>" + page;
    const Pages pages = words(package(body, {}, rels, {{QStringLiteral("word/footnotes.xml"), footnotes},
                                                       {QStringLiteral("word/endnotes.xml"), endnotes}}));
    // The page is 200 pt high with a 36 pt bottom margin: the footnote ends above it; the
    // endnote opens a page of its own. Footnotes count 1, 2, ..., endnotes i, ii, ...
    ASSERT_EQ(pages.size(), 2);
    // The numbers appear twice: once in the body where the references stand and once in front of
    // the notes themselves.
    EXPECT_EQ(text(pages[0]), QStringLiteral("Текст 1 и конец i 1 Сноска внизу"));
    const QList<Word> first = inLines(pages[0]);
    // The last word belongs to the footnote. Its top has to lie between 144 and 164 pt, within the
    // last 20 pt above the bottom margin, and not right below the body's text near the top.
    EXPECT_GT(first.last().y, 200 - 36 - 20);
    EXPECT_LT(first.last().y, 200 - 36);
    EXPECT_EQ(text(pages[1]), QStringLiteral("i Концевая сноска"));
}

// Sizes are compared through the widths of words, as the same word in the same font grows in step
// with its size. The second half does the same kind of comparison for borders, through the heights
// they add.
TEST_F(DocxViewWordTest, TableStylesGiveTheirCellsText)
{
    // The table style's run properties stand in for the default paragraph style's in its cells;
    // a paragraph of a style of its own keeps that style's.
    const QByteArray styles = "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:rPr><w:sz w:val=\"20\"/></w:rPr></w:style>"
                              "<w:style w:type=\"paragraph\" w:styleId=\"Own\"><w:rPr><w:sz w:val=\"20\"/></w:rPr></w:style>"
                              "<w:style w:type=\"table\" w:styleId=\"Big\"><w:rPr><w:sz w:val=\"40\"/></w:rPr></w:style>";
    const QByteArray table = "<w:tbl><w:tblPr><w:tblStyle w:val=\"Big\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid>"
                             "<w:tr><w:tc>" + paragraph("Wide") + paragraph("Same", "<w:pStyle w:val=\"Own\"/>") + "</w:tc></w:tr></w:tbl>";
    const Pages pages = words(package(paragraph("Wide") + paragraph("Same") + table + page, styles));
    ASSERT_EQ(pages.size(), 1);
    const QList<Word> w = inLines(pages[0]);
    ASSERT_EQ(w.size(), 4);
    // Words 0 and 1 stand before the table and 2 and 3 in its cell. "Wide" goes from 10 to 20 pt
    // and so doubles in width, while "Same" keeps the size of its own style.
    EXPECT_NEAR(w[2].right - w[2].x, 2 * (w[0].right - w[0].x), 0.5);
    EXPECT_NEAR(w[3].right - w[3].x, w[1].right - w[1].x, 0.1);

    // The borders of the style chain stand where the table names none; its own win.
    const QByteArray grid = "<w:style w:type=\"table\" w:styleId=\"Lines\"><w:tblPr><w:tblBorders>"
                            "<w:top w:val=\"single\" w:sz=\"32\"/><w:insideH w:val=\"single\" w:sz=\"32\"/>"
                            "</w:tblBorders></w:tblPr></w:style>"
                            "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:basedOn w:val=\"Lines\"/></w:style>";
    // Makes a table of two rows, with the argument added to the table's own properties after the
    // style.
    const auto rows = [](const QByteArray &tblPr) {
        return "<w:tbl><w:tblPr><w:tblStyle w:val=\"Grid\"/>" + tblPr + "</w:tblPr><w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid>"
            + "<w:tr><w:tc>" + paragraph("Верх") + "</w:tc></w:tr><w:tr><w:tc>" + paragraph("Низ") + "</w:tc></w:tr></w:tbl>";
    };
    const Pages lined = words(package(rows({}) + page, grid));
    // The same style, but the table sets both lines to nil. Its rows show where the text stands
    // without them.
    const Pages plain = words(package(rows("<w:tblBorders><w:top w:val=\"nil\"/><w:insideH w:val=\"nil\"/></w:tblBorders>") + page, grid));
    ASSERT_EQ(lined.size(), 1);
    ASSERT_EQ(plain.size(), 1);
    ASSERT_EQ(lined[0].size(), 2);
    ASSERT_EQ(plain[0].size(), 2);
    // The top line pushes the first row's text down by its own 4 pt.
    EXPECT_NEAR(lined[0][0].y - plain[0][0].y, 4, 0.2); // below the table's top line
    // Distances between the rows are compared here, so the shift from the top line drops out and
    // only the 4 pt of the inner line remain.
    EXPECT_NEAR((lined[0][1].y - lined[0][0].y) - (plain[0][1].y - plain[0][0].y), 4, 0.2); // and the line between
}

TEST_F(DocxViewWordTest, ParagraphAfterABreakStartsAtTheTop)
{
    // A paragraph that holds only a page break leaves no empty line at the top of the next page,
    // nor its spacing after.
    for (const QByteArray &spacing : {QByteArray(), QByteArray("<w:spacing w:after=\"400\"/>")}) {
        const QByteArray body = paragraph("Первая") + "<w:p><w:pPr>" + spacing + "</w:pPr><w:r><w:br w:type=\"page\"/></w:r></w:p>"
            + paragraph("Вторая") + page;
        const Pages pages = words(package(body));
        ASSERT_EQ(pages.size(), 2) << spacing.constData();
        ASSERT_EQ(pages[1].size(), 1) << spacing.constData();
        // Both pages have the same margins, so a first line with nothing above it has the same top
        // on each.
        EXPECT_NEAR(pages[1][0].y, pages[0][0].y, 0.1) << spacing.constData();
    }
}

// The grid's pitch is 360 twips, 18 pt. The upper limits of 16 pt for the lines outside the grid
// are there to tell natural line heights from the pitch.
TEST_F(DocxViewWordTest, LineGridSpacesTheBodysLines)
{
    // A grid of 18 pt lines: each body line takes one grid line, a taller one two; the footer
    // keeps its own spacing. Without a grid of lines the lines are as high as their text.
    const QByteArray ns = " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    const QByteArray footer = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:ftr" + ns + ">" + paragraph("Низ") + paragraph("Подвал")
        + "</w:ftr>";
    const QByteArray rel = "<Relationship Id=\"rIdF\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" "
                           "Target=\"footer1.xml\"/>";
    // Each call differs only in the grid element. The third paragraph is set in 20 pt, 40
    // half-points, which does not fit one line of the grid; the bottom margin is 72 pt, room for
    // the two lines of the footer.
    const auto document = [&](const char *grid) {
        const QByteArray sect = "<w:sectPr><w:footerReference w:type=\"default\" r:id=\"rIdF\"/><w:pgSz w:w=\"6000\" w:h=\"6000\"/>"
                                "<w:pgMar w:top=\"720\" w:left=\"720\" w:bottom=\"1440\" w:right=\"720\" w:footer=\"200\"/>"
            + QByteArray(grid) + "</w:sectPr>";
        const QByteArray body = paragraph("Один") + paragraph("Два") + paragraph("Три", {}, "<w:sz w:val=\"40\"/>") + paragraph("Четыре");
        return package(body + sect, {}, rel, {{QStringLiteral("word/footer1.xml"), footer}});
    };
    // Finds a line by a word that occurs once on the page and returns its top, or -1 if the word
    // is missing. The parameter hides the section constant of the same name.
    const auto y = [](const QList<Word> &page, const char *word) {
        for (const Word &w : page)
            if (w.text == QString::fromUtf8(word))
                return w.y;
        return -1.0;
    };
    for (const char *grid : {"<w:docGrid w:type=\"lines\" w:linePitch=\"360\"/>", "<w:docGrid w:type=\"linesAndChars\" w:linePitch=\"360\"/>"}) {
        const Pages pages = words(document(grid));
        ASSERT_EQ(pages.size(), 1) << grid;
        EXPECT_NEAR(y(pages[0], "Два") - y(pages[0], "Один"), 18, 0.1) << grid;
        // The line of "Два" takes one step of the grid, 18 pt, and the taller line of "Три" after
        // it two, 36 pt, which makes 54.
        EXPECT_NEAR(y(pages[0], "Четыре") - y(pages[0], "Два"), 18 + 36, 0.1) << grid;
        EXPECT_LT(y(pages[0], "Подвал") - y(pages[0], "Низ"), 16) << grid;
    }
    // This element has a pitch but no type, so it does not set up a grid of lines and the pitch
    // must have no effect.
    const Pages plain = words(document("<w:docGrid w:linePitch=\"360\"/>"));
    ASSERT_EQ(plain.size(), 1);
    EXPECT_LT(y(plain[0], "Два") - y(plain[0], "Один"), 16);
}

// Line spacing is in 240ths of a line, so 276 / 240 = 1.15.
TEST_F(DocxViewWordTest, PictureLinesKeepTheirHeightUnderProportionalSpacing)
{
    // Spacing of 1.15 lines grows a line of text, not a picture 100 pt high standing in one.
    const QByteArray spacing = "<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"276\" w:lineRule=\"auto\"/>";
    // The size is in English Metric Units, 12700 to the point: 1270000 / 12700 = 100 pt. No
    // relationship with this id is added here, so the height has to come from the stated size and
    // not from an image.
    const QByteArray picture = "<w:r><w:drawing><wp:inline><wp:extent cx=\"1270000\" cy=\"1270000\"/><wp:docPr id=\"1\" name=\"Схема\"/>"
                               "<a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"rIdNone\"/></pic:blipFill>"
                               "<pic:spPr/></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
    const Pages pages = words(package("<w:p><w:pPr>" + spacing + "</w:pPr>" + picture + "</w:p>" + paragraph("Ниже", spacing) + page));
    ASSERT_EQ(pages.size(), 1);
    ASSERT_EQ(pages[0].size(), 1);
    // The next line may start no higher than the picture's foot at 136 pt. Were the picture's line
    // spaced too, it would take 115 pt and the text would start at 151, beyond the limit of 146.
    EXPECT_GT(pages[0][0].y, 36 + 100);
    EXPECT_LT(pages[0][0].y, 36 + 110);
}

// The lines are exactly 400 twips, 20 pt, high, and 128 / 20 = 6.4, so six fit and the seventh
// does not.
TEST_F(DocxViewWordTest, ShapesWrapOnThePageTheirParagraphGoesTo)
{
    // Six lines of 20 pt fill the page's 128 pt; the seventh paragraph, holding a shape wrapped
    // top and bottom, goes to the next page and its text under the shape there.
    const QByteArray exact = "<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"400\" w:lineRule=\"exact\"/>";
    QByteArray body;
    for (int i = 1; i <= 6; ++i)
        body += paragraph("Строка" + QByteArray::number(i), exact);
    QByteArray box = anchoredBox(offsetH("column", 0), offsetV("paragraph", 0), 100, 40, "FF0000");
    // Depends on the helper writing the element in exactly this form. replace() changes nothing
    // when the text is not found, and the shape would then not push the text away.
    box.replace("<wp:wrapNone/>", "<wp:wrapTopAndBottom/>");
    body += "<w:p><w:pPr>" + exact + "</w:pPr>" + box + "<w:r><w:t>Под рамкой</w:t></w:r></w:p>";
    const Pages pages = words(package(body + page));
    ASSERT_EQ(pages.size(), 2);
    ASSERT_EQ(pages[1].size(), 2);
    // The shape is 40 pt high from the top of the paragraph, so the text has to start below 36 +
    // 40 = 76 pt, and by less than one 20 pt line. A shape left on the first page would leave the
    // text near 36.
    EXPECT_GT(pages[1][0].y, 36 + 40);
    EXPECT_LT(pages[1][0].y, 36 + 60);
}

// The header's shape belongs to each page, not to one paragraph of the body, so the second page is
// checked by the same limits as the first.
TEST_F(DocxViewWordTest, HeaderShapesKeepTheBodysTextClear)
{
    // A header's shape against the page from 40 to 80 pt, wrapped top and bottom: the body's
    // text, which would start at 36 pt, starts under it on every page.
    const QByteArray ns = " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
                          " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
                          " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
                          " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"";
    QByteArray box = anchoredBox(offsetH("page", 36), offsetV("page", 40), 100, 40, "FF0000");
    box.replace("<wp:wrapNone/>", "<wp:wrapTopAndBottom/>");
    const QByteArray header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:hdr" + ns + "><w:p>" + box + "</w:p></w:hdr>";
    const QByteArray rel = "<Relationship Id=\"rIdH\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" "
                           "Target=\"header1.xml\"/>";
    const QByteArray sect = "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/><w:pgSz w:w=\"6000\" w:h=\"4000\"/>"
                            "<w:pgMar w:top=\"720\" w:left=\"720\" w:bottom=\"720\" w:right=\"720\" w:header=\"200\"/></w:sectPr>";
    const QByteArray body = paragraph("Первая") + "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>" + paragraph("Вторая") + sect;
    const Pages pages = words(package(body, {}, rel, {{QStringLiteral("word/header1.xml"), header}}));
    ASSERT_EQ(pages.size(), 2);
    for (const QList<Word> &onPage : pages) {
        ASSERT_EQ(onPage.size(), 1);
        // The text may start at the shape's lower edge, 80 pt, with a tenth allowed for rounding,
        // and within 20 pt of it.
        EXPECT_GE(onPage[0].y, 79.9);
        EXPECT_LT(onPage[0].y, 100);
    }
}

// The fallback font is not known beforehand, so the test first asks Qt which one it picks, then
// renders the text once with that font named and once with the Latin one and compares the line
// distances.
TEST_F(DocxViewWordTest, EastAsianLinesAreAsHighAsTheFontThatDrawsThem)
{
    // Japanese text in a Latin font comes in the machine's fallback font: its lines are as far
    // apart as in that font itself, not as in the Latin one.
    const QString japanese = QStringLiteral("リーダーシップ");
    QFont latin(QStringLiteral("Liberation Sans"));
    // Both fonts are measured at this large size, so the comparison further down is between the
    // same units and a difference of one pixel is small.
    latin.setPixelSize(200);
    // Fonts are chosen per glyph when the line is laid out, so the layout has to run before
    // glyphRuns() can tell which font drew the text.
    QTextLayout probe(japanese, latin);
    probe.beginLayout();
    probe.createLine();
    probe.endLayout();
    QRawFont fallback;
    // A run drawn in a family other than the one asked for comes from the fallback. If there are
    // several, the last one is kept; if there is none, the font stays invalid and the test is
    // skipped.
    for (const QGlyphRun &run : probe.glyphRuns())
        if (run.rawFont().familyName() != latin.family())
            fallback = run.rawFont();
    if (!fallback.isValid())
        GTEST_SKIP() << "no font for Japanese text is installed";
    const QRawFont latinRaw = QRawFont::fromFont(latin);
    // When the fallback is no taller, the line height would be the same whichever font set it, and
    // the test could show nothing.
    if (fallback.ascent() + fallback.descent() <= latinRaw.ascent() + latinRaw.descent() + 1)
        GTEST_SKIP() << "the fallback font is no taller than the Latin one";
    // The distance between two identical paragraphs set in the family, or -1 if they do not come
    // out as exactly two lines on one page. All three font slots name the family, so East Asian
    // text asks for it too.
    const auto pitch = [&](const QString &family) {
        const QByteArray rPr = "<w:rFonts w:ascii=\"" + family.toUtf8() + "\" w:hAnsi=\"" + family.toUtf8() + "\" w:eastAsia=\""
            + family.toUtf8() + "\"/><w:sz w:val=\"40\"/>";
        const QByteArray spacing = "<w:spacing w:before=\"0\" w:after=\"0\"/>";
        const Pages pages = words(package(paragraph(japanese.toUtf8(), spacing, rPr) + paragraph(japanese.toUtf8(), spacing, rPr) + page));
        // pdftotext may split a line of this text into several words. Tops within 1 pt of the last
        // one kept count as the same line, so each line adds one entry.
        QList<double> tops;
        // value(0) gives an empty list when there is no page, where an index would be out of
        // range.
        for (const Word &w : pages.value(0))
            if (tops.isEmpty() || qAbs(tops.last() - w.y) > 1)
                tops.append(w.y);
        return pages.size() == 1 && tops.size() == 2 ? tops[1] - tops[0] : -1.0;
    };
    const double inFallback = pitch(fallback.familyName());
    // Stops on the -1 of a failed render; two failed renders would otherwise agree with each
    // other.
    ASSERT_GT(inFallback, 0);
    EXPECT_NEAR(pitch(latin.family()), inFallback, 0.2);
}

// The page is 12240 twips, 612 pt, wide with margins of 72 pt, so the text area is 468 pt and a
// stop at 9360 twips falls exactly on the right margin.
TEST_F(DocxViewWordTest, RightAndPositionTabsReachTheMargin)
{
    // A footer's "Page N" set against a right tab at the margin, as Word's footer style has it.
    const QByteArray font = "<w:rFonts w:ascii=\"Cambria\" w:hAnsi=\"Cambria\"/>";
    // The page number is a field in runs of its own. The text set against the tab has to include
    // it, or "Page" alone would end at the margin and the number would pass it.
    const QByteArray body = "<w:p><w:pPr><w:tabs><w:tab w:val=\"right\" w:pos=\"9360\"/></w:tabs></w:pPr><w:r><w:rPr>" + font
        + "</w:rPr><w:t>Footer</w:t><w:tab/><w:t xml:space=\"preserve\">Page </w:t></w:r><w:fldSimple w:instr=\" PAGE \"><w:r><w:rPr>"
        + font + "</w:rPr><w:t>1</w:t></w:r></w:fldSimple></w:p>"
          "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"4000\"/><w:pgMar w:top=\"720\" w:left=\"1440\" w:bottom=\"720\" w:right=\"1440\"/></w:sectPr>";
    const Pages pages = words(package(body));
    ASSERT_EQ(pages.size(), 1);
    ASSERT_EQ(pages[0].size(), 3);
    // Equal tops show that the number was not wrapped onto a second line.
    EXPECT_NEAR(pages[0][2].y, pages[0][0].y, 0.1);
    EXPECT_NEAR(pages[0][2].right, 612 - 72, 0.5);

    // An absolute position tab goes to the margin's middle or end, past the stops before it.
    const QByteArray stops = "<w:tabs><w:tab w:val=\"center\" w:pos=\"4680\"/><w:tab w:val=\"right\" w:pos=\"9360\"/></w:tabs>";
    const auto ptab = [](const char *alignment) {
        return QByteArray("<w:r><w:ptab w:relativeTo=\"margin\" w:alignment=\"") + alignment + "\" w:leader=\"none\"/></w:r>";
    };
    const QByteArray footer = "<w:p><w:pPr>" + stops + "</w:pPr><w:r><w:t>Ценник</w:t></w:r>" + ptab("right")
        + "<w:r><w:t>Справа</w:t></w:r></w:p><w:p><w:r><w:t>Ценник</w:t></w:r>" + ptab("center") + "<w:r><w:t>Середина</w:t></w:r>"
        + ptab("right") + "<w:r><w:t>Конец</w:t></w:r></w:p>"
          "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"4000\"/><w:pgMar w:top=\"720\" w:left=\"1440\" w:bottom=\"720\" w:right=\"1440\"/></w:sectPr>";
    const Pages tabbed = words(package(footer));
    ASSERT_EQ(tabbed.size(), 1);
    ASSERT_EQ(tabbed[0].size(), 5);
    // The word "Ценник" stands in both lines, so only the words that occur once are looked up
    // here. A word not found comes back with zeros, which is outside all three expected positions.
    const auto find = [&](const char *text) {
        for (const Word &w : tabbed[0])
            if (w.text == QString::fromUtf8(text))
                return w;
        return Word{};
    };
    EXPECT_NEAR(find("Справа").right, 612 - 72, 0.5);
    // The middle of the text area is 72 + 468 / 2 = 306 pt. The centre of the word is compared, so
    // its width does not matter.
    EXPECT_NEAR((find("Середина").x + find("Середина").right) / 2, 306, 0.5);
    EXPECT_NEAR(find("Конец").right, 612 - 72, 0.5);
}

// The first part measures spacing against a plain document, the second compares two lines inside a
// table with the same two outside it.
TEST_F(DocxViewWordTest, AutoSpacingIsFourteenPointsButNotInLists)
{
    // "Auto" spacing is 14 pt above and below, none above the first paragraph and none between
    // the items of a list; a paragraph of a table's default style keeps what that style sets,
    // the table style's own paragraph properties lie beneath it.
    const QByteArray numbering =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"-\"/>"
        "<w:suff w:val=\"space\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
    const QByteArray rel = "<Relationship Id=\"rIdN\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" "
                           "Target=\"numbering.xml\"/>";
    // The stated 100 twips, 5 pt, would show as a smaller distance if the automatic setting were
    // not taken.
    const QByteArray autoSpaced = "<w:spacing w:before=\"100\" w:beforeAutospacing=\"1\" w:after=\"100\" w:afterAutospacing=\"1\"/>";
    const QByteArray listed = "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>";
    const QByteArray body = paragraph("Первый", autoSpaced) + paragraph("Второй", autoSpaced) + paragraph("Пункт", listed + autoSpaced)
        + paragraph("Пункт", listed + autoSpaced) + page;
    const Pages spaced = words(package(body, {}, rel, {{QStringLiteral("word/numbering.xml"), numbering}}));
    const Pages plain = words(package(paragraph("Первый") + paragraph("Второй") + page));
    ASSERT_EQ(spaced.size(), 1);
    ASSERT_EQ(plain.size(), 1);
    const QList<Word> w = inLines(spaced[0]);
    // Each of the two list items adds a dash as a word of its own: 3 and 5 are the items' texts, 2
    // and 4 their dashes.
    ASSERT_EQ(w.size(), 6);
    const double line = plain[0][1].y - plain[0][0].y;
    EXPECT_NEAR(w[0].y, plain[0][0].y, 0.1);
    EXPECT_NEAR(w[1].y - w[0].y, line + 14, 0.1);
    // The first item follows a paragraph outside the list, so the 14 pt still apply between them;
    // only the step from item to item goes without.
    EXPECT_NEAR(w[3].y - w[1].y, line + 14, 0.1);
    EXPECT_NEAR(w[5].y - w[3].y, line, 0.1);

    // The default style asks for double lines, 480 / 240 = 2, and the table style for single ones.
    // In a cell the double spacing has to win.
    const QByteArray styles = "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:pPr><w:spacing w:line=\"480\" "
                              "w:lineRule=\"auto\"/></w:pPr></w:style><w:style w:type=\"table\" w:styleId=\"Grid\"><w:pPr>"
                              "<w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr></w:style>";
    const QByteArray table = "<w:tbl><w:tblPr><w:tblStyle w:val=\"Grid\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid>"
                             "<w:tr><w:tc>" + paragraph("Один") + paragraph("Два") + "</w:tc></w:tr></w:tbl>";
    const Pages doubled = words(package(paragraph("Один") + paragraph("Два") + table + page, styles));
    ASSERT_EQ(doubled.size(), 1);
    ASSERT_EQ(doubled[0].size(), 4);
    EXPECT_NEAR(doubled[0][3].y - doubled[0][2].y, doubled[0][1].y - doubled[0][0].y, 0.1);
}

// The plain document holds what should be left over, and the two are compared word for word, so an
// extra line would show in y and an extra blank in x.
TEST_F(DocxViewWordTest, DeletedParagraphsAndLayoutBlanksShowNothing)
{
    // Word's final view: a paragraph deleted whole takes no line; blanks alone in a w:t not
    // marked to be kept are the writer's indentation.
    const QByteArray deleted = "<w:p><w:pPr><w:rPr><w:del w:id=\"1\" w:author=\"a\"/></w:rPr></w:pPr><w:del w:id=\"2\" w:author=\"a\">"
                               "<w:r><w:delText>Удалено</w:delText></w:r></w:del></w:p>";
    // The first run holds two blanks without xml:space and has to vanish; kept, they would push
    // "Три" to the right. The third run's blank is marked to be preserved; dropped, it would join
    // the two words into one and change the count.
    const QByteArray indented = "<w:p><w:r><w:t>  </w:t></w:r><w:r><w:t>Три</w:t></w:r><w:r><w:t xml:space=\"preserve\"> </w:t></w:r>"
                                "<w:r><w:t>Четыре</w:t></w:r></w:p>";
    const Pages pages = words(package(paragraph("Один") + deleted + paragraph("Два") + indented + page));
    const Pages plain = words(package(paragraph("Один") + paragraph("Два") + paragraph("Три Четыре") + page));
    ASSERT_EQ(pages.size(), 1);
    ASSERT_EQ(plain.size(), 1);
    ASSERT_EQ(pages[0].size(), 4);
    ASSERT_EQ(plain[0].size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pages[0][i].text, plain[0][i].text);
        EXPECT_NEAR(pages[0][i].x, plain[0][i].x, 0.1) << i;
        EXPECT_NEAR(pages[0][i].y, plain[0][i].y, 0.1) << i;
    }
}

// The capitals made from small letters are expected at four fifths of the run's size: 40
// half-points give 32, that is 20 pt and 16 pt.
TEST_F(DocxViewWordTest, SmallCapitalsAreFourFifthsTall)
{
    const Pages caps = words(package(paragraph("Abc", {}, "<w:smallCaps/><w:sz w:val=\"40\"/>") + page));
    // The same word written out by hand, the first letter in 20 pt and the other two in 16 pt.
    const Pages sized = words(package("<w:p><w:r><w:rPr><w:sz w:val=\"40\"/></w:rPr><w:t>A</w:t></w:r>"
                                      "<w:r><w:rPr><w:sz w:val=\"32\"/></w:rPr><w:t>BC</w:t></w:r></w:p>" + page));
    ASSERT_EQ(caps.size(), 1);
    ASSERT_EQ(sized.size(), 1);
    // The tool may split a word where the size changes, so the number of pieces is only compared
    // between the two documents, blanks are removed before the letters are checked, and the end of
    // the last piece gives the full width.
    ASSERT_EQ(caps[0].size(), sized[0].size());
    EXPECT_EQ(text(caps[0]).remove(QLatin1Char(' ')), QStringLiteral("ABC"));
    EXPECT_NEAR(caps[0].last().right, sized[0].last().right, 0.1);
}

// The first three paragraphs are one line of one word each, so their indexes are fixed; the words
// of the justified paragraph begin at index 3.
TEST_F(DocxViewWordTest, RightToLeftParagraphsStartAtTheRight)
{
    // No w:jc: the start, the right; jc="right" in a right-to-left paragraph is its end, the left.
    // Justified lines still reach both margins.
    const Pages pages = words(package(paragraph("Справа", "<w:bidi/>") + paragraph("Слева", "<w:bidi/><w:jc w:val=\"right\"/>")
                                      + paragraph("Слева", "<w:jc w:val=\"left\"/>")
                                      + paragraph("раз два три четыре пять шесть семь восемь девять десять", "<w:jc w:val=\"both\"/>")
                                      + page));
    ASSERT_EQ(pages.size(), 1);
    const QList<Word> w = inLines(pages[0]);
    // Makes sure there are words after index 4, where the search below starts.
    ASSERT_GE(w.size(), 6);
    EXPECT_NEAR(w[0].right, 300 - 36, 0.5);
    EXPECT_NEAR(w[1].x, 36, 0.5);
    EXPECT_NEAR(w[2].x, 36, 0.5);
    // Finds the first word that stands more than 1 pt from the line of w[3]. The word before it
    // ends the first line, the one that has to be stretched; the last line of a justified
    // paragraph is not.
    const auto firstLineEnd = std::find_if(w.begin() + 4, w.end(), [&](const Word &x) { return qAbs(x.y - w[3].y) > 1; });
    ASSERT_NE(firstLineEnd, w.end()) << "the justified paragraph did not wrap";
    EXPECT_NEAR((firstLineEnd - 1)->right, 300 - 36, 0.5);
}

// The binding is followed through several parts: the control names a store by id, the properties
// part holds that id, the data part points to its properties by a relationship, and the path then
// picks a value in the data.
TEST_F(DocxViewWordTest, BoundContentControlsShowTheirData)
{
    // A plain-text control bound to the custom XML shows the value there, in its run's format;
    // one bound to a store the package lacks keeps its saved text.
    const QByteArray control = "<w:sdt><w:sdtPr><w:dataBinding w:prefixMappings=\"xmlns:ns0='urn:x'\" w:xpath=\"/ns0:goods[1]/ns0:price[%1]\" "
                               "w:storeItemID=\"%2\"/><w:text/></w:sdtPr><w:sdtContent><w:r><w:rPr><w:b/></w:rPr><w:t>старое</w:t></w:r>"
                               "</w:sdtContent></w:sdt>";
    const auto bound = [&](int position, const char *store) {
        return QString::fromUtf8(control).arg(position).arg(QLatin1String(store)).toUtf8();
    };
    // The first control asks for the second price. The other one's path would match the first
    // price, so showing its saved text proves that the store's id was compared and not just the
    // path.
    const QByteArray body = "<w:p><w:r><w:t xml:space=\"preserve\">Цена: </w:t></w:r>" + bound(2, "{8A3F0C1E-0000-4000-8000-000000000001}")
        + "</w:p><w:p>" + bound(1, "{8A3F0C1E-0000-4000-8000-0000000000FF}") + "</w:p>" + page;
    const QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/customXmlProps\" "
                            "Target=\"itemProps1.xml\"/></Relationships>";
    // The id is in small letters here and in capitals in the control, so the two have to be
    // compared without regard to case.
    const QByteArray props = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ds:datastoreItem ds:itemID=\"{8a3f0c1e-0000-4000-8000-000000000001}\" "
                             "xmlns:ds=\"http://schemas.openxmlformats.org/officeDocument/2006/customXml\"/>";
    // The data uses a default namespace and no prefix. The path's ns0 matches it through the
    // mapping given in the control, as both stand for the same URI.
    const QByteArray data = "<goods xmlns=\"urn:x\"><price>10,00</price><price>125,50 руб.</price></goods>";
    const Pages pages = words(package(body, {}, {}, {{QStringLiteral("customXml/item1.xml"), data},
                                                     {QStringLiteral("customXml/_rels/item1.xml.rels"), rels},
                                                     {QStringLiteral("customXml/itemProps1.xml"), props}}));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(text(pages[0]), QStringLiteral("Цена: 125,50 руб. старое"));
}

// Two documents that differ only in line spacing are compared: what follows from the picture has
// to stay, what follows from the text has to grow.
TEST_F(DocxViewWordTest, ProportionalSpacingSpacesOutTextButNotATallPicture)
{
    // A 60 pt picture in a line spaced 1.5 keeps its own height (LibreOffice spaces Word's lines
    // so); the text lines below it are spaced out.
    const QByteArray picture = "<w:r><w:drawing><wp:inline><wp:extent cx=\"762000\" cy=\"762000\"/><wp:docPr id=\"1\" name=\"p\"/>"
                               "<a:graphic><a:graphicData uri=\"x\"/></a:graphic></wp:inline></w:drawing></w:r>";
    // The spacing is in 240ths of a line, so the two values used are single and one and a half.
    const auto document = [&](const char *line) {
        const QByteArray spacing = QByteArray("<w:spacing w:after=\"0\" w:line=\"") + line + "\" w:lineRule=\"auto\"/>";
        return package("<w:p><w:pPr>" + spacing + "</w:pPr>" + picture + "<w:r><w:t>Рядом</w:t></w:r></w:p>"
                       + paragraph("Ниже", spacing) + paragraph("Ещё", spacing) + page);
    };
    const Pages single = words(document("240")), spaced = words(document("360"));
    ASSERT_EQ(single.size(), 1);
    ASSERT_EQ(spaced.size(), 1);
    ASSERT_EQ(single[0].size(), 3);
    ASSERT_EQ(spaced[0].size(), 3);
    // The single line distance between the two plain paragraphs, the measure for the spaced one.
    // It hides the fixture's text() in the rest of this test.
    const double text = single[0][2].y - single[0][1].y;
    // The second word stands right under the picture's line, so its top tells how high that line
    // is; spaced one and a half times it would be about 30 pt lower.
    EXPECT_NEAR(spaced[0][1].y, single[0][1].y, 0.3) << "the picture's line keeps its height";
    EXPECT_NEAR(spaced[0][2].y - spaced[0][1].y, text * 1.5, 0.3);
}

// Each column is (228 - 18) / 2 = 105 pt wide, so the second begins at 36 + 105 + 18 = 159 pt.
TEST_F(DocxViewWordTest, ColumnsFillOneAfterAnother)
{
    // Two columns 18 pt apart on a 228 pt wide body: the text runs down the left one, on at the
    // top of the right one, and only then on a new page.
    QByteArray body;
    // Thirty numbered lines are more than the two columns of one page hold, and their numbers show
    // where the text goes on.
    for (int i = 1; i <= 30; ++i)
        body += paragraph("Строка" + QByteArray::number(i), "<w:spacing w:after=\"0\"/>");
    body += "<w:sectPr><w:pgSz w:w=\"6000\" w:h=\"4000\"/><w:pgMar w:top=\"720\" w:left=\"720\" w:bottom=\"720\" w:right=\"720\"/>"
            "<w:cols w:num=\"2\" w:space=\"360\"/></w:sectPr>";
    const Pages pages = words(package(body));
    ASSERT_EQ(pages.size(), 2);
    // Taken in the order pdftotext gives, the left column before the right. inLines() would mix
    // the two, as their lines stand at the same heights.
    QList<Word> first = pages[0];
    ASSERT_GE(first.size(), 4);
    const Word &top = first[0];
    // The left column starts at 36 pt and the right one at 159, so the first word beyond 100 opens
    // the right column.
    const auto second = std::find_if(first.begin(), first.end(), [](const Word &w) { return w.x > 100; });
    ASSERT_NE(second, first.end()) << "nothing in the second column";
    EXPECT_NEAR(top.x, 36, 0.1);
    EXPECT_NEAR(second->x, 36 + 105 + 18, 0.1);
    EXPECT_NEAR(second->y, top.y, 0.1);
    EXPECT_EQ(second - first.begin(), first.end() - second) << "the columns hold as many lines";
    // Each line is one word, so the first page's word count is also the number of its last line,
    // and the next page has to go on with the number after it.
    EXPECT_EQ(pages[1][0].text, QStringLiteral("Строка") + QString::number(first.size() + 1));
}

TEST_F(DocxViewWordTest, SpaceAfterAPageBreakStaysOnItsPage)
{
    // The paragraph that holds the break keeps its space after; the next page starts with the
    // next paragraph's space before.
    const QByteArray body = paragraph("Первая") + "<w:p><w:pPr><w:spacing w:after=\"400\"/></w:pPr><w:r><w:br w:type=\"page\"/></w:r></w:p>"
        + paragraph("Вторая", "<w:spacing w:before=\"100\"/>") + page;
    const Pages pages = words(package(body));
    ASSERT_EQ(pages.size(), 2);
    ASSERT_EQ(pages[1].size(), 1);
    // The space before is 100 twips, 5 pt. The 400 twips, 20 pt, after the break must not be added
    // to it or take its place.
    EXPECT_NEAR(pages[1][0].y, pages[0][0].y + 5, 0.1);
}

TEST_F(DocxViewWordTest, SectionStartingAPageHasNoSpaceBefore)
{
    // A section that starts a new page starts it with its first line, not its space before.
    const QByteArray sections = paragraph("Первая") + "<w:p><w:pPr>" + page + "</w:pPr></w:p>"
        + paragraph("Вторая", "<w:spacing w:before=\"240\"/>") + page;
    const Pages pages = words(package(sections));
    ASSERT_EQ(pages.size(), 2);
    ASSERT_EQ(pages[1].size(), 1);
    // The space before would be 240 twips, 12 pt. It has to vanish here, unlike the space before a
    // paragraph that follows a page break within a section.
    EXPECT_NEAR(pages[1][0].y, pages[0][0].y, 0.1);
}

TEST_F(DocxViewWordTest, ParagraphBordersTakeRoomInTheBody)
{
    // A rule 1 pt wide, 4 pt from the text, above and below: the paragraph is 10 pt taller.
    const QByteArray border = "<w:pBdr><w:top w:val=\"single\" w:sz=\"8\" w:space=\"4\"/><w:bottom w:val=\"single\" w:sz=\"8\" "
                              "w:space=\"4\"/></w:pBdr><w:spacing w:after=\"0\"/>";
    const QByteArray plain = "<w:spacing w:after=\"0\"/>";
    const Pages ruled = words(package(paragraph("Первая", plain) + paragraph("Рамка", border) + paragraph("После", plain) + page));
    const Pages bare = words(package(paragraph("Первая", plain) + paragraph("Рамка", plain) + paragraph("После", plain) + page));
    ASSERT_EQ(ruled.size(), 1);
    ASSERT_EQ(bare.size(), 1);
    ASSERT_EQ(ruled[0].size(), 3);
    ASSERT_EQ(bare[0].size(), 3);
    // The paragraph's own text moves down by the upper border and its gap alone; the text after it
    // moves by both borders, which makes 10.
    EXPECT_NEAR(ruled[0][1].y - bare[0][1].y, 5, 0.1);
    EXPECT_NEAR(ruled[0][2].y - bare[0][2].y, 10, 0.1);
}

} // namespace
