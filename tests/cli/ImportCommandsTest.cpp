#include "app/goods/DataFile.h"
#include "app/goods/GoodsTable.h"
#include "platform/codepage/CodePage.h"
#include "shared/importsettings/ImportSettingsKeys.h"
#include "shared/importwindow/ImportOptions.h"
#include "support/qtprinters.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The built tool and libraries of the program directory, run as a script would run them.
class CliImportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GoodsTable table;
        table.Resize(3, 2);
        table.SetCell(1, 0, QStringLiteral("Наименование"));
        table.SetCell(2, 0, QStringLiteral("Цена"));
        table.SetCell(1, 1, QStringLiteral("старое"));
        ASSERT_TRUE(DataFile::SaveToFile(table, m_dir.filePath(QStringLiteral("db.cnn"))));
    }
    int run(const QStringList &args)
    {
        QProcess process;
        process.start(QStringLiteral(DIST_DIR "/pricella-cli"), args);
        EXPECT_TRUE(process.waitForFinished(60000));
        m_out = QString::fromUtf8(process.readAllStandardOutput());
        m_err = QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QByteArray dbBytes()
    {
        QFile file(m_dir.filePath(QStringLiteral("db.cnn")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void saveSettings(const QString &dataFile, const QString &sourceName)
    {
        ImportSettingsFile settings(m_dir.filePath(QStringLiteral("TXTLOAD")));
        ImportOptions options;
        options.fields = {{QStringLiteral("Наименование"), true, 0}, {QStringLiteral("Цена"), true, 1}};
        options.mode = LoadMode::Clear;
        options.modePanel = true;
        options.sourcePanel = true;
        options.sourceName = sourceName;
        ASSERT_TRUE(SaveImportSettings(settings, dataFile, ImportKind::Text, options, 1,
                                       {{ImportKeys::separator(), QStringLiteral(";")}}));
    }

    QTemporaryDir m_dir;
    QString m_out;
    QString m_err;
};

TEST_F(CliImportTest, ImportRunsTheSavedSettingsAndSavesTheTable)
{
    const QString data = write(QStringLiteral("price.txt"), CodePage::toWindows1251(QStringLiteral("Чай;100\nКофе;200\n")));
    saveSettings(data, QStringLiteral("Прайс"));
    ASSERT_EQ(run({QStringLiteral("import"), QStringLiteral("--dir"), m_dir.path(), data}), 0) << m_err.toStdString();
    GoodsTable table;
    ASSERT_TRUE(DataFile::LoadFromFile(table, m_dir.filePath(QStringLiteral("db.cnn"))));
    ASSERT_EQ(table.RowCountWithHeader(), 4);
    EXPECT_EQ(table.Cell(1, 1), QStringLiteral("Чай"));
    EXPECT_EQ(table.Cell(2, 2), QStringLiteral("200"));

    ASSERT_EQ(run({QStringLiteral("sources"), QStringLiteral("--dir"), m_dir.path()}), 0) << m_err.toStdString();
    EXPECT_EQ(m_out, QStringLiteral("Прайс\t") + data + QLatin1Char('\n'));
}

TEST_F(CliImportTest, AFileThatCannotBeReadLeavesTheTableAsItWas)
{
    const QByteArray before = dbBytes();
    EXPECT_EQ(run({QStringLiteral("import"), QStringLiteral("--dir"), m_dir.path(), m_dir.filePath(QStringLiteral("нет.txt"))}), 1);
    EXPECT_TRUE(m_err.contains(QStringLiteral("Не удалось прочитать файл"))) << m_err.toStdString();
    EXPECT_EQ(dbBytes(), before);
    EXPECT_EQ(run({QStringLiteral("import"), QStringLiteral("--dir"), m_dir.path(), write(QStringLiteral("a.csv"), "x")}), 2);
    EXPECT_EQ(dbBytes(), before);
}

} // namespace

namespace {

TEST_F(CliImportTest, ImportReadsADbaseTableByItsSavedSettings)
{
    const QString data = m_dir.filePath(QStringLiteral("Товары.dbf"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FIXTURES_DIR "/goods_cp866.dbf"), data));
    ImportSettingsFile settings(m_dir.filePath(QStringLiteral("DBFLOAD")));
    ImportOptions options;
    options.fields = {{QStringLiteral("Наименование"), true, 0}, {QStringLiteral("Цена"), true, 1}};
    options.mode = LoadMode::Clear;
    options.modePanel = true;
    ASSERT_TRUE(SaveImportSettings(settings, data, ImportKind::Database, options, 1,
                                   {{ImportKeys::bdeChecked(), QStringLiteral("true")}}));

    ASSERT_EQ(run({QStringLiteral("import"), QStringLiteral("--dir"), m_dir.path(), data}), 0) << m_err.toStdString();
    GoodsTable table;
    ASSERT_TRUE(DataFile::LoadFromFile(table, m_dir.filePath(QStringLiteral("db.cnn"))));
    ASSERT_EQ(table.RowCountWithHeader(), 10);
    EXPECT_EQ(table.Cell(1, 1), QStringLiteral("Молоко \"Луговое\" 3,2% 930 мл"));
    EXPECT_EQ(table.Cell(2, 8), QStringLiteral("14.70"));
}

TEST_F(CliImportTest, ADamagedDbaseTableExitsWithTheReasonAndLeavesTheTable)
{
    const QByteArray before = dbBytes();
    const QString data = write(QStringLiteral("broken.dbf"), QByteArray(40, '\x03'));
    EXPECT_EQ(run({QStringLiteral("import"), QStringLiteral("--dir"), m_dir.path(), data}), 1);
    EXPECT_TRUE(m_err.contains(QStringLiteral("не загружена"))) << m_err.toStdString();
    EXPECT_TRUE(m_err.contains(QStringLiteral("broken.dbf")));
    EXPECT_EQ(dbBytes(), before);
}

} // namespace
