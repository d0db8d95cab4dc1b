/*
 * Runs complete price-tag jobs against a test program folder and checks what they leave behind:
 * the saved document, the messages, the progress calls and the shell actions. A typical test fills
 * the goods table, puts a template into the CNN folder, calls the fixture's print helper and then
 * reopens the saved file to compare the text and place of its shapes. The helper builds a new
 * PrintRun for each call, but the table, prompts, progress, destination and shell belong to the
 * fixture and keep their contents between calls. A test that prints more than once therefore sees
 * accumulated counts unless it resets the recorders itself.
 */
#include "PrintTestSupport.h"
#include "app/printing/PrintHistory.h"
#include "app/printing/TagLayout.h"
#include "platform/docx/DocxDocument.h"
#include "platform/docx/DocxPackage.h"
#include "platform/docx/DocxTestFiles.h"
#include "shared/word/WordLayer.h"
#include "support/qtprinters.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Passed as the firm name by the print helper. Tests that build their own PrintJob have to set a
// name themselves, and some leave it out on purpose.
const QString Firm = QStringLiteral("ООО \"Ромашка\"");

// What a saved document holds, shape by shape: texts[i] and geometry[i] describe the same shape,
// and both lists have count entries after a successful read.
struct Output
{
    int count = 0;
    QStringList texts;
    std::vector<DocxShapeGeometry> geometry;
};

// Reads the file back from disk, so the checks cover what was really saved. If it cannot be
// opened, the failure is recorded without stopping the test and count stays 0; callers therefore
// assert the count before they index texts or geometry.
Output readOutput(const QString &path)
{
    Output output;
    DocxDocument doc;
    if (!doc.open(path)) {
        ADD_FAILURE() << doc.errorString().toStdString();
        return output;
    }
    output.count = doc.shapeCount();
    for (int i = 0; i < output.count; ++i) {
        output.texts.append(doc.shapeText(i));
        DocxShapeGeometry g;
        doc.shapeGeometry(i, g);
        output.geometry.push_back(g);
    }
    return output;
}

// A variant of a fixture template: every replacement made in the frame's text.
QString makeTemplate(const ProgramDirFixture &dir, const char *fixtureName, const QString &name,
                     const std::vector<std::pair<QString, QString>> &replacements)
{
    DocxDocument doc;
    EXPECT_TRUE(doc.open(fixture(fixtureName))) << doc.errorString().toStdString();
    for (const auto &[from, to] : replacements) {
        // The whole first shape is selected again for every pair, so a replacement does not depend
        // on what the previous one left selected.
        doc.selectShape(0);
        // A pair that matches nothing fails the test here. Otherwise a changed fixture would
        // quietly give an unmodified template, and later checks would fail for no visible reason.
        EXPECT_GT(doc.replaceAll(from, to), 0) << from.toStdString();
    }
    const QString path = dir.file(QStringLiteral("CNN/") + name);
    EXPECT_TRUE(doc.saveAs(path)) << doc.errorString().toStdString();
    return path;
}

// Holds the collaborators of a run as recorders, so that a test can script the answers beforehand
// and count the calls afterwards. PrintRun receives them by reference or by address, which is why
// they live in the fixture and outlast every run.
class PrintRunTest : public testing::Test
{
protected:
    PrintRunTest() : formats(PriceFormats, QLatin1Char(',')) {}

    // Runs one job with the fixture's recorders and returns its status. Rows are counted from 1,
    // and the default range of 1 to 1 is only a filler for tests of the marked mode. Everything
    // goes to the same output path, so a second call meets the file of the first.
    PrintStatus print(const QString &templatePath, PrintMode mode = PrintMode::MarkedRows, int first = 1,
                      int last = 1, bool keepPages = false)
    {
        PrintRun run(table, formats, prompts, progress);
        run.setKeepPagesInMemory(keepPages);
        run.setDestination(&destination);
        run.setShell(&shell);
        PrintJob job;
        job.mode = mode;
        job.firstRow = first;
        job.lastRow = last;
        job.templatePath = templatePath;
        job.firmName = Firm;
        job.outputPath = dir.outputPath();
        const PrintStatus status = run.run(job);
        // The run is local to this call; its tag count and error text are copied into the fixture
        // so that tests can check them after it is gone.
        tags = run.tagCount();
        error = run.errorString();
        return status;
    }

    // Works through a refusal: asking for a new document is expected to fail once the run has shut
    // its Word session down, so a success means the session is still open.
    void expectWordQuit() { EXPECT_FALSE(WordNewDocument()) << "Word is still running"; }

