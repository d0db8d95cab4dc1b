/*
 * Checks that a save through AtomicFile either replaces the target whole or leaves it as it was.
 * Most tests put known bytes under a name in a temporary folder, save over them, and then compare
 * both the target and the listing of the folder, since a forgotten temporary file is a failure
 * too. Failures come from a missing folder, from faults injected at a chosen step and from a disk
 * with no room, and each must give its exact Russian message.
 */
#include "platform/files/AtomicFile.h"
#include "platform/files/AtomicFileFaults.h"
#include "support/FullDisk.h"
#include "support/qtprinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as a marker, so a lost target is told apart from an empty
    // one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeRaw(const QString &path, const QByteArray &bytes)
{
    // A failed assertion here leaves only this helper; the calling test is marked as failed but
    // goes on.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList entries(const QString &dir)
{
    // Temporary files begin with a dot, so without the hidden entries a leftover would go unseen.
    // Sorting by name lets the tests compare whole lists.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

TEST(AtomicFileTest, ReplacesTheFileWholeAndLeavesNothingBeside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db.cnn"));
    // The old content is much longer than the new, so writing over it in place would leave a
    // visible tail.
    writeRaw(path, QByteArray(525, 'o'));
    ::chmod(QFile::encodeName(path).constData(), 0640);

    AtomicFile file(path);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write("new ") && file.write(QByteArray("content")));
    EXPECT_EQ(readAll(path), QByteArray(525, 'o')) << "nothing changes before commit";
    ASSERT_TRUE(file.commit()) << file.errorString().toStdString();

    EXPECT_EQ(readAll(path), "new content");
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("db.cnn")});
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << "the new file keeps the old one's mode";
}

TEST(AtomicFileTest, AFileNotCommittedLeavesTheTargetAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tune.txt"));
    writeRaw(path, "old");
    {
        // The block ends the object's life without a commit, and its destructor has to drop the
        // temporary file.
        AtomicFile file(path);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("half"));
    }
    EXPECT_EQ(readAll(path), "old");
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("tune.txt")});
}

TEST(AtomicFileTest, ASymbolicLinkKeepsPointingAtTheReplacedFile)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.txt"));
    const QString link = dir.filePath(QStringLiteral("firm.txt"));
    writeRaw(real, "old");
    ASSERT_TRUE(QFile::link(real, link));
    // Renaming onto the link's own path would replace the link with a plain file, so the save has
    // to work on the file it points to.
    ASSERT_TRUE(AtomicFile::save(link, "new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(real), "new");
}

TEST(AtomicFileTest, AMissingFolderIsReportedInRussian)
{
    QTemporaryDir dir;
    QString error;
    // The folder in the middle of the path is never created.
    const QString path = dir.filePath(QStringLiteral("нет/db.cnn"));
    EXPECT_FALSE(AtomicFile::save(path, "x", &error));
    EXPECT_EQ(error, QStringLiteral("Не удалось сохранить файл %1: папка не найдена.").arg(path));
}

TEST(AtomicFileTest, TemporariesOfAKilledSaveAreSweptByTheNextSave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db.cnn"));
    const QString killed = dir.filePath(QStringLiteral(".db.cnn.Ab12Cd"));
    const QString running = dir.filePath(QStringLiteral(".db.cnn.Zz99Yy"));
    const QString otherFile = dir.filePath(QStringLiteral(".tune.txt.Qq11Ww"));
    writeRaw(killed, "killed a moment ago");
    writeRaw(running, "another copy still saving");
    writeRaw(otherFile, "another file's save");
    // A save still running holds its temporary file locked; a killed one holds nothing.
    const int held = ::open(QFile::encodeName(running).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // The lock belongs to this open descriptor and not to the process, so it holds off the save
    // below although both run in the same process.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    AtomicFile file(path);
    ASSERT_TRUE(file.open());
    EXPECT_FALSE(QFileInfo::exists(killed)) << "swept when the next save of the same file starts";
    ASSERT_TRUE(file.write("table") && file.commit());
    // Two temporaries stay: one is locked, the other carries the name of a different target.
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral(".db.cnn.Zz99Yy"), QStringLiteral(".tune.txt.Qq11Ww"),
                                                QStringLiteral("db.cnn")}));
    ::close(held);
    // Closing the descriptor gave up the lock, so this save may sweep the file that the previous
    // one had to spare.
    ASSERT_TRUE(AtomicFile::save(path, "table again"));
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral(".tune.txt.Qq11Ww"), QStringLiteral("db.cnn")}));
}

