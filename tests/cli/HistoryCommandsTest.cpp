/*
 * Runs the built pricella-cli against a temporary program folder to check the print history and
 * the placing of tags on label sheets. A test builds a goods table, loads it with the tool,
 * prints, and then reads back the marks, the saved .doc of tags or a PDF. Each call is a new
 * process, so one step reaches the next through files in that folder, above all printed.sqlite,
 * and the order of calls matters: mark-changed compares the table with what earlier prints
 * recorded. The sheet tests also need pdftotext and pdfinfo on the path.
 */
#include "platform/docx/DocxDocument.h"
#include "support/qtprinters.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct CliRun
{
    int code = -1;
    QString out;
    QString err;
};

// The built tool as a shop's script runs it, in a program directory of its own.
class CliHistoryTest : public testing::Test
{
protected:
    // Templates live in CNN. QFile::copy() in addSample() doesn't create folders, and the last
    // test checks that a refused template leaves this one empty.
    void SetUp() override { ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("CNN"))); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL overrides the other locale variables, so the tool sees UTF-8 and plain C formats
        // whatever the machine is set to; arguments and file names here are Cyrillic.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
    CliRun cli(QStringList args, const QString &program = QStringLiteral(DIST_DIR "/pricella-cli"))
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(program, args);
        EXPECT_TRUE(process.waitForFinished(120000));
        CliRun r;
        r.out = QString::fromUtf8(process.readAllStandardOutput());
        r.err = QString::fromUtf8(process.readAllStandardError());
        r.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return r;
    }
    QString dir() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

    /// Rows of "mark|name|price|code"; the table has the sample table's columns.
    void loadTable(const QStringList &rows)
    {
        QString text = QStringLiteral("\tНаименование\tЦена\tЕд. изм.\tКод\n");
        for (const QString &row : rows) {
            // Empty parts are kept, so "+||1,00|" still gives four fields; a row needs its three
            // bars, as f[0] to f[3] are read. The unit goes in between price and code:
            // "|Соль|20,00|3003" is written as an empty mark, Соль, 20,00, шт. and 3003.
            const QStringList f = row.split(QLatin1Char('|'));
            text += QStringList{f[0], f[1], f[2], QStringLiteral("шт."), f[3]}.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
        QFile tsv(file(QStringLiteral("table.tsv")));
        ASSERT_TRUE(tsv.open(QIODevice::WriteOnly | QIODevice::Truncate));
        tsv.write(text.toUtf8());
        tsv.close();
        const CliRun r = cli({QStringLiteral("table"), QStringLiteral("load"), QStringLiteral("--dir"), dir(), tsv.fileName()});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }
    QStringList marks()
    {
        const CliRun r = cli({QStringLiteral("table"), QStringLiteral("dump"), QStringLiteral("--dir"), dir()});
        QStringList result;
        // mid(1) drops the heading line. A row with empty cells still has its tabs, so
        // SkipEmptyParts doesn't lose it and the list matches the table row by row.
        for (const QString &line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1))
            result << line.section(QLatin1Char('\t'), 0, 0);
        return result;
    }
    CliRun markChanged() { return cli({QStringLiteral("mark-changed"), QStringLiteral("--dir"), dir()}); }
    CliRun print(const QString &templateName, const QStringList &more = {})
    {
        return cli(QStringList{QStringLiteral("print"), QStringLiteral("--dir"), dir(), QStringLiteral("--template"),
                               templateName, QStringLiteral("--yes")}
                   + more);
    }
    void addSample(const QString &name)
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(DIST_DIR "/CNN/") + name, file(QStringLiteral("CNN/") + name)));
    }
    // Reads the document the last print saved in the program folder, one text per shape.
    // simplified() turns line breaks and runs of spaces into single spaces, so that a price can be
    // searched as one phrase.
    QStringList tagTexts()
    {
        DocxDocument doc;
        EXPECT_TRUE(doc.open(file(QStringLiteral("Ценники на товар Pricella.doc")))) << doc.errorString().toStdString();
        QStringList texts;
        for (int i = 0; i < doc.shapeCount(); ++i)
            texts << doc.shapeText(i).simplified();
        return texts;
    }

    QTemporaryDir m_dir;
};