    // Puts a known file where the run would save, for tests that expect a stopped run to leave it
    // alone. The assertion returns only from this helper, not from the calling test; the later
    // comparison of the bytes catches a file that was not written.
    void writeOldOutput()
    {
        QFile file(dir.outputPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old output");
    }

    // A missing file and an empty one both give an empty array, so a comparison with the old
    // content fails in either case.
    QByteArray outputBytes()
    {
        QFile file(dir.outputPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    ProgramDirFixture dir;
    GoodsTable table;
    FieldFormats formats;
    ScriptedPrompts prompts;
    RecordingProgress progress;
    FixedDestination destination{2};
    RecordingShell shell;
    int tags = 0;
    QString error;
};

// Follows five rows through a marked run. The marks "+", "3", none, "0" and "да" give 1, 3, 0, 0
// and 1 copies, which makes the 5 tags expected below. The last row also has a price that is not a
// number, and it must reach the tag unchanged.
TEST_F(PrintRunTest, MarkedRowsGiveTheirCopiesInTableOrder)
{
    fillGoods(table, {{QStringLiteral("+"), QStringLiteral("Хлеб"), QStringLiteral("45,50"), QStringLiteral("шт"), QStringLiteral("125")},
                      {QStringLiteral("3"), QStringLiteral("Масло"), QStringLiteral("1234250,45"), QStringLiteral("кг"), QStringLiteral("3003")},
                      {QString(), QStringLiteral("Не печатать"), QStringLiteral("1"), QStringLiteral("шт"), QStringLiteral("1")},
                      {QStringLiteral("0"), QStringLiteral("Ноль"), QStringLiteral("2"), QStringLiteral("шт"), QStringLiteral("2")},
                      {QStringLiteral("да"), QStringLiteral("Сахар"), QStringLiteral("не число"), QStringLiteral("кг"), QStringLiteral("2002")}});
    const QString path = dir.addTemplate(fixture("tag_basic.docx"), QStringLiteral("basic.doc"));
    ASSERT_EQ(print(path), PrintStatus::Printed) << error.toStdString();
    EXPECT_EQ(tags, 5);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(QLatin1Char('\n')).toStdString();

    const Output out = readOutput(dir.outputPath());
    ASSERT_EQ(out.count, 5);
    const QStringList names{QStringLiteral("Хлеб"), QStringLiteral("Масло"), QStringLiteral("Масло"),
                            QStringLiteral("Масло"), QStringLiteral("Сахар")};
    const QStringList prices{QStringLiteral("45 руб. 50 коп."), QStringLiteral("1 234 250 руб. 45 коп."),
                             QStringLiteral("1 234 250 руб. 45 коп."), QStringLiteral("1 234 250 руб. 45 коп."),
                             QStringLiteral("не число")};
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(out.texts[i].contains(names[i])) << i << out.texts[i].toStdString();
        EXPECT_TRUE(out.texts[i].contains(prices[i])) << i << out.texts[i].toStdString();
        EXPECT_TRUE(out.texts[i].contains(Firm)) << i;
        // The firm name took the marker's place after the price: filling one tag left the
        // markers of the others for their own turn.
        EXPECT_GT(out.texts[i].indexOf(Firm), out.texts[i].indexOf(prices[i])) << i << out.texts[i].toStdString();
        // None of the cells contains this sign, so finding one would mean a placeholder was left
        // unfilled.
        EXPECT_FALSE(out.texts[i].contains(QLatin1Char('<'))) << i << out.texts[i].toStdString();
        EXPECT_FALSE(out.texts[i].contains(QStringLiteral("###f&"))) << i;
    }
    // Side by side from the frame's 10/10, 100 by 80 with gaps of 10.
    const double lefts[] = {10, 120, 230, 340, 10};
    // Tags advance by 100 + 10 = 110 to the right. The fifth would start at 450 but opens a second
    // row instead, back at 10 and with its top at 10 + 80 + 10 = 100.
    const double tops[] = {10, 10, 10, 10, 100};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(out.geometry[i].left, lefts[i], 0.01) << i;
        EXPECT_NEAR(out.geometry[i].top, tops[i], 0.01) << i;
        EXPECT_NEAR(out.geometry[i].width, 100, 0.01) << i;
        EXPECT_NEAR(out.geometry[i].height, 80, 0.01) << i;
    }

    // Outer bar over every row (row 0 too) in both passes; the inner bar runs to 3 twice.
    EXPECT_EQ(progress.opened, 1);
    EXPECT_EQ(progress.closed, 1);
    EXPECT_EQ(progress.outerMaximum, 6);
    EXPECT_EQ(progress.outerSteps, 10);
    EXPECT_EQ(progress.resets, 1);
    EXPECT_EQ(progress.innerMaxima, (std::vector<int>{0, 3, 0, 3, 0}));
    // Only the row with three copies moves the inner bar: 3 steps in each of the two passes make
    // 6.
    EXPECT_EQ(progress.innerSteps, 6);
    // The run walks the table's own cursor and leaves it at the end, so code that uses the table
    // after printing cannot count on the earlier current row.
    EXPECT_TRUE(table.Eof());
    expectWordQuit();

    // The template itself is never changed.
    DocxDocument templ;
    ASSERT_TRUE(templ.open(path));
    EXPECT_TRUE(templ.shapeText(0).contains(QStringLiteral("<Цена>")));
}

// Pages moved out of memory as the run goes are written exactly as a run that kept them all.
TEST_F(PrintRunTest, FlushedPagesWriteTheSameDocument)
{
    std::vector<QStringList> rows;
    // The marks run 9, 10, 11, 8 and repeat, so the nine rows ask for 38 + 38 + 9 = 85 tags. That
    // is enough for several pages, and the uneven counts keep page ends from always falling
    // together with row ends.
    for (int r = 1; r <= 9; ++r)
        rows.push_back({QString::number(r % 4 + 8), QStringLiteral("Товар %1").arg(r), QStringLiteral("%1,50").arg(r),
                        QStringLiteral("шт"), QString::number(1000 + r)});
    fillGoods(table, rows);
    const QString path = dir.addTemplate(fixture("tag_basic.docx"), QStringLiteral("basic.doc"));
    ASSERT_EQ(print(path, PrintMode::MarkedRows, 1, 1, true), PrintStatus::Printed) << error.toStdString();
    // Both runs save to the same path, so the bytes of the first have to be taken before the
    // second replaces them.
    const QByteArray kept = documentPartOf(dir.outputPath());
    ASSERT_EQ(print(path, PrintMode::MarkedRows, 1, 1, false), PrintStatus::Printed) << error.toStdString();
    const QByteArray flushed = documentPartOf(dir.outputPath());
    ASSERT_FALSE(kept.isEmpty());
    // Two page breaks mean at least three pages. With a single page there might be nothing to move
    // out of memory, and the comparison would prove little.
    EXPECT_GE(kept.count("w:type=\"page\""), 2) << "the run should span several pages";
    EXPECT_TRUE(kept == flushed);
    // The saved document opens with every tag, filled.
    const Output out = readOutput(dir.outputPath());
    EXPECT_GT(tags, 80);
    EXPECT_EQ(out.count, tags);
    for (const QString &text : out.texts)
        EXPECT_FALSE(text.contains(QLatin1Char('<'))) << text.toStdString();
}

// An unmarked table has to end the run before any visible work: one message with advice, no
// progress window, no question about the destination and no output file.
TEST_F(PrintRunTest, NoMarkedRowStopsBeforeWordStarts)
{
    fillGoods(table, {{QString(), QStringLiteral("Хлеб"), QStringLiteral("45")}});
    const QString path = dir.addTemplate(fixture("tag_basic.docx"), QStringLiteral("basic.doc"));
    EXPECT_EQ(print(path), PrintStatus::NothingMarked);
    EXPECT_EQ(prompts.messages,
              QStringList{QStringLiteral("Не отмечена ни одна строка для печати ценников!\n"
                                         "Используйте клавишу \"Insert\" или двойное нажатие лев. клавиши мышки.")});
    EXPECT_EQ(progress.opened, 0);
    EXPECT_EQ(destination.asked, 0);
    EXPECT_FALSE(QFile::exists(dir.outputPath()));
}

// In selected mode the range 5 to 8 includes both ends, and an unmarked row inside it counts as
// one copy. Rows 5 to 8 give 2, 1, 0 and 1 copies, 4 tags in all, while the mark on row 9 has no
// effect because that row lies outside.
TEST_F(PrintRunTest, SelectedRowsPrintWhetherMarkedOrNot)
{
    std::vector<QStringList> rows;
    for (int r = 1; r <= 10; ++r)
        rows.push_back({QString(), QStringLiteral("Товар %1").arg(r), QString::number(r)});
    // The vector counts from 0 and the table's rows from 1, hence index 4 for row 5.
    rows[4][0] = QStringLiteral("2");  // row 5: two copies
    rows[6][0] = QStringLiteral("0");  // row 7: none
    rows[8][0] = QStringLiteral("+");  // row 9, outside the selection
    fillGoods(table, rows);
    const QString path = dir.addTemplate(fixture("tag_basic.docx"), QStringLiteral("basic.doc"));
    ASSERT_EQ(print(path, PrintMode::SelectedRows, 5, 8), PrintStatus::Printed) << error.toStdString();
    const Output out = readOutput(dir.outputPath());
    ASSERT_EQ(out.count, 4);
    const char *expected[] = {"Товар 5", "Товар 5", "Товар 6", "Товар 8"};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(out.texts[i].contains(QString::fromUtf8(expected[i]))) << i << out.texts[i].toStdString();
    EXPECT_FALSE(out.texts[3].contains(QStringLiteral("Товар 9")));
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(PrintRunTest, SelectionOfOneRowRunsTheMarkedMode)
{
    fillGoods(table, {{QString(), QStringLiteral("A")}, {QString(), QStringLiteral("B")}, {QStringLiteral("+"), QStringLiteral("C")}});
    // The rectangle is given as left, top, right, bottom. This one spans columns 1 to 3 of row 2
    // alone, which does not count as a selection of rows; the next one covers rows 1 to 3 of one
    // column and does.
    table.NoteSelection(CellRect{1, 2, 3, 2});
    PrintJob job = PrintRun::jobForSelection(table);
    EXPECT_EQ(job.mode, PrintMode::MarkedRows);
    table.NoteSelection(CellRect{1, 1, 1, 3});
    job = PrintRun::jobForSelection(table);
    EXPECT_EQ(job.mode, PrintMode::SelectedRows);
    EXPECT_EQ(job.firstRow, 1);
    EXPECT_EQ(job.lastRow, 3);

    struct CopiesCase { const char *mark; PrintMode mode; bool inSelection; int copies; };
    // A whole number is the count itself, with negative ones cut to 0, so "-2" prints nothing.
    // Text that is no number, such as "+" or "шт", counts as one copy. "99999999999" does not fit
    // a 32-bit int and is treated like such text, giving 1 rather than a wrapped value. In
    // selected mode a row outside the selection gives 0 whatever its mark.
    const CopiesCase cases[] = {
        {"", PrintMode::MarkedRows, false, 0}, {"+", PrintMode::MarkedRows, false, 1},
        {"3", PrintMode::MarkedRows, false, 3}, {"0", PrintMode::MarkedRows, false, 0},
        {"-2", PrintMode::MarkedRows, false, 0}, {"шт", PrintMode::MarkedRows, false, 1},
        {"99999999999", PrintMode::MarkedRows, false, 1}, {"", PrintMode::SelectedRows, true, 1},
        {"0", PrintMode::SelectedRows, true, 0}, {"4", PrintMode::SelectedRows, true, 4},
        {"+", PrintMode::SelectedRows, false, 0}};
    for (const CopiesCase &c : cases)
        EXPECT_EQ(PrintRun::copiesOf(QString::fromUtf8(c.mark), c.mode, c.inSelection), c.copies) << c.mark;
}

// Uses three templates' worth of marker cases on one row marked "2", so each run yields two
// identical tags and shows that the rules hold for the copies as well as for the first tag.
TEST_F(PrintRunTest, FirmNameMarkerRulesAndPlaceholders)
{
    fillGoods(table, {{QStringLiteral("2"), QStringLiteral("Хлеб"), QStringLiteral("45"), QStringLiteral("шт"), QStringLiteral("125")}});
    // Two markers: the firm name in the first, nothing in the second. "<>" shows the mark,
    // a placeholder of no column stays, one field twice is filled twice.
    const QString two = makeTemplate(dir, "tag_basic.docx", QStringLiteral("two.doc"),
                                     {{QStringLiteral("Товар:"), QStringLiteral("###f&")},
                                      {QStringLiteral("Цена:"), QStringLiteral("<> <Нет поля> <Код>/<Код>")}});
    ASSERT_EQ(print(two), PrintStatus::Printed) << error.toStdString();
    Output out = readOutput(dir.outputPath());
    ASSERT_EQ(out.count, 2);
    for (const QString &text : out.texts) {
        EXPECT_EQ(text.count(Firm), 1) << text.toStdString();
        EXPECT_LT(text.indexOf(Firm), text.indexOf(QStringLiteral("Хлеб"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("###f&")));
        // The leading 2 is the row's mark, put in for "<>"; the unknown field keeps its brackets,
        // and both places of the code receive 125.
        EXPECT_TRUE(text.contains(QStringLiteral("2 <Нет поля> 125/125"))) << text.toStdString();
    }

    // No marker: the firm name goes on its own line above the frame's first text, not glued
    // to it; an empty firm name adds no empty line.
    const QString none = makeTemplate(dir, "tag_basic.docx", QStringLiteral("none.doc"),
                                      {{QStringLiteral("###f&"), QString()}});
    ASSERT_EQ(print(none), PrintStatus::Printed) << error.toStdString();
    out = readOutput(dir.outputPath());
    ASSERT_EQ(out.count, 2);
    for (const QString &text : out.texts)
        EXPECT_TRUE(text.startsWith(Firm + QStringLiteral("\rТовар:"))) << text.toStdString();
    {
        // Built by hand because the print helper always passes a firm name. No destination or
        // shell is set here, and the run still has to finish as printed.
        PrintRun run(table, formats, prompts, progress);
        PrintJob job;
        job.templatePath = none;
        job.outputPath = dir.outputPath();
        ASSERT_EQ(run.run(job), PrintStatus::Printed);
        out = readOutput(dir.outputPath());
        ASSERT_EQ(out.count, 2);
        EXPECT_TRUE(out.texts[0].startsWith(QStringLiteral("Товар:"))) << out.texts[0].toStdString();
    }

    // A firm name holding the marker itself loses it like any further marker, and the run ends.
    PrintRun run(table, formats, prompts, progress);
    PrintJob job;
    // This template has a marker at the very start of the frame's text, which is why the name
    // stripped of its inner marker must open the tag.
    job.templatePath = two;
    job.firmName = QStringLiteral("А###f&Б");
    job.outputPath = dir.outputPath();
    ASSERT_EQ(run.run(job), PrintStatus::Printed);
    out = readOutput(dir.outputPath());
    ASSERT_EQ(out.count, 2);
    EXPECT_TRUE(out.texts[0].startsWith(QStringLiteral("АБ"))) << out.texts[0].toStdString();
}

// Checks the page change with eleven tags in a single column: nine fill the first page and two go
// to the next.
TEST_F(PrintRunTest, FullPageStartsTheNextAtTheFirstPosition)
{
    // tag_merged: 150 by 70 at 150/10 on A4 with 36 pt margins: U = 523.3 holds one column
    // (150 + 150 + 150 + 150 = 600), V = 769.9 holds rows at 10, 90, ..., 650 (9 rows).
    fillGoods(table, {{QStringLiteral("11"), QStringLiteral("Хлеб"), QStringLiteral("45"), QStringLiteral("шт")}});
    const QString path = dir.addTemplate(fixture("tag_merged.docx"), QStringLiteral("merged.doc"));
    ASSERT_EQ(print(path), PrintStatus::Printed) << error.toStdString();
    const Output out = readOutput(dir.outputPath());
    ASSERT_EQ(out.count, 11);
    // The numbers are the usable page width and height, then the frame's left and top, which also
    // serve as the gaps. The ninth tag ends at 650 + 70 = 720 and fits into 769.9; a tenth would
    // end at 730 + 70 = 800, so it needs page 2.
    const TagLayout layout{523.3, 769.9, 150, 10};
    EXPECT_EQ(layout.pageCount(11, 150, 70), 2);
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(out.geometry[i].left, 150, 0.01) << i;
        EXPECT_NEAR(out.geometry[i].top, 10 + 80 * i, 0.01) << i;
    }
    // Positions are measured within the page, so the tenth tag has the same place as the first,
    // and the eleventh that of the second.
    EXPECT_NEAR(out.geometry[9].top, 10, 0.01);
    EXPECT_NEAR(out.geometry[10].top, 90, 0.01);
    for (const QString &text : out.texts)
        EXPECT_TRUE(text.contains(QStringLiteral("руб. за шт"))) << text.toStdString();
}

// Each template here fails at a different stage, from a file that is not there to a frame that
// cannot be copied. The outcome must be alike every time: one message, a closed progress window, a
// finished Word session and an untouched old file.
TEST_F(PrintRunTest, BadTemplatesStopWithAMessageAndKeepTheOldOutput)
{
    fillGoods(table, {{QStringLiteral("+"), QStringLiteral("Хлеб"), QStringLiteral("45")}});
    {
        QFile garbage(dir.file(QStringLiteral("CNN/испорчен.doc")));
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        garbage.write("not a document at all");
    }
    // Opens without trouble as a document but, being new, has no frame to copy, so it is refused
    // later than the garbage file above.
    DocxDocument empty;
    empty.createNew();
    ASSERT_TRUE(empty.saveAs(dir.file(QStringLiteral("CNN/пустой.doc"))));
    dir.addTemplate(testData("first-shape-is-a-line.docx"), QStringLiteral("линия.doc"));

    // A frame filled with a picture the package does not hold.
    QByteArray pictureFill = DocxTestFiles::splitPlaceholderBody();
    // The markup refers to a picture through its relationship, which is supplied below, while the
    // picture itself is not put into the package. The byte replacement does nothing if the pattern
    // is missing; the case would then print normally and fail on its status.
    pictureFill.replace("<a:prstGeom prst=\"rect\"/></wps:spPr>",
                        "<a:prstGeom prst=\"rect\"/><a:blipFill><a:blip r:embed=\"rId7\"/></a:blipFill></wps:spPr>");
    ASSERT_TRUE(DocxTestFiles::writeFile(dir.file(QStringLiteral("CNN/без рисунка.doc")),
                                         DocxTestFiles::package(pictureFill, {}, DocxTestFiles::pictureRels())));
    // The message must begin with says, and reason is looked for only in what follows it.
    struct BadCase { const char *name; PrintStatus status; const char *says; const char *reason; };
    // The message says what failed and the engine's reason why.
    const BadCase cases[] = {
        {"испорчен.doc", PrintStatus::TemplateUnusable, "Не удалось открыть шаблон ценника \"испорчен.doc\".", "испорчен.doc\" "},
        {"пустой.doc", PrintStatus::TemplateUnusable, "Шаблон ценника \"пустой.doc\" не подходит для печати", ""},
        {"линия.doc", PrintStatus::TemplateUnusable, "Шаблон ценника \"линия.doc\" не подходит для печати", ""},
        {"нет такого.doc", PrintStatus::NoTemplate, "Шаблон ценника \"нет такого.doc\" не найден.", ""},
        {"без рисунка.doc", PrintStatus::TemplateUnusable, "Не удалось скопировать надпись шаблона ценника \"без рисунка.doc\".",
         "Рисунок \"word/media/image1.png\" фигуры \"Ценник\" не читается."},
    };
    for (const BadCase &c : cases) {
        writeOldOutput();
        // Messages and progress are cleared for every case so that the counts below belong to one
        // run. The destination's counter is left alone, since no case may ever reach that
        // question.
        prompts.messages.clear();
        progress = RecordingProgress();
        EXPECT_EQ(print(dir.file(QStringLiteral("CNN/") + QString::fromUtf8(c.name))), c.status) << c.name;
        ASSERT_EQ(prompts.messages.size(), 1) << c.name;
        EXPECT_TRUE(prompts.messages[0].startsWith(QString::fromUtf8(c.says))) << prompts.messages[0].toStdString();
        // The opening part is cut off before the search. The reason for the garbage file repeats
        // the template's name, which the opening part already contains, so a search of the whole
        // message could succeed without any reason being given.
        EXPECT_TRUE(prompts.messages[0].mid(QString::fromUtf8(c.says).size()).contains(QString::fromUtf8(c.reason)))
            << prompts.messages[0].toStdString();
        // Compared with each other and not with a fixed number, because a template may fail before
        // or after the progress window opens; what matters is that it never stays open.
        EXPECT_EQ(progress.opened, progress.closed);
        EXPECT_EQ(destination.asked, 0);
        EXPECT_EQ(outputBytes(), QByteArray("old output")) << c.name;
        expectWordQuit();
    }
    // No template chosen at all gives the same status as a missing file but its own wording. The
    // messages of the last case are still in the list, hence the look at the final entry.
    EXPECT_EQ(print(QString()), PrintStatus::NoTemplate);
    EXPECT_TRUE(prompts.messages.last().startsWith(QStringLiteral("Не выбран шаблон ценника.")));
}

// A frame that sits in the text line like a character has to be copied and placed as freely as a
// floating one, for all ten tags.
TEST_F(PrintRunTest, FrameAnchoredAsCharacterPrintsEveryTag)
{
    fillGoods(table, {{QStringLiteral("10"), QStringLiteral("Хлеб"), QStringLiteral("45")}});
    const QString path = dir.file(QStringLiteral("CNN/как символ.doc"));
    ASSERT_TRUE(DocxTestFiles::writeFile(path, DocxTestFiles::package(DocxTestFiles::inlineFrameParagraph())));
    EXPECT_EQ(print(path), PrintStatus::Printed) << error.toStdString();
    EXPECT_EQ(tags, 10);
    const Output output = readOutput(dir.outputPath());
    ASSERT_EQ(output.count, 10);
    // Edge to edge from the frame's place (28.35, 0): its left is both start and gap.
    EXPECT_EQ(output.geometry[0], (DocxShapeGeometry{28.35, 0, 100, 80}));
    // The second tag's left is 28.35 + 100 + 28.35 = 156.7: start, width, then the gap, which
    // equals the start.
    EXPECT_EQ(output.geometry[1], (DocxShapeGeometry{156.7, 0, 100, 80}));
    // The whole list of lines is compared, so extra text would fail too. The plain "45" must come
    // out with two digits of kopecks.
    for (const QString &text : output.texts)
        EXPECT_EQ(text.split(QLatin1Char('\r'), Qt::SkipEmptyParts),
                  (QStringList{QStringLiteral("ООО \"Ромашка\""), QStringLiteral("Хлеб"), QStringLiteral("45 руб. 00 коп.")}));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(QLatin1Char('|')).toStdString();
}

// Three tags are asked for and only the first can stand. The run must report exactly that, and
// still save the document and ask for its destination, as a partial result is worth offering.
TEST_F(PrintRunTest, TagsThatCannotBePlacedAreSaidAndNotCounted)
{
    // A frame wider than the widest page: the pasted first tag stands, no copy of it can be made.
    QByteArray paragraph = DocxTestFiles::inlineFrameParagraph();
    // Widths are in EMU, 12700 to the point: 1270000 is 100 pt and 22860000 is 1800 pt, beyond the
    // 22 inches (1584 pt) that Word allows for a page.
    paragraph.replace("cx=\"1270000\"", "cx=\"22860000\"");
    const QString path = dir.file(QStringLiteral("CNN/широкий.doc"));
    ASSERT_TRUE(DocxTestFiles::writeFile(path, DocxTestFiles::package(paragraph)));
    fillGoods(table, {{QStringLiteral("+"), QStringLiteral("Хлеб"), QStringLiteral("45")},
                      {QStringLiteral("2"), QStringLiteral("Сыр"), QStringLiteral("749")}});
    EXPECT_EQ(print(path), PrintStatus::TagsMissing);
    EXPECT_EQ(tags, 1);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].startsWith(QStringLiteral("Размещено ценников: 1 из 3. Ценник 2 не удалось разместить: ")))
        << prompts.messages[0].toStdString();
    const Output output = readOutput(dir.outputPath());
    ASSERT_EQ(output.count, 1);
    // The placed tag holds its own row, not one of the rows after it.
    EXPECT_TRUE(output.texts[0].contains(QStringLiteral("Хлеб")));
    EXPECT_EQ(destination.asked, 1);
    expectWordQuit();
}

