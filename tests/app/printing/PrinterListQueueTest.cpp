/*
 * Drives the printer dialog and a whole print run against a temporary CUPS queue. Each test adds
 * its queue first and skips itself with the reason when that fails, since the later steps depend
 * on it. The first test picks the queue in the dialog by keyboard; the second answers the
 * destination question with a fixed value, names the printer through the static printer source and
 * compares the PDF that comes out with the saved document.
 */
#include "PrintTestSupport.h"
#include "app/printing/CrPrint.h"
#include "platform/docx/view/DocxView.h"
#include "tests/support/CupsTestQueue.h"
#include "tests/support/PrintedPdf.h"

#include <QComboBox>
#include <QPrinterInfo>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

// The destination dialog lists the printers CUPS knows: a queue the test adds shows up, and
// choosing it is what "the printer" means for the rest of the session.
TEST(PrinterListQueueTest, ACupsQueueIsOfferedAndKeptForTheSession)
{
    CupsTestQueue queue(QStringLiteral("PricellaListTest"));
    const QString whyNot = queue.add();
    if (!whyNot.isEmpty())
        GTEST_SKIP() << whyNot.toStdString();

    TCrPrint_ dialog(1, 0);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QComboBox *list = dialog.printerList();
    const int at = list->findText(queue.name());
    ASSERT_GE(at, 0) << list->count();
    const QString defaultPrinter = QPrinterInfo::defaultPrinterName();
    // Without a default printer there is no name to compare the preselected entry with.
    if (!defaultPrinter.isEmpty()) {
        EXPECT_EQ(list->currentText(), defaultPrinter);
    }
    EXPECT_TRUE(dialog.screen()->availableGeometry().contains(dialog.frameGeometry()));
    list->setFocus();
    // Each key press moves the selection one entry toward the queue: from index 2 to a queue at 4
    // takes two Down presses.
    while (list->currentIndex() != at)
        QTest::keyClick(list, list->currentIndex() < at ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.destination(), 1);
    EXPECT_EQ(TCrPrint_::sessionPrinter(), queue.name());
}

// "Вывести на принтер" after a print run: the pages the run kept while it made the document
// reach the queue as the saved document's pages, nothing read back; a printer that is gone is
// said, and the document stays saved.
TEST(PrinterListQueueTest, TagsOfARunAnsweredWithThePrinterLandOnTheQueue)
{
    CupsTestQueue queue(QStringLiteral("PricellaRunTest"));
    const QString whyNot = queue.add({QStringLiteral("pdftoppm")});
    if (!whyNot.isEmpty())
        GTEST_SKIP() << whyNot.toStdString();
    ProgramDirFixture dir;
    GoodsTable table;
    std::vector<QStringList> rows;
    for (int r = 1; r <= 4; ++r)
        rows.push_back({QStringLiteral("3"), QStringLiteral("Товар %1").arg(r), QStringLiteral("%1,50").arg(r)});
    fillGoods(table, rows);
    const FieldFormats formats(PriceFormats, QLatin1Char(','));
    ScriptedPrompts prompts;
    NullProgress progress;
    PrintJob job;
    job.templatePath = dir.addTemplate(fixture("tag_basic.docx"), QStringLiteral("basic.doc"));
    job.firmName = QStringLiteral("Ромашка");
    job.outputPath = dir.file(QStringLiteral("kept_tags.doc"));
    // Each call builds a fresh destination, shell and PrintRun, but the table, prompts and job are
    // shared, so both calls write to the same path and their messages add up.
    const auto run = [&] {
        FixedDestination printer(1);
        DesktopShellActions shell;
        PrintRun printRun(table, formats, prompts, progress);
        printRun.setDestination(&printer);
        printRun.setShell(&shell);
        return printRun.run(job);
    };

    TCrPrint_::setPrinterSource([&] { return QStringList{queue.name()}; }, [&] { return queue.name(); });
    // Listed before the run, so that waitForPrintedPdf can tell the new PDF from those already in
    // the folder.
    const QStringList before = printedFolder().entryList({QStringLiteral("*.pdf")}, QDir::Files);
    ASSERT_EQ(run(), PrintStatus::Printed);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(QLatin1Char('|')).toStdString();
    const QString landed = waitForPrintedPdf(queue.name(), QStringLiteral("kept_tags"), before);
    ASSERT_FALSE(landed.isEmpty()) << "no PDF came out of the queue";
    const QImage printed = printedPage(landed);
    ASSERT_FALSE(printed.isNull());
    DocxView view;
    ASSERT_TRUE(view.open(job.outputPath)) << view.errorString().toStdString();
    EXPECT_GT(inkCorrelation(view.pageImage(0, 40), printed), 0.8);
    QFile::remove(landed);

    const QString gone = QStringLiteral("НетТакогоПринтера");
    // Both functions now name a printer that does not exist. The run must still report Printed,
    // because the document was saved, and add one message.
    TCrPrint_::setPrinterSource([&] { return QStringList{gone}; }, [&] { return gone; });
    ASSERT_EQ(run(), PrintStatus::Printed);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("не найден"))) << prompts.messages[0].toStdString();
    EXPECT_TRUE(QFile::exists(job.outputPath));
    // The source is static and its functions hold references to locals of this test, so it is
    // cleared while those still exist.
    TCrPrint_::setPrinterSource({}, {});
}
