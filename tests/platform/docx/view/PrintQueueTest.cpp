#include "platform/docx/DocxDocument.h"
#include "platform/docx/view/DocxPageStream.h"
#include "platform/docx/view/DocxPrinting.h"
#include "platform/docx/view/DocxView.h"
#include "tests/support/CupsTestQueue.h"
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

int run(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return -1;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    return process.exitCode();
}

// How alike two pages' ink is, from -1 to 1: the correlation of their ink over small blocks, so
// that the printer's own way of drawing glyphs and hairlines does not count.
double inkCorrelation(const QImage &a, const QImage &b)
{
    const QSize blocks(a.width() / 4, a.height() / 4);
    const QImage x = a.convertToFormat(QImage::Format_Grayscale8).scaled(blocks, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage y = b.convertToFormat(QImage::Format_Grayscale8).scaled(blocks, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    const double n = double(blocks.width()) * blocks.height();
    for (int row = 0; row < blocks.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        for (int col = 0; col < blocks.width(); ++col) {
            const double u = 255 - p[col], v = 255 - q[col];
            sx += u;
            sy += v;
            sxx += u * u;
            syy += v * v;
            sxy += u * v;
        }
    }
    const double cov = sxy / n - sx / n * sy / n;
    const double varX = sxx / n - sx / n * sx / n, varY = syy / n - sy / n * sy / n;
    return varX > 0 && varY > 0 ? cov / std::sqrt(varX * varY) : 0;
}

QDir printedFolder()
{
    return QDir(QDir::home().filePath(QStringLiteral("PDF")));
}

// The PDF the queue writes for the job of that name sent after the files before were there,
// once complete; empty when none came. Tests run side by side, each with a queue of its own.
QString waitForPrintedPdf(const QString &queue, const QString &job, const QStringList &before)
{
    const QDir out = printedFolder();
    QString landed;
    QElapsedTimer waited;
    waited.start();
    while (landed.isEmpty() && waited.elapsed() < 60000) {
        for (const QString &name : out.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time))
            if (!before.contains(name) && name.contains(job)) {
                landed = out.filePath(name);
                break;
            }
        QThread::msleep(200);
    }
    if (landed.isEmpty())
        return landed;
    // The printer writes the file while the job runs: wait for the queue to be empty and the
    // file to stop growing (a loaded machine takes its time).
    qint64 size = -1;
    while (waited.elapsed() < 120000) {
        QString jobs;
        run(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue}, &jobs);
        const qint64 now = QFileInfo(landed).size();
        if (jobs.trimmed().isEmpty() && now > 0 && now == size)
            break;
        size = now;
        QThread::msleep(500);
    }
    return landed;
}

// The first page the queue printed, at 40 dots per inch: the queue turns text into outlines, so
// pages are compared as pictures.
QImage printedPage(const QString &landed)
{
    QTemporaryDir dir;
    if (run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), landed, dir.filePath(QStringLiteral("page"))})
        != 0)
        return QImage();
    return QImage(dir.filePath(QStringLiteral("page.png")));
}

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
