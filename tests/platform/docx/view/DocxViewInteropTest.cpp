#include "platform/docx/view/DocxView.h"
#include "tests/platform/docx/view/ViewTestFiles.h"
#include "tests/support/qtprinters.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

// Our pages against LibreOffice's: the same words in the same order on the same pages, each
// word's box within two points of where LibreOffice puts it.
namespace {

struct Word
{
    QString text;
    double xMin = 0, yMin = 0, xMax = 0;
};
using Pages = QList<QList<Word>>;

QString run(const QString &program, const QStringList &arguments, int timeoutMs = 240000)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

Pages wordBoxes(const QString &pdf)
{
    const QString xml = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                                          pdf, QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">([^<]*)</word>"));
    Pages pages;
    for (const QString &line : xml.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("<page ")))
            pages.append(QList<Word>());
        const QRegularExpressionMatch m = word.match(line);
        if (m.hasMatch() && !pages.isEmpty())
            pages.last().append(Word{m.captured(4), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble()});
    }
    return pages;
}

class DocxViewInteropTest : public testing::TestWithParam<QString>
{
protected:
    void SetUp() override
    {
        m_soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (m_soffice.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "LibreOffice or poppler-utils is not installed";
    }

    QString libreOfficePdf(const QString &document)
    {
        const QString input = m_dir.filePath(QStringLiteral("input.docx"));
        QFile::remove(input);
        if (!QFile::copy(document, input))
            return {};
        run(m_soffice, {QStringLiteral("--headless"),
                        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("profile"))).toString(),
                        QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), m_dir.path(), input});
        const QString pdf = m_dir.filePath(QStringLiteral("input.pdf"));
        return QFile::exists(pdf) ? pdf : QString();
    }

    void compare(const QString &document)
    {
        DocxView view;
        ASSERT_TRUE(view.open(document)) << view.errorString().toStdString();
        const QString ours = m_dir.filePath(QStringLiteral("ours.pdf"));
        ASSERT_TRUE(view.writePdf(ours)) << view.errorString().toStdString();
        const QString theirs = libreOfficePdf(document);
        ASSERT_FALSE(theirs.isEmpty()) << "LibreOffice did not convert " << document.toStdString();
        const Pages a = wordBoxes(ours);
        const Pages b = wordBoxes(theirs);
        ASSERT_EQ(a.size(), b.size()) << "pages of " << document.toStdString();
        for (int page = 0; page < a.size(); ++page) {
            QStringList wordsA, wordsB;
            for (const Word &w : a[page])
                wordsA << w.text;
            for (const Word &w : b[page])
                wordsB << w.text;
            ASSERT_EQ(wordsA, wordsB) << "page " << page + 1 << " of " << document.toStdString();
            for (int i = 0; i < a[page].size(); ++i) {
                const Word &x = a[page][i];
                const Word &y = b[page][i];
                EXPECT_NEAR(x.xMin, y.xMin, 2.0) << x.text.toStdString() << " on page " << page + 1;
                EXPECT_NEAR(x.xMax, y.xMax, 2.0) << x.text.toStdString() << " on page " << page + 1;
                EXPECT_NEAR(x.yMin, y.yMin, 2.0) << x.text.toStdString() << " on page " << page + 1;
            }
        }
    }

    QString m_soffice;
    QTemporaryDir m_dir;
};

