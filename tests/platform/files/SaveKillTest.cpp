// A save killed at any moment leaves the old or the new file, whole.
#include "app/goods/DataFile.h"
#include "app/goods/GoodsTable.h"
#include "app/settings/Tunes.h"
#include "app/printing/FirmName.h"
#include "support/qtprinters.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int Kills = 50;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

struct Versions
{
    std::function<bool(const QString &)> saveOld;
    std::function<bool(const QString &)> saveNew;
    int longestPauseMicroseconds = 8000; // a few saves' time, so kills fall in every phase
};

// Saves the two versions in turn in a child process, kills it after a random pause, and checks
// what is left under the file's name.
void killWhileSaving(const char *fileName, const Versions &versions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(fileName));
    ASSERT_TRUE(versions.saveNew(path));
    const QByteArray newBytes = readAll(path);
    ASSERT_TRUE(versions.saveOld(path));
    const QByteArray oldBytes = readAll(path);
    ASSERT_NE(oldBytes, newBytes);

    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    int sawOld = 0;
    int sawNew = 0;
    for (int kill = 0; kill < Kills; ++kill) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                versions.saveNew(path);
                versions.saveOld(path);
            }
        }
        usleep(useconds_t(random.bounded(200, versions.longestPauseMicroseconds)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        const QByteArray left = readAll(path);
        ASSERT_TRUE(left == oldBytes || left == newBytes)
            << fileName << ", kill " << kill << " (seed " << seed << "): " << left.size() << " bytes, expected "
            << oldBytes.size() << " or " << newBytes.size();
        (left == oldBytes ? sawOld : sawNew)++;
        // What the killed save left beside it is its own temporary file, never the target's name.
        const QStringList entries = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        ASSERT_LE(entries.size(), 2) << entries.join(QLatin1Char(' ')).toStdString();
        for (const QString &entry : entries) {
            if (entry != QString::fromLatin1(fileName))
                QFile::remove(dir.filePath(entry));
        }
    }
    std::printf("%s: %d kills left the old file, %d the new one\n", fileName, sawOld, sawNew);
}

void fillTable(GoodsTable &table, int rows, const QString &text)
{
    table.Resize(8, rows);
    for (int col = 1; col < 8; ++col)
        for (int row = 0; row < rows; ++row)
            table.SetCell(col, row, text + QString::number(row));
}

} // namespace

TEST(SaveKillTest, DataFile)
{
    // Large enough that kills land inside the writes, not only between saves.
    GoodsTable before;
    GoodsTable after;
    fillTable(before, 20000, QStringLiteral("Молоко "));
    fillTable(after, 20001, QStringLiteral("Кефир "));
    killWhileSaving("db.cnn", {[&](const QString &path) { return DataFile::SaveToFile(before, path); },
                               [&](const QString &path) { return DataFile::SaveToFile(after, path); }, 60000});
}

TEST(SaveKillTest, Settings)
{
    TTunes before;
    before.ResetSettings();
    TTunes after = before;
    after.SetSetting(QStringLiteral("Цвет главной таблицы"), 255);
    killWhileSaving("tune.txt", {[&](const QString &path) { return before.WriteSettingsFile(path); },
                                 [&](const QString &path) { return after.WriteSettingsFile(path); }});
}

TEST(SaveKillTest, FirmName)
{
    killWhileSaving("firm.txt",
                    {[](const QString &path) { return FirmName::saveTo(path, QStringLiteral("ООО \"Ромашка\"")); },
                     [](const QString &path) { return FirmName::saveTo(path, QStringLiteral("ИП Иванов")); }});
}
