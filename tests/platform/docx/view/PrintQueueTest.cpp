#include "platform/docx/DocxDocument.h"
#include "platform/docx/view/DocxPageStream.h"
#include "platform/docx/view/DocxPrinting.h"
#include "platform/docx/view/DocxView.h"
#include "tests/support/BegunDevice.h"
#include "tests/support/CupsTestQueue.h"
#include "tests/support/PrintedPdf.h"
#include "tests/support/qtprinters.h"

#include <QDir>

#include <cmath>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

#include <gtest/gtest.h>

#include <unistd.h>

// A real print queue: CUPS with the cups-pdf printer, which writes what it is sent as a PDF.
namespace {

class PrintQueueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const QString whyNot = m_queue.add({QStringLiteral("pdftoppm")});
        if (!whyNot.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
        queue = m_queue.name();
    }

    // Tests run side by side, each with a queue of its own.
    CupsTestQueue m_queue{QStringLiteral("PricellaTestPDF_")
                          + QString::fromLatin1(testing::UnitTest::GetInstance()->current_test_info()->name())};
    QString queue;
};

TEST_F(PrintQueueTest, PrintedTagsLandAsTheirPages)
{
    const QString document = QStringLiteral(FIXTURES_DIR "/tag_merged.docx");
    const QStringList before = printedFolder().entryList({QStringLiteral("*.pdf")}, QDir::Files);

    QString error;
    ASSERT_TRUE(DocxPrinting::printFile(document, queue, &error)) << error.toStdString();

    const QString landed = waitForPrintedPdf(queue, QStringLiteral("tag_merged"), before);
    ASSERT_FALSE(landed.isEmpty()) << "no PDF came out of the queue";
    const QImage printed = printedPage(landed);
    ASSERT_FALSE(printed.isNull());
    DocxView view;
    ASSERT_TRUE(view.open(document));
    const QImage ours = view.pageImage(0, 40);
    EXPECT_NEAR(double(printed.width()) / printed.height(), double(ours.width()) / ours.height(), 0.02);
    EXPECT_GT(inkCorrelation(ours, printed), 0.8);
    // The measure tells pages apart: the same tags moved by a few millimetres are not alike.
    EXPECT_LT(inkCorrelation(ours, ours.copy(QRect(QPoint(12, 12), ours.size()))), 0.5);
    QFile::remove(landed);

    // A printer that is not there is said, not pretended.
    EXPECT_FALSE(DocxPrinting::printFile(document, QStringLiteral("НетТакогоПринтера"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("не найден"))) << error.toStdString();
}

// Pages a document hands over while it is made reach the queue as the pages of the document.
TEST_F(PrintQueueTest, PagesStreamedWhileTheDocumentIsMadeLandAsTheirPages)
{
    const QString document = QStringLiteral(FIXTURES_DIR "/tag_merged.docx");
    const QStringList before = printedFolder().entryList({QStringLiteral("*.pdf")}, QDir::Files);
    QString error;
    std::unique_ptr<DocxPageStream::Device> device =
        DocxPrinting::printerDevice(queue, QStringLiteral("streamed_tags.docx"), &error);
    ASSERT_TRUE(device) << error.toStdString();
    {
        DocxPageStream stream(std::move(device), QStringLiteral("tags"));
        DocxDocument doc;
        ASSERT_TRUE(doc.open(document)) << doc.errorString().toStdString();
        doc.setContentSink(&stream);
        ASSERT_TRUE(doc.handOverContent());
        ASSERT_TRUE(stream.finish()) << stream.errorString().toStdString();
        EXPECT_EQ(stream.pageCount(), 1);
    }
    const QString landed = waitForPrintedPdf(queue, QStringLiteral("streamed_tags"), before);
    ASSERT_FALSE(landed.isEmpty()) << "no PDF came out of the queue";
    const QImage printed = printedPage(landed);
    ASSERT_FALSE(printed.isNull());
    DocxView view;
    ASSERT_TRUE(view.open(document));
    EXPECT_GT(inkCorrelation(view.pageImage(0, 40), printed), 0.8);
    QFile::remove(landed);

    EXPECT_FALSE(DocxPrinting::printerDevice(QStringLiteral("НетТакогоПринтера"), document, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("не найден"))) << error.toStdString();
}

} // namespace

namespace {

// A stream stopped after pages went to the queue: CUPS cannot take a begun job back, so the
// stream does not claim the pages were kept from the printer.
TEST_F(PrintQueueTest, StoppedStreamSaysWhatWasSent)
{
    const QStringList before = printedFolder().entryList({QStringLiteral("*.pdf")}, QDir::Files);
    QString error;
    std::unique_ptr<DocxPageStream::Device> device =
        DocxPrinting::printerDevice(queue, QStringLiteral("stopped_tags.docx"), &error);
    ASSERT_TRUE(device) << error.toStdString();
    auto watched = std::make_unique<BegunDevice>(std::move(device));
    std::future<void> begun = watched->begun();
    DocxPageStream stream(std::move(watched), QStringLiteral("tags"));
    DocxDocument doc;
    ASSERT_TRUE(giveUnfinishedPages(doc, stream, 3));
    // The run stops once the printer has begun.
    ASSERT_EQ(begun.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_FALSE(stream.finish());
    EXPECT_TRUE(stream.errorString().contains(QStringLiteral("могут быть напечатаны"))) << stream.errorString().toStdString();
    const QString landed = waitForPrintedPdf(queue, QStringLiteral("stopped_tags"), before);
    if (!landed.isEmpty())
        QFile::remove(landed);
}

} // namespace
