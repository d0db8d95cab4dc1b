#include "platform/docx/view/DocxView.h"
#include "tests/platform/docx/view/ViewTestFiles.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

// What documents written by Word and other programs hold beyond our own templates: theme fonts,
// lengths with units, other namespace prefixes, lists, page-number fields.
using namespace viewtest;

namespace {

struct Word
{
    QString text;
    double x = 0, y = 0, right = 0;
};
using Pages = QList<QList<Word>>;

class DocxViewWordTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "poppler-utils is not installed";
    }

    // The words of each page of the document's PDF, with their boxes.
    Pages words(const QByteArray &document)
    {
        DocxView view;
        if (!view.openData(document, QStringLiteral("w.docx"))) {
            ADD_FAILURE() << view.errorString().toStdString();
            return {};
        }
        const QString pdf = m_dir.filePath(QStringLiteral("w.pdf"));
        if (!view.writePdf(pdf)) {
            ADD_FAILURE() << view.errorString().toStdString();
            return {};
        }
        m_warnings = view.warnings();
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                                     QStringLiteral("-")});
        process.waitForFinished(60000);
        static const QRegularExpression word(QStringLiteral(
            "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">([^<]*)</word>"));
        Pages pages;
        for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            if (line.contains(QLatin1String("<page ")))
                pages.append(QList<Word>());
            const QRegularExpressionMatch m = word.match(line);
            if (m.hasMatch() && !pages.isEmpty())
                pages.last().append(Word{m.captured(4), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble()});
        }
        return pages;
    }

    // The page's words line by line, left to right.
    static QList<Word> inLines(QList<Word> page)
    {
        std::stable_sort(page.begin(), page.end(), [](const Word &a, const Word &b) {
            return qAbs(a.y - b.y) > 1 ? a.y < b.y : a.x < b.x;
        });
        return page;
    }

    static QString text(const QList<Word> &page)
    {
        QStringList all;
        for (const Word &w : inLines(page))
            all << w.text;
        return all.join(QLatin1Char(' '));
    }

    QTemporaryDir m_dir;
    QStringList m_warnings;
};

const QByteArray page = "<w:sectPr><w:pgSz w:w=\"6000\" w:h=\"4000\"/>"
                        "<w:pgMar w:top=\"720\" w:left=\"720\" w:bottom=\"720\" w:right=\"720\" w:footer=\"200\"/></w:sectPr>";

QByteArray themePart(const char *minorLatin)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
                      "<a:themeElements><a:fontScheme name=\"x\"><a:majorFont><a:latin typeface=\"Arial\"/></a:majorFont>"
                      "<a:minorFont><a:latin typeface=\"")
        + minorLatin + "\"/></a:minorFont></a:fontScheme></a:themeElements></a:theme>";
}

TEST_F(DocxViewWordTest, ThemeFontsStandForTheFontsTheyName)
{
    // Word's default text: Calibri from the theme through the document defaults, drawn in its twin
    // as wide as a run that names Calibri itself.
    const QByteArray styles = "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\" w:hAnsiTheme=\"minorHAnsi\"/>"
                              "<w:sz w:val=\"24\"/></w:rPr></w:rPrDefault></w:docDefaults>";
    const QByteArray rel = "<Relationship Id=\"rIdT\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme\" "
                           "Target=\"theme/theme1.xml\"/>";
    const Pages themed = words(package(paragraph("Width of Calibri") + page, styles, rel,
                                       {{QStringLiteral("word/theme/theme1.xml"), themePart("Calibri")}}));
    const Pages named = words(package(paragraph("Width of Calibri", {}, "<w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\"/><w:sz w:val=\"24\"/>")
                                      + page));
    const Pages serif = words(package(paragraph("Width of Calibri", {}, "<w:sz w:val=\"24\"/>") + page));
    ASSERT_EQ(themed.size(), 1);
    ASSERT_EQ(named.size(), 1);
    ASSERT_EQ(themed[0].size(), 3);
    EXPECT_NEAR(themed[0][2].right, named[0][2].right, 0.1);
    EXPECT_GT(qAbs(themed[0][2].right - serif[0][2].right), 1.0) << "the theme font was not taken";

    // A font that is not installed is named once, with the one drawn instead.
    words(package(paragraph("Один", {}, "<w:rFonts w:ascii=\"Нет Такого Шрифта\"/>")
                  + paragraph("Два", {}, "<w:rFonts w:ascii=\"Нет Такого Шрифта\"/>") + page));
    ASSERT_EQ(m_warnings.size(), 1);
    EXPECT_TRUE(m_warnings[0].contains(QStringLiteral("«Нет Такого Шрифта»"))) << m_warnings[0].toStdString();
}

