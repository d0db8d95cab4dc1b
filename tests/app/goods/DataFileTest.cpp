#include "app/goods/GoodsTable.h"
#include "shared/codepage/CodePage.h"
#include "support/qtprinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray int32(qint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((quint32(v) >> (8 * i)) & 0xff);
    return b;
}

QByteArray cell(const QString &text)
{
    const QByteArray bytes = CodePage::toWindows1251(text);
    return char(bytes.size()) + bytes;
}

// The example of the file layout: one field Цена, one data row marked "+" with price 10.
QByteArray exampleFile(qint32 priceWidth = 64)
{
    return int32(2) + int32(2) + int32(25) + cell(QString()) + cell(QStringLiteral("+")) + int32(priceWidth)
           + cell(QStringLiteral("Цена")) + cell(QStringLiteral("10"));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void fillSample(GoodsTable &table)
{
    table.SetCell(1, 0, QStringLiteral("Цена"));
    table.SetCell(0, 1, QStringLiteral("+"));
    table.SetCell(1, 1, QStringLiteral("10"));
}

} // namespace

TEST(DataFileTest, WritesTheExampleByteForByte)
{
    GoodsTable table;
    fillSample(table);
    const QByteArray bytes = table.Serialize();
    EXPECT_EQ(bytes.size(), 27);
    EXPECT_EQ(bytes, exampleFile());
}

TEST(DataFileTest, RoundTripKeepsOrderWidthsNamesMarksAndValues)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db.cnn"));
    GoodsTable table;
    fillSample(table);
    table.AddField(QStringLiteral("Наименование"));
    table.AddRow();
    table.SetCell(2, 2, QStringLiteral("Сыр «Российский» №1"));
    table.SetCell(0, 2, QStringLiteral("12"));
    table.SetColumnWidth(1, 0);
    table.SetColumnWidth(0, 40);
    table.SetCell(0, 0, QStringLiteral("x"));
    ASSERT_TRUE(table.SaveToFile(path));

    GoodsTable loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path));
    EXPECT_EQ(loaded.ColumnCount(), 3);
    EXPECT_EQ(loaded.RowCount(), 3);
    EXPECT_EQ(loaded.Cell(2, 2), QStringLiteral("Сыр «Российский» №1"));
    EXPECT_EQ(loaded.Cell(0, 2), QStringLiteral("12"));
    EXPECT_EQ(loaded.Cell(0, 0), QString());
    EXPECT_EQ(loaded.ColumnWidth(0), 25);
    EXPECT_EQ(loaded.ColumnWidth(1), 0);
    EXPECT_EQ(loaded.ColumnWidth(2), 64);
}

TEST(DataFileTest, CellsAreCutTo255CharactersNotBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db.cnn"));
    GoodsTable table;
    fillSample(table);
    table.AddRow();
    table.AddRow();
    const QString exact(255, QChar(0x0416));
    table.SetCell(1, 2, exact);
    table.SetCell(1, 3, exact + QStringLiteral("Я"));
    table.SetCell(1, 1, QString(300, QLatin1Char('x')));
    EXPECT_EQ(table.Cell(1, 1).size(), 300);
    ASSERT_TRUE(table.SaveToFile(path));
    GoodsTable loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path));
    EXPECT_EQ(loaded.Cell(1, 2), exact);
    EXPECT_EQ(loaded.Cell(1, 3), exact);
    EXPECT_EQ(loaded.Cell(1, 1), QString(255, QLatin1Char('x')));
}

TEST(DataFileTest, FourteenByteFileIsOnlyTheMarksColumn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db.cnn"));
    const QByteArray bytes = int32(1) + int32(2) + int32(25) + cell(QString()) + cell(QString());
    ASSERT_EQ(bytes.size(), 14);
    writeFile(path, bytes);
    GoodsTable table;
    fillSample(table);
    ASSERT_TRUE(table.LoadFromFile(path));
    EXPECT_EQ(table.ColumnCount(), 1);
    EXPECT_EQ(table.RowCount(), 2);
    EXPECT_EQ(table.Cell(0, 1), QString());
}

TEST(DataFileTest, MissingFileKeepsCellsButResetsTheMarksColumn)
{
    QTemporaryDir dir;
    GoodsTable table;
    fillSample(table);
    table.SetCell(0, 0, QStringLiteral("x"));
    table.SetColumnWidth(0, 90);
    EXPECT_TRUE(table.LoadFromFile(dir.filePath(QStringLiteral("none.cnn"))));
    EXPECT_EQ(table.Cell(1, 1), QStringLiteral("10"));
    EXPECT_EQ(table.Cell(0, 0), QString());
    EXPECT_EQ(table.ColumnWidth(0), 25);
}

TEST(DataFileTest, DamagedFilesAreRefusedAndTheTableKept)
{
    struct Case { const char *what; QByteArray bytes; };
    const QByteArray good = exampleFile();
    const Case cases[] = {
        {"empty", QByteArray()},
        {"header cut", good.left(6)},
        {"cell cut", good.left(26)},
        {"length past end", good.left(22) + char(40) + "ab"},
        {"no columns", int32(0) + int32(2)},
        {"negative rows", int32(2) + int32(-5) + good.mid(8)},
        {"one row", int32(2) + int32(1) + good.mid(8)},
        {"absurd counts", int32(0x7fffffff) + int32(0x7fffffff) + good.mid(8)},
        {"absurd rows", int32(2) + int32(100000000) + good.mid(8)},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db.cnn"));
    for (const Case &c : cases) {
        writeFile(path, c.bytes);
        GoodsTable table;
    fillSample(table);
        table.AddField(QStringLiteral("Код"));
        EXPECT_FALSE(table.LoadFromFile(path)) << c.what;
        EXPECT_TRUE(table.errorString().startsWith(QStringLiteral("Файл db.cnn повреждён"))) << c.what;
        EXPECT_EQ(table.ColumnCount(), 3) << c.what;
        EXPECT_EQ(table.Cell(1, 1), QStringLiteral("10")) << c.what;
    }
}

TEST(DataFileTest, FailedSaveKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/db.cnn"));
    GoodsTable table;
    fillSample(table);
    EXPECT_FALSE(table.SaveToFile(path));
    EXPECT_FALSE(table.errorString().isEmpty());

    const QString good = dir.filePath(QStringLiteral("db.cnn"));
    ASSERT_TRUE(table.SaveToFile(good));
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    table.SetCell(1, 1, QStringLiteral("99"));
    const bool saved = table.SaveToFile(good);
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (saved)
        GTEST_SKIP() << "running as a user who may write anywhere";
    GoodsTable loaded;
    ASSERT_TRUE(loaded.LoadFromFile(good));
    EXPECT_EQ(loaded.Cell(1, 1), QStringLiteral("10"));
}