struct FaultCase
{
    AtomicFile::Step step;
    int error;
    // How many bytes the write step lets through before the error comes; zero fails it at once.
    qint64 afterBytes;
    // The end of the expected message, in UTF-8 and without the full stop that the test adds.
    const char *reason;
};

// GoogleTest finds this by name and uses it to describe a parameter; otherwise it would print raw
// bytes.
void PrintTo(const FaultCase &c, std::ostream *os)
{
    *os << "step " << int(c.step) << ", errno " << c.error << " after " << c.afterBytes << " bytes";
}

class AtomicFileFaultTest : public testing::TestWithParam<FaultCase>
{
protected:
    // Runs after a failed assertion as well, so a fault that never fired cannot reach the next
    // test.
    void TearDown() override { AtomicFileFaults::clear(); }
};

TEST_P(AtomicFileFaultTest, AFailedStepKeepsTheOldFileAndSaysWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db.cnn"));
    writeRaw(path, QByteArray(525, 'o'));
    AtomicFileFaults::failNext(GetParam().step, GetParam().error, GetParam().afterBytes);

    QString error;
    EXPECT_FALSE(AtomicFile::save(path, QByteArray(20000, 'n'), &error));
    // Both values go into one arg call, so a percent sign in the path is not taken for a
    // placeholder.
    EXPECT_EQ(error, QStringLiteral("Не удалось сохранить файл %1: %2.").arg(path, QString::fromUtf8(GetParam().reason)));
    EXPECT_EQ(readAll(path), QByteArray(525, 'o'));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("db.cnn")});

    // The fault fired once; the next save goes through.
    EXPECT_TRUE(AtomicFile::save(path, "n"));
    EXPECT_EQ(readAll(path), "n");
}

// With 20000 bytes to save, the write faults fall at the start, partway through and one byte
// before the end. The later steps fail when all the data is already written, yet the old file must
// still survive.
INSTANTIATE_TEST_SUITE_P(Steps, AtomicFileFaultTest, testing::Values(
    FaultCase{AtomicFile::Step::Open, EACCES, 0, "нет прав на запись в эту папку"},
    FaultCase{AtomicFile::Step::Write, ENOSPC, 0, "на диске нет места"},
    FaultCase{AtomicFile::Step::Write, ENOSPC, 4096, "на диске нет места"},
    FaultCase{AtomicFile::Step::Write, EIO, 19999, "ошибка ввода-вывода диска"},
    FaultCase{AtomicFile::Step::Sync, ENOSPC, 0, "на диске нет места"},
    FaultCase{AtomicFile::Step::Sync, EDQUOT, 0, "превышена квота на диске"},
    FaultCase{AtomicFile::Step::Close, EIO, 0, "ошибка ввода-вывода диска"},
    FaultCase{AtomicFile::Step::Rename, EROFS, 0, "диск доступен только для чтения"}));

TEST(AtomicFileTest, AFullDiskFailsSmallAndLargeSavesAndKeepsTheOldFile)
{
    FullDisk disk;
    const QString path = disk.file(QStringLiteral("db.cnn"));
    // The old file has to be in place before the disk is filled, as afterwards there is no room to
    // write it.
    writeRaw(path, QByteArray(525, 'o'));
    disk.fill();
    // The full disk is arranged in one of two ways, and the system reports a different error for
    // each.
    const QString reason = disk.isTmpfs() ? QStringLiteral("на диске нет места")
                                          : QStringLiteral("файл больше, чем разрешено записывать");
    // Even one byte must fail, though it is smaller than the file it would replace; the largest
    // size is 1048576 bytes.
    for (const qsizetype size : {qsizetype(1), qsizetype(525), qsizetype(1 << 20)}) {
        QString error;
        EXPECT_FALSE(AtomicFile::save(path, QByteArray(size, 'n'), &error)) << size;
        EXPECT_EQ(error, QStringLiteral("Не удалось сохранить файл %1: %2.").arg(path, reason));
    }
    disk.release();
    EXPECT_EQ(readAll(path), QByteArray(525, 'o'));
    EXPECT_EQ(entries(disk.path()), QStringList{QStringLiteral("db.cnn")});
}