QStringList list(std::initializer_list<const char *> texts)
{
    QStringList result;
    for (const char *text : texts)
        result << QString::fromUtf8(text);
    return result;
}

} // namespace

TEST_F(CliHistoryTest, MarkChangedFindsPriceChangesAndNewRowsUntilTheyArePrinted)
{
    addSample(QStringLiteral("Ценник малый.doc"));
    // The last row has neither name nor code, so it can't be followed in the history: three rows
    // count as changed and stderr reports one without a key. Соль has no mark at first, and
    // mark-changed has to add it.
    loadTable(list({"+|Хлеб|45,50|125", "+|Сахар|80,00|2002", "|Соль|20,00|3003", "+||1,00|"}));
    // Never printed: every row with a key.
    CliRun r = markChanged();
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("Изменились: 3"));
    EXPECT_TRUE(r.err.contains(QStringLiteral("\"Код\": 1"))) << r.err.toStdString();
    // Looking for changes must not create a history; printing does.
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("printed.sqlite"))));

    r = print(QStringLiteral("Ценник малый.doc"));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("История печати записана в printed.sqlite."))) << r.err.toStdString();
    r = markChanged();
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("Изменились: 0"));
    EXPECT_EQ(marks(), list({"", "", "", ""}));

    // Against the recorded print, Сахар went from 80,00 to 85,00 and 4004 is new, which makes two.
    // Хлеб and Соль have their old prices, and the row without a key stays unmarked.
    loadTable(list({"|Хлеб|45,50|125", "|Сахар|85,00|2002", "|Соль|20,00|3003", "||1,00|", "|Мука|60,00|4004"}));
    r = markChanged();
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("Изменились: 2"));
    EXPECT_EQ(marks(), list({"", "+", "", "", "+"}));

    ASSERT_EQ(print(QStringLiteral("Ценник малый.doc")).code, 0);
    r = markChanged();
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("Изменились: 0"));
    EXPECT_EQ(marks(), list({"", "", "", "", ""}));
}

TEST_F(CliHistoryTest, OldPriceShowsOnChangedTagsOnly)
{
    const QString name = QStringLiteral("Ценник со старой ценой.doc");
    addSample(name);
    QFile formats(file(QStringLiteral("formati.rtf")));
    ASSERT_TRUE(formats.open(QIODevice::WriteOnly));
    // With this format each price on a tag carries one "руб.", so counting that word tells how
    // many prices the tag shows: 80,00 is printed as "80 руб. 00 коп.".
    formats.write(QStringLiteral("<Цена> := [### ### ### ### руб.][ ][00 коп.];").toUtf8());
    formats.close();
    loadTable(list({"+|Хлеб|45,50|125", "+|Сахар|80,00|2002", "+|Соль|20,00|3003"}));
    // The first print has nothing before it.
    ASSERT_EQ(print(name).code, 0);
    for (const QString &text : tagTexts())
        EXPECT_EQ(text.count(QStringLiteral("руб.")), 1) << text.toStdString();

    loadTable(list({"+|Хлеб|45,50|125", "+|Сахар|85,00|2002", "+|Соль|20,00|3003"}));
    const CliRun r = print(name);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList texts = tagTexts();
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0].count(QStringLiteral("руб.")), 1) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].contains(QStringLiteral("80 руб. 00 коп."))) << texts[1].toStdString();
    EXPECT_TRUE(texts[1].contains(QStringLiteral("85 руб. 00 коп."))) << texts[1].toStdString();
    EXPECT_LT(texts[1].indexOf(QStringLiteral("80 руб.")), texts[1].indexOf(QStringLiteral("85 руб.")));
    EXPECT_EQ(texts[2].count(QStringLiteral("руб.")), 1) << texts[2].toStdString();
    EXPECT_FALSE(texts.join(QString()).contains(QStringLiteral(":прежнее")));

    // Printed again unchanged: the old price is gone from every tag.
    ASSERT_EQ(print(name).code, 0);
    for (const QString &text : tagTexts())
        EXPECT_EQ(text.count(QStringLiteral("руб.")), 1) << text.toStdString();
}

