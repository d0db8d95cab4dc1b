#include "app/printing/CrPrint.h"
#include "tests/support/CupsTestQueue.h"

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
    if (!defaultPrinter.isEmpty()) {
        EXPECT_EQ(list->currentText(), defaultPrinter);
    }
    EXPECT_TRUE(dialog.screen()->availableGeometry().contains(dialog.frameGeometry()));
    list->setFocus();
    while (list->currentIndex() != at)
        QTest::keyClick(list, list->currentIndex() < at ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.destination(), 1);
    EXPECT_EQ(TCrPrint_::sessionPrinter(), queue.name());
}