TEST_P(DocxViewInteropTest, WordsStandWhereLibreOfficePutsThem)
{
    compare(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Documents, DocxViewInteropTest,
                         testing::Values(QStringLiteral(FIXTURES_DIR "/tag_basic.docx"), QStringLiteral(FIXTURES_DIR "/tag_merged.docx"),
                                         QStringLiteral(FIXTURES_DIR "/tag_designer_layout.docx"),
                                         QStringLiteral(FIXTURES_DIR "/pricelist_template.docx"),
                                         QStringLiteral(FIXTURES_DIR "/pricelist_template_default.docx"),
                                         QStringLiteral(DIST_DIR "/CNN/Ценник малый.doc"),
                                         QStringLiteral(DIST_DIR "/CNN/Ценник средний.doc"),
                                         QStringLiteral(DIST_DIR "/CNN/Ценник полочный.doc"),
                                         QStringLiteral(DIST_DIR "/CNN/Ценник со старой ценой.doc")),
                         [](const testing::TestParamInfo<QString> &info) { return "Document" + std::to_string(info.index); });

// Headers and footers of the section: the first page's own, the even pages' own and the default
// ones, each at its distance from the page's edge.
TEST_F(DocxViewInteropTest, HeadersAndFootersStandWhereLibreOfficePutsThem)
{
    const auto text = [](const QByteArray &words, const QByteArray &pPr = {}) {
        return viewtest::paragraph(words, pPr + "<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>",
                                   "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/><w:sz w:val=\"24\"/>");
    };
    const QByteArray ns = " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
                          " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    QList<QPair<QString, QByteArray>> parts;
    QByteArray rels;
    QByteArray references;
    const char *kinds[] = {"default", "first", "even"};
    const char *headerWords[] = {"Обычная шапка", "Шапка первой", "Чётная шапка"};
    const char *footerWords[] = {"Обычный подвал", "Подвал первой", "Чётный подвал"};
    for (int k = 0; k < 3; ++k) {
        for (const bool header : {true, false}) {
            const QByteArray id = (header ? "rIdH" : "rIdF") + QByteArray::number(k);
            const QByteArray file = (header ? "header" : "footer") + QByteArray::number(k + 1) + ".xml";
            const QByteArray root = header ? "w:hdr" : "w:ftr";
            parts.append({QStringLiteral("word/") + QString::fromLatin1(file),
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + root + ns + ">"
                              + text(header ? headerWords[k] : footerWords[k]) + "</" + root + ">"});
            rels += "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                + (header ? "header" : "footer") + "\" Target=\"" + file + "\"/>";
            references += "<w:" + QByteArray(header ? "headerReference" : "footerReference") + " w:type=\"" + kinds[k]
                + "\" r:id=\"" + id + "\"/>";
        }
    }
    parts.append({QStringLiteral("word/settings.xml"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:settings" + ns + "><w:evenAndOddHeaders/></w:settings>"});
    rels += "<Relationship Id=\"rIdSet\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" Target=\"settings.xml\"/>";
    const QByteArray newPage = "<w:pageBreakBefore/>";
    const QByteArray body = text("Первая страница") + text("Вторая страница", newPage) + text("Третья страница", newPage)
        + "<w:sectPr>" + references + "<w:pgSz w:w=\"8000\" w:h=\"6000\"/>"
          "<w:pgMar w:top=\"1440\" w:right=\"1134\" w:bottom=\"1440\" w:left=\"1134\" w:header=\"567\" w:footer=\"567\" w:gutter=\"0\"/>"
          "<w:titlePg/></w:sectPr>";
    const QString path = m_dir.filePath(QStringLiteral("headers.docx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(viewtest::package(body, {}, rels, parts));
    file.close();
    compare(path);

    // And the pages hold the headers meant for them.
    DocxView view;
    ASSERT_TRUE(view.open(path));
    const QString ours = m_dir.filePath(QStringLiteral("ours.pdf"));
    ASSERT_TRUE(view.writePdf(ours));
    const Pages pages = wordBoxes(ours);
    ASSERT_EQ(pages.size(), 3);
    const auto wordsOf = [&](int page) {
        QStringList words;
        for (const Word &w : pages[page])
            words << w.text;
        return words.join(QLatin1Char(' '));
    };
    EXPECT_TRUE(wordsOf(0).contains(QStringLiteral("Шапка первой")) && wordsOf(0).contains(QStringLiteral("Подвал первой")))
        << wordsOf(0).toStdString();
    EXPECT_TRUE(wordsOf(1).contains(QStringLiteral("Чётная шапка")) && wordsOf(1).contains(QStringLiteral("Чётный подвал")))
        << wordsOf(1).toStdString();
    EXPECT_TRUE(wordsOf(2).contains(QStringLiteral("Обычная шапка")) && wordsOf(2).contains(QStringLiteral("Обычный подвал")))
        << wordsOf(2).toStdString();
}

// Frames written only as VML: a text box with a table, filled and stroked frames against the page
// and the margin, a frame centred on the page, pictures floating and in the text.
TEST_F(DocxViewInteropTest, VmlFramesStandWhereLibreOfficePutsThem)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The table twice: as an older word processor writes it (no compatibility mode, the cell
    // margin hangs out to the left) and as a current one does. Inside a frame LibreOffice moves
    // only the text and leaves the left border at the frame's edge, touching the text; the view
    // moves the whole table, border and all.
    const QByteArray settings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:settings "
                                "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:compat>"
                                "<w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" "
                                "w:val=\"15\"/></w:compat></w:settings>";
    const QByteArray settingsRel = "<Relationship Id=\"rIdSet\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                   "relationships/settings\" Target=\"settings.xml\"/>";
    const QPair<QString, QByteArray> settingsPart{QStringLiteral("word/settings.xml"), settings};
    // LibreOffice draws a text box's line inside its edge and moves the text in by the line's
    // width; the file centres the line on the edge and counts the inset from it. A thin line keeps
    // that within the tolerance.
    // The insets are in points: an inset in inches on the rounded frame LibreOffice reads as
    // about 3.9 points, whatever it says.
    // A picture in the text leaves a mark in our PDF's text layer, so it is compared by eye.
    const QList<QPair<QString, QByteArray>> documents = {
        {QStringLiteral("table.docx"), viewtest::package(viewtest::vml::tableBox())},
        {QStringLiteral("table15.docx"), viewtest::package(viewtest::vml::tableBox(), {}, settingsRel, {settingsPart})},
        {QStringLiteral("frames.docx"), viewtest::package(viewtest::vml::framedBoxes("1pt"), {}, settingsRel, {settingsPart})},
        {QStringLiteral("pictures.docx"),
         viewtest::package(viewtest::vml::pictures(false), {}, viewtest::vml::pictureRelationship + settingsRel,
                           {settingsPart, {QStringLiteral("word/media/image1.png"), png}})}};
    for (const auto &[name, bytes] : documents) {
        SCOPED_TRACE(name.toStdString());
        const QString path = m_dir.filePath(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        compare(path);
    }
}

// A print run of the sample table on each sample template, pages and all.
TEST_F(DocxViewInteropTest, PrintedTagsStandWhereLibreOfficePutsThem)
{
    const QString cli = QStringLiteral(DIST_DIR "/pricella-cli");
    for (const QString &name : {QStringLiteral("Ценник малый.doc"), QStringLiteral("Ценник полочный.doc")}) {
        QTemporaryDir program;
        ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), QStringLiteral(DIST_DIR "/."), program.path()}), 0);
        QProcess print;
        print.start(cli, {QStringLiteral("print"), QStringLiteral("--dir"), program.path(), QStringLiteral("--template"), name});
        ASSERT_TRUE(print.waitForFinished(120000));
        ASSERT_EQ(print.exitCode(), 0) << print.readAllStandardError().toStdString();
        compare(program.filePath(QStringLiteral("Ценники на товар Pricella.doc")));
    }
}

// Tags of a template made for a label sheet: frames placed from the page margins.
TEST_F(DocxViewInteropTest, SheetTemplateTagsStandWhereLibreOfficePutsThem)
{
    const QString cli = QStringLiteral(DIST_DIR "/pricella-cli");
    QTemporaryDir program;
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), QStringLiteral(DIST_DIR "/."), program.path()}), 0);
    const QList<QStringList> steps = {
        {QStringLiteral("template"), QStringLiteral("new"), QStringLiteral("--dir"), program.path(), QStringLiteral("--sheet"),
         QStringLiteral("Avery L7160"), QStringLiteral("--name"), QStringLiteral("Лист")},
        {QStringLiteral("template"), QStringLiteral("field"), QStringLiteral("--dir"), program.path(), QStringLiteral("Лист.doc"),
         QStringLiteral("--cell"), QStringLiteral("1,1"), QStringLiteral("Код")},
        {QStringLiteral("print"), QStringLiteral("--dir"), program.path(), QStringLiteral("--template"), QStringLiteral("Лист.doc"),
         QStringLiteral("--firm"), QString()}};
    for (const QStringList &step : steps) {
        QProcess run;
        run.start(cli, step);
        ASSERT_TRUE(run.waitForFinished(120000));
        ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    }
    compare(program.filePath(QStringLiteral("Ценники на товар Pricella.doc")));
}

} // namespace