TEST_F(DocxViewWordTest, LengthsAreReadInTheirUnits)
{
    // The same 200 by 100 point page, however its writer measured it.
    const std::pair<const char *, const char *> sizes[] = {
        {"4000", "2000"}, {"200pt", "100pt"}, {"7.05556cm", "3.52778cm"}, {"70.5556mm", "35.2778mm"},
        {"2.77778in", "1.38889in"}, {"16.6667pc", "8.33333pc"},
    };
    for (const auto &[w, h] : sizes) {
        DocxView view;
        const QByteArray sect = QByteArray("<w:sectPr><w:pgSz w:w=\"") + w + "\" w:h=\"" + h + "\"/></w:sectPr>";
        ASSERT_TRUE(view.openData(package(paragraph("x") + sect), QStringLiteral("u.docx")));
        EXPECT_NEAR(view.pageSize(0).width(), 200, 0.05) << w;
        EXPECT_NEAR(view.pageSize(0).height(), 100, 0.05) << h;
    }
}

TEST_F(DocxViewWordTest, OtherPrefixesAndStrictNamespacesAreRead)
{
    const QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"rId1\" Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument\" "
                            "Target=\"word/document.xml\"/></Relationships>";
    const QByteArray strict = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns0:document xmlns:ns0=\"http://purl.oclc.org/ooxml/wordprocessingml/main\">"
                              "<ns0:body><ns0:p><ns0:r><ns0:t>Строгий документ</ns0:t></ns0:r></ns0:p>"
                              "<ns0:sectPr><ns0:pgSz ns0:w=\"300pt\" ns0:h=\"200pt\"/></ns0:sectPr></ns0:body></ns0:document>";
    DocxPackage p;
    p.write(QStringLiteral("[Content_Types].xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
    p.write(QStringLiteral("_rels/.rels"), rels);
    p.write(QStringLiteral("word/document.xml"), strict);
    const Pages pages = words(p.serialize().value_or(QByteArray()));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(text(pages[0]), QStringLiteral("Строгий документ"));
    DocxView view;
    ASSERT_TRUE(view.openData(p.serialize().value_or(QByteArray()), QStringLiteral("s.docx")));
    EXPECT_NEAR(view.pageSize(0).width(), 300, 0.05);
}

TEST_F(DocxViewWordTest, ListsShowTheirNumbersAndBullets)
{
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
    const auto item = [](const QByteArray &words, int numId, int level) {
        return paragraph(words, "<w:numPr><w:ilvl w:val=\"" + QByteArray::number(level) + "\"/><w:numId w:val=\""
                                    + QByteArray::number(numId) + "\"/></w:numPr>");
    };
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
    const qsizetype bullets = numbered.removeIf([](const Word &w) { return w.text == QStringLiteral("•"); });
    EXPECT_EQ(bullets, 1);
    EXPECT_EQ(text(numbered), QStringLiteral("1. Первый 1.a) Вложенный 1.b) Ещё III Глубже 2. Второй 2.a) Снова - Точка Символ 7. Заново"));
    // The tab after the number reaches the hanging indent: the text starts at the level's left.
    const QList<Word> w = inLines(pages[0]);
    EXPECT_NEAR(w[0].x, 36 + 18, 0.5); // the number at the margin plus the first line's indent
    EXPECT_NEAR(w[1].x, 36 + 36, 0.5); // the text at the margin plus the left indent
    EXPECT_NEAR(w[3].x, 36 + 72, 0.5);
    EXPECT_NEAR(w[6].right, 36 + 72, 0.5); // a number aligned right ends at the first line's indent
    EXPECT_NEAR(w[7].x, 36 + 108, 0.5);
}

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
    const QByteArray styles =
        "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Liberation Serif\" w:hAnsi=\"Liberation Serif\"/>"
        "<w:sz w:val=\"24\"/></w:rPr></w:rPrDefault></w:docDefaults>"
        "<w:style w:type=\"numbering\" w:styleId=\"Outline\"><w:pPr><w:numPr><w:numId w:val=\"4\"/></w:numPr></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Item\"><w:pPr><w:numPr><w:numId w:val=\"5\"/></w:numPr></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Sub\"><w:basedOn w:val=\"Item\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Deep\"><w:basedOn w:val=\"Item\"/>"
        "<w:pPr><w:numPr><w:ilvl w:val=\"2\"/></w:numPr></w:pPr></w:style>";
    const auto styled = [](const QByteArray &words, const QByteArray &style, const QByteArray &more = {}) {
        return paragraph(words, "<w:pStyle w:val=\"" + style + "\"/>" + more);
    };
    const QByteArray bullet = "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"6\"/></w:numPr>";
    const QByteArray body = styled("Один", "Item") + styled("Под", "Sub") + styled("Уровень", "Item", "<w:numPr><w:ilvl w:val=\"1\"/></w:numPr>")
        + styled("Глубоко", "Deep") + styled("Два", "Item") + styled("Без", "Item", "<w:numPr><w:numId w:val=\"0\"/></w:numPr>")
        + paragraph("Точка", bullet) + paragraph("Ещё", bullet) + paragraph("Текст") + paragraph("Конец")
        + "<w:sectPr><w:pgSz w:w=\"8000\" w:h=\"8000\"/><w:pgMar w:top=\"720\" w:left=\"720\" w:bottom=\"720\" w:right=\"720\"/></w:sectPr>";
    const QByteArray rel = "<Relationship Id=\"rIdN\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" "
                           "Target=\"numbering.xml\"/>";
    const Pages pages = words(package(body, styles, rel, {{QStringLiteral("word/numbering.xml"), numbering}}));
    ASSERT_EQ(pages.size(), 1);
    QList<Word> w = pages[0];
    const qsizetype bullets = w.removeIf([](const Word &word) { return word.text == QStringLiteral("•"); });
    EXPECT_EQ(bullets, 2);
    w = inLines(w);
    EXPECT_EQ(text(w), QStringLiteral("1. Один a) Под b) Уровень i. Глубоко 2. Два Без Точка Ещё Текст Конец"));
    ASSERT_EQ(w.size(), 15);
    // A tab after a number standing between two default stops goes to the next of them, counted
    // from the margin (36 pt apart), not a whole step from where the number starts.
    EXPECT_NEAR(w[6].x, 36 + 18, 0.5);
    EXPECT_NEAR(w[7].x, 36 + 36, 0.5);
    // A bullet of a symbol font leaves its line as high as a line of text.
    EXPECT_NEAR(w[11].y - w[10].y, w[13].y - w[12].y, 0.2);
}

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
    const QByteArray autoSpacing = "<w:spacing w:before=\"100\" w:beforeAutospacing=\"1\" w:after=\"100\" w:afterAutospacing=\"1\" "
                                   "w:line=\"240\" w:lineRule=\"auto\"/>";
    const QByteArray item = "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>" + autoSpacing;
    const QByteArray body = paragraph("Начало", autoSpacing) + paragraph("Один", item) + paragraph("Два", item)
        + paragraph("После", autoSpacing) + "<w:sectPr><w:pgSz w:w=\"8000\" w:h=\"8000\"/>"
          "<w:pgMar w:top=\"720\" w:left=\"720\" w:bottom=\"720\" w:right=\"720\"/></w:sectPr>";
    const Pages pages = words(package(body, {}, rel, {{QStringLiteral("word/numbering.xml"), numbering}}));
    const Pages plain = words(package(paragraph("Начало", "<w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>")
                                      + paragraph("Строка") + page));
    ASSERT_EQ(pages.size(), 1);
    ASSERT_EQ(plain.size(), 1);
    const QList<Word> w = inLines(pages[0]);
    ASSERT_EQ(w.size(), 6);
    EXPECT_NEAR(w[0].y, plain[0][0].y, 0.1);
    const double line = plain[0][1].y - plain[0][0].y;
    EXPECT_NEAR(w[1].y - w[0].y, line + 14, 0.2); // 14 pt after the first, not 5
    EXPECT_NEAR(w[3].y - w[1].y, line, 0.2);      // none between the items
    EXPECT_NEAR(w[5].y - w[3].y, line + 14, 0.2);
}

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
    const Pages larger = words(package(body));
    const Pages added = words(package(body, {}, rel, {{QStringLiteral("word/settings.xml"), settings}}));
    ASSERT_EQ(larger.size(), 1);
    ASSERT_EQ(added.size(), 1);
    ASSERT_EQ(larger[0].size(), 2);
    ASSERT_EQ(added[0].size(), 2);
    EXPECT_NEAR((added[0][1].y - added[0][0].y) - (larger[0][1].y - larger[0][0].y), 6, 0.1);
}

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

