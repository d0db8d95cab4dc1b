#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

// Documents written by Word and other programs (tests/data/external/documents), laid out by us
// and by LibreOffice: scripts/fidelity.sh pairs their words page by page. The corpus is held at
// what it reached; a change that places words worse than that fails here.
namespace {

constexpr double MedianShare = 97.0;    // per file: LibreOffice's words within 2 pt of ours, per cent
constexpr double FilesAt90 = 80.0;      // per cent of the files with 90 per cent or more of them
constexpr double SamePageCount = 95.0;  // per cent of the files

TEST(DocxFidelityTest, CorpusStandsWhereLibreOfficePutsIt)
{
    for (const char *tool : {"soffice", "pdftotext", "python3"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    const QString script = QFileInfo(QStringLiteral(TEST_DATA_DIR "/../../scripts/fidelity.sh")).absoluteFilePath();
    QProcess run;
    run.start(QStringLiteral("bash"), {script, QStringLiteral("--cli"), QStringLiteral(DIST_DIR "/pricella-cli"),
                                       QStringLiteral(TEST_DATA_DIR "/external/documents")});
    ASSERT_TRUE(run.waitForFinished(1800000)) << "the comparison did not finish";
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    static const QRegularExpression summary(QStringLiteral(
        "summary median=([\\d.]+) at90=([\\d.]+) samepages=([\\d.]+) failed=(\\d+) compared=(\\d+)"));
    const QRegularExpressionMatch m = summary.match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    const std::string table = out.toStdString();
    EXPECT_GE(m.captured(5).toInt(), 170) << "LibreOffice converted too few of the documents\n" << table;
    EXPECT_EQ(m.captured(4).toInt(), 0) << "documents we failed on or hung\n" << table;
    EXPECT_GE(m.captured(1).toDouble(), MedianShare) << table;
    EXPECT_GE(m.captured(2).toDouble(), FilesAt90) << table;
    EXPECT_GE(m.captured(3).toDouble(), SamePageCount) << table;
}

} // namespace