// Two limits apply before any work starts. A total of 10001 asks the user, and here the answer is
// no; from the totals tried, 1000000 and the largest 32-bit int are refused outright, with no
// question even though the scripted answer would be yes.
TEST_F(PrintRunTest, VeryLargeRunsAskFirstAndAbsurdOnesStop)
{
    const QString path = dir.addTemplate(fixture("tag_basic.docx"), QStringLiteral("basic.doc"));
    struct LargeCase { const char *mark; bool answer; PrintStatus status; int questions; const char *says; };
    const LargeCase cases[] = {
        {"10001", false, PrintStatus::Cancelled, 1, ""},
        {"1000000", true, PrintStatus::TooManyTags, 0, "Ценников слишком много: 1000000."},
        {"2147483647", true, PrintStatus::TooManyTags, 0, "Ценников слишком много: 2147483647."},
    };
    for (const LargeCase &c : cases) {
        fillGoods(table, {{QString::fromUtf8(c.mark), QStringLiteral("Хлеб"), QStringLiteral("45")},
                          {QStringLiteral("2147483647"), QStringLiteral("Сыр"), QStringLiteral("749")}});
        // Clears the mark of the second row, column 0 of row 2. Its huge count must then be
        // ignored: the messages name the first row's number alone.
        table.SetCell(0, 2, QString());
        writeOldOutput();
        prompts = ScriptedPrompts();
        prompts.confirmAnswer = c.answer;
        EXPECT_EQ(print(path), c.status) << c.mark;
        EXPECT_EQ(prompts.questions.size(), c.questions) << c.mark;
        if (c.questions) {
            EXPECT_TRUE(prompts.questions[0].startsWith(QStringLiteral("Будет напечатано ценников: 10001.")));
        }
        if (*c.says) {
            // value(0) gives an empty string when there is no message, so a missing one fails the
            // check and does not break the test by indexing an empty list.
            EXPECT_TRUE(prompts.messages.value(0).startsWith(QString::fromUtf8(c.says))) << prompts.messages.value(0).toStdString();
        }
        EXPECT_EQ(progress.opened, 0);
        EXPECT_EQ(outputBytes(), QByteArray("old output"));
        expectWordQuit();
    }
}