TEST_F(DocxViewWordTest, PageNumberFieldsShowEachPage)
{
    // A footer with "PAGE of NUMPAGES" as complex and simple fields, saved showing "7".
    const QByteArray ns = " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    const QByteArray footer = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:ftr" + ns + "><w:p>"
        "<w:r><w:t xml:space=\"preserve\">Стр. </w:t></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE \\* MERGEFORMAT </w:instrText></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
        "<w:r><w:t xml:space=\"preserve\"> из </w:t></w:r>"
        "<w:fldSimple w:instr=\" NUMPAGES \"><w:r><w:t>7</w:t></w:r></w:fldSimple>"
        "<w:r><w:t xml:space=\"preserve\"> дата </w:t></w:r>"
        "<w:fldSimple w:instr=\" DATE \"><w:r><w:t>01.02.2024</w:t></w:r></w:fldSimple></w:p></w:ftr>";
    const QByteArray rel = "<Relationship Id=\"rIdF\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" "
                           "Target=\"footer1.xml\"/>";
    const QByteArray sect = "<w:sectPr><w:footerReference w:type=\"default\" r:id=\"rIdF\"/><w:pgSz w:w=\"6000\" w:h=\"4000\"/>"
                            "<w:pgMar w:top=\"720\" w:left=\"720\" w:bottom=\"720\" w:right=\"720\" w:footer=\"200\"/></w:sectPr>";
    const QByteArray newPage = "<w:r><w:br w:type=\"page\"/></w:r>";
    const QByteArray body = "<w:p><w:r><w:t>Один</w:t></w:r>" + newPage + "</w:p><w:p><w:r><w:t>Два</w:t></w:r>" + newPage
        + "</w:p><w:p><w:r><w:t>Три</w:t></w:r></w:p>" + sect;
    const Pages pages = words(package(body, {}, rel, {{QStringLiteral("word/footer1.xml"), footer}}));
    ASSERT_EQ(pages.size(), 3);
    for (int p = 0; p < 3; ++p)
        EXPECT_TRUE(text(pages[p]).contains(QStringLiteral("Стр. %1 из 3 дата 01.02.2024").arg(p + 1))) << text(pages[p]).toStdString();
}

