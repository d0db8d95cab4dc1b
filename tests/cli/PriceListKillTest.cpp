// A price list run killed at any moment leaves the old list or the new one, never the bare
// template, and the next run removes what the killed one left beside it.
#include "app/goods/DataFile.h"
#include "app/goods/GoodsTable.h"
#include "platform/docx/DocxDocument.h"
#include "platform/xlsx/XlsxWorkbook.h"
#include "support/qtprinters.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

// Enough repetitions for the random delays to spread over the length of a run; each one costs a
// process start and a reopened list.
constexpr int Kills = 50;

// An unopenable file gives a marker text instead of empty bytes, so it cannot pass for an empty
// file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The ASSERT macros return from this helper only; the calling test carries on after a failure
// here. The file is closed when the helper returns, so the bytes are in place before a process is
// started on them.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The parameter is the editor name. It is passed to the tool as --editor and also decides which
// output file is expected and how it is read.
class PriceListKillTest : public testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        // Enough rows that a run lasts long enough for kills to land in every phase of it.
        GoodsTable table;
        // One header row and 3000 goods, each marked "+" so that it belongs in the list. Row 7,
        // for example, becomes "Товар 7" with price "7,50" and code 100007.
        table.Resize(4, 3001);
        const QStringList header{QString(), QStringLiteral("Наименование"), QStringLiteral("Цена"), QStringLiteral("Код")};
        for (int col = 0; col < 4; ++col)
            table.SetCell(col, 0, header[col]);
        for (int row = 1; row < 3001; ++row) {
            table.SetCell(0, row, QStringLiteral("+"));
            table.SetCell(1, row, QStringLiteral("Товар %1").arg(row));
            table.SetCell(2, row, QStringLiteral("%1,50").arg(row));
            table.SetCell(3, row, QString::number(100000 + row));
        }
        ASSERT_TRUE(DataFile::SaveToFile(table, dir.filePath(QStringLiteral("db.cnn"))));
    }

    // Starts the built tool and returns without waiting, so the caller can kill it midway. The
    // caller owns the process object; both callers put it in a unique_ptr.
    QProcess *start(const QString &fields)
    {
        auto *process = new QProcess;
        process->start(QStringLiteral(DIST_DIR "/pricella-cli"),
                       {QStringLiteral("pricelist"), QStringLiteral("--dir"), dir.path(), QStringLiteral("--editor"),
                        QString::fromLatin1(GetParam()), QStringLiteral("--fields"), fields});
        return process;
    }

    // Waits up to two minutes for a whole run. The exit status is tested before the exit code
    // because the code means nothing after a crash. On failure the tool's error output goes into
    // the test log.
    bool runToEnd(const QString &fields)
    {
        std::unique_ptr<QProcess> process(start(fields));
        const bool done = process->waitForFinished(120000) && process->exitStatus() == QProcess::NormalExit
                          && process->exitCode() == 0;
        EXPECT_TRUE(done) << process->readAllStandardError().toStdString();
        return done;
    }

    /// "old" (one column), "new" (two columns), "template" (no table) or what else is there.
    QString whatListIs(const QString &path)
    {
        // Each format is told apart by its content: no table means the bare template, and an empty
        // second header cell means the list was made with one field.
        if (QString::fromLatin1(GetParam()) == u"word") {
            DocxDocument document;
            if (!document.open(path))
                return QStringLiteral("unreadable: ") + document.errorString();
            if (document.tableCount() == 0)
                return QStringLiteral("template");
            return document.cellText(1, 1, 2).isEmpty() ? QStringLiteral("old") : QStringLiteral("new");
        }
        XlsxWorkbook book;
        if (!book.open(path))
            return QStringLiteral("unreadable: ") + book.errorString();
        // The heading row of the sheet is row 5, with the name in column 1. Without that heading
        // the sheet counts as the template; a second heading in column 2 marks the two-field list.
        if (book.cellText(0, 5, 1) != u"Наименование")
            return QStringLiteral("template");
        return book.cellText(0, 5, 2).isEmpty() ? QStringLiteral("old") : QStringLiteral("new");
    }

    // Names starting with a dot are how this test recognises temporary files left beside the list.
    // QDir::Hidden is needed, or entryList would skip them.
    QStringList hiddenFiles() const
    {
        return QDir(dir.path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    }

    QTemporaryDir dir;
};