TEST_F(PrintRunTest, FailedSaveKeepsWhatWasThereAndSaysSo)
{
    fillGoods(table, {{QStringLiteral("+"), QStringLiteral("Хлеб"), QStringLiteral("45")}});
    const QString path = dir.addTemplate(fixture("tag_basic.docx"), QStringLiteral("basic.doc"));
    // A folder takes the output file's name, so the save cannot succeed. The file created inside
    // it keeps the folder from being empty, and opening that file through outputPath() also
    // confirms that the name written here matches.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Ценники на товар Pricella.doc")));
    QFile keep(dir.outputPath() + QStringLiteral("/keep.txt"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    EXPECT_EQ(print(path), PrintStatus::SaveFailed);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(dir.outputPath()));
    EXPECT_TRUE(QFile::exists(dir.outputPath() + QStringLiteral("/keep.txt")));
    // The failure comes after the tags have been made, so the progress window was opened and must
    // be closed again on this path too.
    EXPECT_EQ(progress.opened, 1);
    EXPECT_EQ(progress.closed, 1);
    EXPECT_EQ(destination.asked, 0);
    expectWordQuit();
    // Nothing half-written is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

// Prints once with each of the four answers. Three shell calls are expected from them, so one
// answer leaves the document saved and starts nothing.
TEST_F(PrintRunTest, DestinationDecidesTheShellAction)
{
    fillGoods(table, {{QStringLiteral("+"), QStringLiteral("Хлеб"), QStringLiteral("45")}});
    const QString path = dir.addTemplate(fixture("tag_basic.docx"), QStringLiteral("basic.doc"));
    destination.answer = 0;
    ASSERT_EQ(print(path), PrintStatus::Printed);
    destination.answer = 1;
    ASSERT_EQ(print(path), PrintStatus::Printed);
    EXPECT_EQ(shell.keptPieces, 1) << "the printer gets the pages the run kept";
    destination.answer = 2;
    ASSERT_EQ(print(path), PrintStatus::Printed);
    destination.answer = 3;
    ASSERT_EQ(print(path), PrintStatus::Printed);
    EXPECT_EQ(destination.asked, 4);
    EXPECT_EQ(shell.calls, (QStringList{QStringLiteral("open ") + dir.outputPath(),
                                        QStringLiteral("print ") + dir.outputPath(),
                                        QStringLiteral("preview ") + dir.outputPath()}));
    EXPECT_TRUE(QFile::exists(dir.outputPath()));

    // A shell failure does not change the status: the document exists, so the run is still
    // printed, and the shell's own text is shown to the user as the single message.
    shell.printError = QStringLiteral("Для печати установите офисный пакет LibreOffice: программа soffice не найдена.");
    destination.answer = 1;
    ASSERT_EQ(print(path), PrintStatus::Printed);
    EXPECT_EQ(prompts.messages, QStringList{shell.printError});
}

// The second run must start a new document: 1 tag and not 3 + 1. The cell changes between the runs
// give column first and then row, replacing the mark and the name of row 1.
TEST_F(PrintRunTest, SecondRunReplacesTheFirstOutput)
{
    fillGoods(table, {{QStringLiteral("3"), QStringLiteral("Хлеб"), QStringLiteral("45")}});
    const QString path = dir.addTemplate(fixture("tag_basic.docx"), QStringLiteral("basic.doc"));
    ASSERT_EQ(print(path), PrintStatus::Printed);
    EXPECT_EQ(readOutput(dir.outputPath()).count, 3);
    table.SetCell(0, 1, QStringLiteral("+"));
    table.SetCell(1, 1, QStringLiteral("Молоко"));
    ASSERT_EQ(print(path), PrintStatus::Printed);
    const Output out = readOutput(dir.outputPath());
    ASSERT_EQ(out.count, 1);
    EXPECT_TRUE(out.texts[0].contains(QStringLiteral("Молоко")));
}

TEST_F(PrintRunTest, ControlCharactersOfACellDoNotSpoilTheDocument)
{
    // Imported cells may hold control characters that XML cannot carry; the word processor then
    // refuses the whole document. They are dropped, and the firm name and the rest stay.
    QString name = QStringLiteral("Хлеб\x01ржаной");
    // Adds a null character, the noncharacter U+FFFF and half of a surrogate pair. The "!" after
    // the last one leaves it without its partner.
    name += QChar(0) + QStringLiteral("нарезной") + QChar(0xFFFF) + QChar(0xD800) + QStringLiteral("!");
    fillGoods(table, {{QStringLiteral("+"), name, QStringLiteral("45"), QStringLiteral("шт\x1b")}});
    const QString path = dir.addTemplate(fixture("tag_basic.docx"), QStringLiteral("basic.doc"));
    ASSERT_EQ(print(path), PrintStatus::Printed) << error.toStdString();

    QFile file(dir.outputPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    DocxPackage package;
    // The package is opened directly, as the checks need the stored markup itself and not text
    // that a document reader has already decoded.
    ASSERT_TRUE(package.openData(file.readAll(), dir.outputPath()));
    const std::optional<QByteArray> markup = package.read(QStringLiteral("word/document.xml"));
    ASSERT_TRUE(markup.has_value());
    // Neither raw nor as a character reference: XML 1.0 has no such characters at all.
    const QString text = QString::fromUtf8(*markup);
    // The character ranges that XML 1.0 permits: tab, line feed and carriage return are the only
    // ones below 0x20.
    const auto allowed = [](char32_t c) {
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
            || (c >= 0x10000 && c <= 0x10FFFF);
    };
    // Converted to full code points first, so that a valid surrogate pair is judged as one
    // character and not as two forbidden halves.
    for (const char32_t c : text.toUcs4())
        EXPECT_TRUE(allowed(c)) << "raw character " << unsigned(c);
    // The first group tells hexadecimal from decimal: "&#x1b;" is read in base 16 as 27 and
    // rejected, "&#9;" in base 10 as a tab and accepted. A number too large for the conversion
    // becomes 0, which is rejected as well.
    static const QRegularExpression reference(QStringLiteral("&#(x?)([0-9A-Fa-f]+);"));
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        EXPECT_TRUE(allowed(char32_t(m.captured(2).toUInt(nullptr, m.captured(1).isEmpty() ? 10 : 16))))
            << m.captured(0).toStdString();
    }

    const Output out = readOutput(dir.outputPath());
    ASSERT_EQ(out.count, 1);
    // The two words meet directly, which shows that the character was removed and not replaced by
    // a space or another sign.
    EXPECT_TRUE(out.texts[0].contains(QStringLiteral("Хлебржаной"))) << out.texts[0].toStdString();
    EXPECT_TRUE(out.texts[0].contains(QStringLiteral("нарезной!"))) << out.texts[0].toStdString();
    EXPECT_TRUE(out.texts[0].contains(Firm));
}

} // namespace

// Rows 1 and 3 are printed, the latter twice, and row 2 is unmarked. The history must hold one
// entry for each printed row, found by its code, and trouble with it must not stop the printing.
TEST_F(PrintRunTest, HistoryRecordsThePrintedRowsOrSaysWhyNot)
{
    fillGoods(table, {{QStringLiteral("+"), QStringLiteral("Хлеб"), QStringLiteral("45"), QStringLiteral("шт"), QStringLiteral("125")},
                      {QString(), QStringLiteral("Сахар"), QStringLiteral("80"), QStringLiteral("кг"), QStringLiteral("2002")},
                      {QStringLiteral("2"), QStringLiteral("Масло"), QStringLiteral("300"), QStringLiteral("кг"), QStringLiteral("3003")}});
    const QString path = dir.addTemplate(fixture("tag_basic.docx"), QStringLiteral("basic.doc"));
    // Runs a job with a history path and reports through the reference whether it was recorded.
    // The run is destroyed on return, so the history file is no longer in its hands when the test
    // opens it below.
    const auto runWithHistory = [&](const QString &historyPath, bool &recorded) {
        PrintRun run(table, formats, prompts, progress);
        PrintJob job;
        job.templatePath = path;
        job.outputPath = dir.outputPath();
        job.historyPath = historyPath;
        const PrintStatus status = run.run(job);
        recorded = run.historyRecorded();
        return status;
    };
    bool recorded = false;
    ASSERT_EQ(runWithHistory(dir.file(QStringLiteral("printed.sqlite")), recorded), PrintStatus::Printed);
    EXPECT_TRUE(recorded);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(QLatin1Char('\n')).toStdString();
    PrintHistory history(dir.file(QStringLiteral("printed.sqlite")));
    ASSERT_TRUE(history.open(true));
    // Three tags but two entries: the copies of code 3003 do not add records of their own.
    EXPECT_EQ(history.size(), 2);
    EXPECT_TRUE(history.find(QStringLiteral("125")));
    EXPECT_FALSE(history.find(QStringLiteral("2002")));
    // The stored price is the cell's text, "300", without the roubles and kopecks wording that
    // appears on a tag.
    EXPECT_EQ(history.find(QStringLiteral("3003"))->fields.value(QStringLiteral("Цена")), QStringLiteral("300"));

    // A history that cannot be opened: the tags are printed and the user is told.
    ASSERT_EQ(runWithHistory(dir.file(QStringLiteral("no such folder/printed.sqlite")), recorded), PrintStatus::Printed);
    EXPECT_FALSE(recorded);
    // All three tags, 1 + 2, are in the document although the history failed.
    EXPECT_EQ(readOutput(dir.outputPath()).count, 3);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages.first().contains(QStringLiteral("история печати не будет записана")))
        << prompts.messages.first().toStdString();
}