TEST_F(DocxViewWordTest, FootnotesStandAtTheFootAndEndnotesAtTheEnd)
{
    const QByteArray ns = " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    const auto note = [](const char *kind, const char *words) {
        return QByteArray("<w:") + kind + " w:id=\"1\"><w:p><w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:" + kind
            + "Ref/></w:r><w:r><w:t xml:space=\"preserve\"> " + words + "</w:t></w:r></w:p></w:" + kind + ">";
    };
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
    EXPECT_EQ(text(pages[0]), QStringLiteral("Текст 1 и конец i 1 Сноска внизу"));
    const QList<Word> first = inLines(pages[0]);
    EXPECT_GT(first.last().y, 200 - 36 - 20);
    EXPECT_LT(first.last().y, 200 - 36);
    EXPECT_EQ(text(pages[1]), QStringLiteral("i Концевая сноска"));
}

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
    EXPECT_NEAR(w[2].right - w[2].x, 2 * (w[0].right - w[0].x), 0.5);
    EXPECT_NEAR(w[3].right - w[3].x, w[1].right - w[1].x, 0.1);

    // The borders of the style chain stand where the table names none; its own win.
    const QByteArray grid = "<w:style w:type=\"table\" w:styleId=\"Lines\"><w:tblPr><w:tblBorders>"
                            "<w:top w:val=\"single\" w:sz=\"32\"/><w:insideH w:val=\"single\" w:sz=\"32\"/>"
                            "</w:tblBorders></w:tblPr></w:style>"
                            "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:basedOn w:val=\"Lines\"/></w:style>";
    const auto rows = [](const QByteArray &tblPr) {
        return "<w:tbl><w:tblPr><w:tblStyle w:val=\"Grid\"/>" + tblPr + "</w:tblPr><w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid>"
            + "<w:tr><w:tc>" + paragraph("Верх") + "</w:tc></w:tr><w:tr><w:tc>" + paragraph("Низ") + "</w:tc></w:tr></w:tbl>";
    };
    const Pages lined = words(package(rows({}) + page, grid));
    const Pages plain = words(package(rows("<w:tblBorders><w:top w:val=\"nil\"/><w:insideH w:val=\"nil\"/></w:tblBorders>") + page, grid));
    ASSERT_EQ(lined.size(), 1);
    ASSERT_EQ(plain.size(), 1);
    ASSERT_EQ(lined[0].size(), 2);
    ASSERT_EQ(plain[0].size(), 2);
    EXPECT_NEAR(lined[0][0].y - plain[0][0].y, 4, 0.2); // below the table's top line
    EXPECT_NEAR((lined[0][1].y - lined[0][0].y) - (plain[0][1].y - plain[0][0].y), 4, 0.2); // and the line between
}