TEST_P(PriceListKillTest, AKilledRunLeavesTheOldOrTheNewListNeverTheTemplate)
{
    // The two editors write different files, so the expected name follows the parameter.
    const QString output = dir.filePath(QString::fromLatin1(GetParam()) == u"word" ? QStringLiteral("Прайс-лист.doc")
                                                                                   : QStringLiteral("Прайс-лист.xls"));
    const QString oldFields = QStringLiteral("Наименование");
    const QString newFields = QStringLiteral("Наименование,Цена");
    // A completed one-field run supplies the old list. Its bytes are kept so that the loop can put
    // the same starting state back before each kill.
    ASSERT_TRUE(runToEnd(oldFields));
    ASSERT_EQ(whatListIs(output), QStringLiteral("old"));
    const QByteArray oldList = readAll(output);
    // Taken after the first whole run and compared again at the end. The comparison covers the
    // file names, not their contents.
    const QStringList templates = QDir(dir.path()).entryList({QStringLiteral("Шаблон*")}, QDir::Files);

    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(runToEnd(newFields));
    // Timed on the two-field run, the same one that is killed later. The floor of 20 ms keeps the
    // range of random delays from collapsing to zero.
    const int runMilliseconds = int(std::max<qint64>(timer.elapsed(), 20));
    ASSERT_EQ(whatListIs(output), QStringLiteral("new"));

    // The seed is printed with a failure, together with the measured run time, since both are
    // needed to get the same delays again.
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    int sawOld = 0;
    int sawNew = 0;
    int leftBehind = 0;
    for (int kill = 0; kill < Kills; ++kill) {
        // Restores the old list, but leaves hidden files from earlier kills where they are.
        writeAll(output, oldList);
        std::unique_ptr<QProcess> process(start(newFields));
        // The process id is valid only once the process has started; an id of 0 given to kill
        // would signal the test's own process group.
        ASSERT_TRUE(process->waitForStarted());
        // Milliseconds times 1100 gives microseconds up to 110% of the measured run. For 200 ms
        // the delay is 0 to 219999 µs, so some kills can come after the list is finished.
        usleep(useconds_t(random.bounded(runMilliseconds * 1100)));
        ::kill(pid_t(process->processId()), SIGKILL);
        // The list is read only after the process is gone, so nothing is still writing to it.
        process->waitForFinished();
        const QString what = whatListIs(output);
        ASSERT_TRUE(what == u"old" || what == u"new")
            << "kill " << kill << " after a run of " << runMilliseconds << " ms (seed " << seed << "): " << what.toStdString();
        (what == u"old" ? sawOld : sawNew)++;
        // Counts the rounds that end with some hidden file present, which may stem from an earlier
        // kill. The number is printed, not checked.
        leftBehind += hiddenFiles().isEmpty() ? 0 : 1;
    }
    std::printf("%s: %d kills left the old list, %d the new one; %d left a temporary file\n", GetParam(), sawOld,
                sawNew, leftBehind);

    // The next whole run clears what killed runs left, and the templates are as they were.
    ASSERT_TRUE(runToEnd(newFields));
    EXPECT_EQ(hiddenFiles(), QStringList());
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("Шаблон*")}, QDir::Files), templates);
}

// The values go straight to --editor, and the strings compared with GetParam() in the fixture must
// match them.
INSTANTIATE_TEST_SUITE_P(BothEditors, PriceListKillTest, testing::Values("word", "excel"));

} // namespace