TEST_F(CliHistoryTest, KilledPrintsAndADamagedFileLeaveAUsableHistory)
{
    addSample(QStringLiteral("Ценник малый.doc"));
    QStringList rows;
    for (int i = 0; i < 20000; ++i)
        rows << QStringLiteral("+|Товар %1|%2,00|K%1").arg(i).arg(100 + i);
    loadTable(rows);
    // Recording ten rows first gives the history something to lose and fixes the count for an
    // unrecorded run at 20000 - 10 = 19990.
    ASSERT_EQ(print(QStringLiteral("Ценник малый.doc"), {QStringLiteral("--rows"), QStringLiteral("1-10")}).code, 0);

    // A run of this size takes about two seconds: the kills land while tags are placed, filled,
    // saved or recorded.
    for (int delay : {50, 400, 1200}) {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(DIST_DIR "/pricella-cli"),
                      {QStringLiteral("print"), QStringLiteral("--dir"), dir(), QStringLiteral("--yes")});
        ASSERT_TRUE(process.waitForStarted());
        QThread::msleep(delay);
        process.kill();
        process.waitForFinished();
        // Any count other than 19990 or 0 would mean that part of a print was recorded. Once one
        // killed run has recorded its rows, later rounds give 0 too.
        const CliRun r = markChanged();
        ASSERT_EQ(r.code, 0) << delay << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("повреждён"))) << r.err.toStdString();
        // Either the killed run recorded nothing, or all it printed.
        EXPECT_TRUE(r.out.trimmed() == QStringLiteral("Изменились: 19990") || r.out.trimmed() == QStringLiteral("Изменились: 0"))
            << r.out.toStdString();
        // mark-changed emptied the marks of what was recorded; every row is asked for again.
        loadTable(rows);
    }

    QFile damaged(file(QStringLiteral("printed.sqlite")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Overwrites the history with bytes that aren't a SQLite database. The tool has to set the
    // file aside, start a new one and still finish the print.
    damaged.write(QByteArray(2048, 'x'));
    damaged.close();
    const CliRun r = print(QStringLiteral("Ценник малый.doc"), {QStringLiteral("--rows"), QStringLiteral("1-10")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("сохранён как printed.sqlite.bad"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("История печати записана"))) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("printed.sqlite.bad"))));
    // The new history knows just the ten rows printed after the damage, so 20000 - 10 rows count
    // as changed whatever the loop above recorded.
    EXPECT_EQ(markChanged().out.trimmed(), QStringLiteral("Изменились: 19990"));
}