TEST_F(DocxViewWordTest, ParagraphAfterABreakStartsAtTheTop)
{
    // A paragraph that holds only a page break leaves no empty line at the top of the next page,
    // nor its space after.
    for (const QByteArray &pPr : {QByteArray(), QByteArray("<w:spacing w:after=\"200\"/>")}) {
        const QByteArray body = paragraph("Первая") + "<w:p><w:pPr>" + pPr + "</w:pPr><w:r><w:br w:type=\"page\"/></w:r></w:p>"
            + paragraph("Вторая") + page;
        const Pages pages = words(package(body));
        ASSERT_EQ(pages.size(), 2);
        ASSERT_EQ(pages[1].size(), 1);
        EXPECT_NEAR(pages[1][0].y, pages[0][0].y, 0.1) << pPr.constData();
    }
    // A section that starts a new page starts it with its first line, not its space before.
    const QByteArray sections = paragraph("Первая") + "<w:p><w:pPr>" + page + "</w:pPr></w:p>"
        + paragraph("Вторая", "<w:spacing w:before=\"240\"/>") + page;
    const Pages pages = words(package(sections));
    ASSERT_EQ(pages.size(), 2);
    ASSERT_EQ(pages[1].size(), 1);
    EXPECT_NEAR(pages[1][0].y, pages[0][0].y, 0.1);
}

} // namespace