namespace {

struct Word
{
    int page;
    double x;
    double y;
};

// Words of a PDF with their page and top left corner, as pdftotext places them.
std::map<QString, Word> wordPositions(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(60000));
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    std::map<QString, Word> words;
    // Matches either the start of a page or a word, in document order, so the running page number
    // belongs to the words after it. For a page the captured groups are empty.
    static const QRegularExpression pattern(QStringLiteral(
        "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    int page = 0;
    for (auto it = pattern.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        // A word found twice keeps its last place, so the words looked up have to be unique in the
        // PDF.
        words[m.captured(3)] = Word{page, m.captured(1).toDouble(), m.captured(2).toDouble()};
    }
    return words;
}

// left and top lead from the page edge to the first label; the pitches go from the start of one
// label to the start of the next, gap included.
struct SheetCase
{
    const char *name;
    int across;
    double left, top, horizontalPitch, verticalPitch; // mm
};

void PrintTo(const SheetCase &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface rather than TestWithParam, because CliHistoryTest already brings
// testing::Test as a base.
class SheetPrintTest : public CliHistoryTest, public testing::WithParamInterface<SheetCase>
{
};

} // namespace

TEST_P(SheetPrintTest, TwentyFiveTagsFillOneSheetAndStartTheNext)
{
    const SheetCase &sheet = GetParam();
    // PDF positions are in points, 72 to an inch of 25.4 mm. Half a millimetre of tolerance is
    // about 1.4 points.
    constexpr double PointsPerMm = 72.0 / 25.4;
    constexpr double Tolerance = 0.5 * PointsPerMm;
    CliRun r = cli({QStringLiteral("template"), QStringLiteral("new"), QStringLiteral("--dir"), dir(), QStringLiteral("--sheet"),
                 QString::fromUtf8(sheet.name), QStringLiteral("--name"), QStringLiteral("Лист")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = cli({QStringLiteral("template"), QStringLiteral("field"), QStringLiteral("--dir"), dir(), QStringLiteral("Лист.doc"),
             QStringLiteral("--cell"), QStringLiteral("1,1"), QStringLiteral("Код")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QStringList rows;
    for (int i = 1; i <= 25; ++i)
        rows << QStringLiteral("+|Товар|1,00|T%1").arg(i, 2, 10, QLatin1Char('0'));
    loadTable(rows);
    const QString pdf = file(QStringLiteral("tags.pdf"));
    r = print(QStringLiteral("Лист.doc"), {QStringLiteral("--firm"), QString(), QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    const std::map<QString, Word> words = wordPositions(pdf);
    ASSERT_TRUE(words.count(QStringLiteral("T01")) && words.count(QStringLiteral("T25")));
    // The first tag is checked against the sheet's margins, within 20 points or about 7 mm; the
    // others are measured from it, so the inner margins drop out.
    const Word first = words.at(QStringLiteral("T01"));
    // The word sits inside the label by the frame's and the cell's inner margins.
    const double insetX = first.x - sheet.left * PointsPerMm;
    const double insetY = first.y - sheet.top * PointsPerMm;
    EXPECT_GT(insetX, 0);
    EXPECT_LT(insetX, 20);
    EXPECT_GT(insetY, 0);
    EXPECT_LT(insetY, 20);
    for (int i = 0; i < 25; ++i) {
        const QString key = QStringLiteral("T%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(words.count(key)) << key.toStdString();
        const Word w = words.at(key);
        // The three sheets hold 24 labels each. On Avery L7159, i = 4 is column 1, row 1: 66.04 mm
        // or 187.2 points right of T01 and 33.9 mm or 96.1 points below. i = 24 comes back to
        // place 0, on page 2.
        const int place = i % 24;
        EXPECT_EQ(w.page, 1 + i / 24) << key.toStdString();
        EXPECT_NEAR(w.x, first.x + (place % sheet.across) * sheet.horizontalPitch * PointsPerMm, Tolerance) << key.toStdString();
        EXPECT_NEAR(w.y, first.y + (place / sheet.across) * sheet.verticalPitch * PointsPerMm, Tolerance) << key.toStdString();
    }
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
}

INSTANTIATE_TEST_SUITE_P(Sheets, SheetPrintTest,
                         testing::Values(SheetCase{"Avery L7159", 3, 7.25, 12.9, 66.04, 33.9},
                                         SheetCase{"Avery Zweckform 3475", 3, 0, 4.5, 70, 36},
                                         SheetCase{"Avery L7170", 1, 38, 16.5, 134, 11}),
                         [](const testing::TestParamInfo<SheetCase> &info) {
                             return QString::fromUtf8(info.param.name).remove(QLatin1Char(' ')).toStdString();
                         });

TEST_F(CliHistoryTest, SheetsListsTheCatalogueAndUnknownSheetsAreRefused)
{
    CliRun r = cli({QStringLiteral("sheets")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_GE(lines.size(), 40);
    EXPECT_TRUE(lines.contains(QStringLiteral("Avery Zweckform 3652\tA4\t70\t42.3\t3\t7\t0\t0.45\t70\t42.3")));
    for (const QString &line : lines)
        EXPECT_EQ(line.split(QLatin1Char('\t')).size(), 10) << line.toStdString();

    r = cli({QStringLiteral("template"), QStringLiteral("new"), QStringLiteral("--dir"), dir(), QStringLiteral("--sheet"),
             QStringLiteral("Нет такого")});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Нет такого"))) << r.err.toStdString();
    // A refused sheet must not leave a half-made template behind.
    EXPECT_TRUE(QDir(file(QStringLiteral("CNN"))).isEmpty());
}
