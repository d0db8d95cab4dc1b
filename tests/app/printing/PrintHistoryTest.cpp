/*
 * Checks the history of printed rows, an SQLite file that remembers the texts last printed for
 * each key. Rows are collected from a goods table with rowsOf and stored by record as one batch;
 * MarkChangedRows later compares the table with the stored texts and rewrites the mark column. The
 * later tests damage the file, limit its size and kill a recording process, to show that a batch
 * is stored whole or not at all and that an unreadable file is set aside, not lost. Each test has
 * its own temporary directory.
 */
#include "app/goods/GoodsTable.h"
#include "app/printing/PrintHistory.h"
#include "support/qtprinters.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Columns: marks, Наименование, Цена, Код.
QStringList list(std::initializer_list<const char *> texts)
{
    QStringList result;
    for (const char *text : texts)
        result << QString::fromUtf8(text);
    return result;
}

// Row 0 of the table is the header, so data row r goes to table row r + 1. Each inner list must
// have four texts, because the columns are read without a check. Another keyName gives a table
// without the usual key column.
void fill(GoodsTable &table, const std::vector<std::vector<const char *>> &rows,
          const QString &keyName = QStringLiteral("Код"))
{
    table.Resize(4, int(rows.size()) + 1);
    const QStringList header{QString(), QStringLiteral("Наименование"), QStringLiteral("Цена"), keyName};
    for (int col = 0; col < 4; ++col)
        table.SetCell(col, 0, header[col]);
    for (int r = 0; r < int(rows.size()); ++r) {
        for (int col = 0; col < 4; ++col)
            table.SetCell(col, r + 1, QString::fromUtf8(rows[size_t(r)][size_t(col)]));
    }
}

QStringList marks(const GoodsTable &table)
{
    QStringList list;
    for (int row = 1; row < table.RowCountWithHeader(); ++row)
        list << table.Cell(0, row);
    return list;
}

// Walks the table with its own cursor, which is why the table is not const, and moves it to the
// end. Unmarked rows are taken too. A row for which rowAtCursor gives nothing, such as one without
// a key, is left out.
std::vector<PrintedRow> rowsOf(GoodsTable &table)
{
    std::vector<PrintedRow> rows;
    const int key = PrintHistory::keyColumn(table);
    for (table.First(); !table.Eof(); table.Next()) {
        if (auto row = PrintHistory::rowAtCursor(table, key, QDateTime::currentDateTime()))
            rows.push_back(*row);
    }
    return rows;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class PrintHistoryTest : public testing::Test
{
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("printed.sqlite")); }
    // Opens the history anew for each batch and closes it on return, so the tests can read or
    // overwrite the file's bytes right afterwards.
    void record(GoodsTable &table)
    {
        PrintHistory history(path());
        ASSERT_TRUE(history.open()) << history.errorString().toStdString();
        ASSERT_TRUE(history.record(rowsOf(table))) << history.errorString().toStdString();
    }
    // Runs the marking on the table and returns the resulting mark column. It also checks that the
    // first line of the message gives the same number as result.marked.
    QStringList markChanged(GoodsTable &table, QString *notice = nullptr)
    {
        ChangedMarks result;
        QString error;
        EXPECT_TRUE(MarkChangedRows(table, path(), result, notice, &error)) << error.toStdString();
        EXPECT_EQ(ChangedMarksText(result, table).section(QLatin1Char('\n'), 0, 0),
                  QStringLiteral("Изменились: %1").arg(result.marked));
        return marks(table);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(PrintHistoryTest, KeepsTheLastPrintedTextsOfEachKey)
{
    GoodsTable table;
    fill(table, {{"+", "Хлеб", "45,50", "125"}, {"+", "Сахар", "80", "2002"}});
    record(table);
    // Only the price changes. The second batch must replace the stored row of key 125, so the size
    // stays 2 and the price found is the later one.
    table.SetCell(2, 1, QStringLiteral("47,00"));
    record(table);

    PrintHistory history(path());
    ASSERT_TRUE(history.open(true));
    EXPECT_EQ(history.size(), 2);
    const std::optional<PrintedRow> bread = history.find(QStringLiteral("125"));
    ASSERT_TRUE(bread);
    EXPECT_EQ(bread->fields.value(QStringLiteral("Цена")), QStringLiteral("47,00"));
    EXPECT_EQ(bread->fields.value(QStringLiteral("Наименование")), QStringLiteral("Хлеб"));
    EXPECT_LE(bread->printed.secsTo(QDateTime::currentDateTime()), 60);
    EXPECT_FALSE(history.find(QStringLiteral("999")));
}

TEST_F(PrintHistoryTest, MarksChangedAndNeverPrintedRowsOnly)
{
    GoodsTable table;
    fill(table, {{"+", "Хлеб", "45,50", "125"}, {"", "Сахар", "80", "2002"}, {"+", "Соль", "20", "3003"}});
    // No history yet: every row with a key is new, and nothing is created by looking.
    EXPECT_EQ(markChanged(table), list({"+", "+", "+"}));
    EXPECT_FALSE(QFile::exists(path()));

    record(table);
    // The old marks are replaced, not added to: all three rows match the history now, so their
    // plus signs are cleared.
    EXPECT_EQ(markChanged(table), list({"", "", ""}));

    // Row 2 differs from its stored price, and row 4 has a key the history does not know, so both
    // get marked. Row 5 has a name but no code; it cannot be looked up, so it stays unmarked and
    // is counted in withoutKey.
    table.SetCell(2, 2, QStringLiteral("85"));
    table.AddRow();
    const int added = table.RowCountWithHeader() - 1;
    table.SetCell(1, added, QStringLiteral("Мука"));
    table.SetCell(3, added, QStringLiteral("4004"));
    table.AddRow();
    table.SetCell(1, added + 1, QStringLiteral("Без кода"));
    ChangedMarks result;
    ASSERT_TRUE(MarkChangedRows(table, path(), result, nullptr, nullptr));
    EXPECT_EQ(marks(table), list({"", "+", "", "+", ""}));
    EXPECT_EQ(result.marked, 2);
    EXPECT_EQ(result.withoutKey, 1);
    EXPECT_TRUE(ChangedMarksText(result, table).contains(QStringLiteral("\"Код\": 1")));

    record(table);
    EXPECT_EQ(markChanged(table), list({"", "", "", "", ""}));
}

TEST_F(PrintHistoryTest, NameIsTheKeyWithoutACodeAndNoKeyIsRefused)
{
    GoodsTable table;
    // There is no "Код" column here, so the name serves as the key and the third column is an
    // ordinary field.
    fill(table, {{"", "Хлеб", "45", "a"}, {"", "Соль", "20", "b"}}, QStringLiteral("Артикул"));
    EXPECT_EQ(table.FieldName(PrintHistory::keyColumn(table)), QStringLiteral("Наименование"));
    record(table);
    // The key "Соль" stays the same, and a change in the other column alone has to mark the row.
    table.SetCell(3, 2, QStringLiteral("c"));
    EXPECT_EQ(markChanged(table), list({"", "+"}));

    GoodsTable keyless;
    // The only named column is the price, so nothing can serve as a key. The call must fail before
    // it touches the marks: the plus sign set here has to survive.
    keyless.Resize(2, 2);
    keyless.SetCell(1, 0, QStringLiteral("Цена"));
    keyless.SetCell(0, 1, QStringLiteral("+"));
    ChangedMarks result;
    QString error;
    EXPECT_FALSE(MarkChangedRows(keyless, path(), result, nullptr, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Код"))) << error.toStdString();
    EXPECT_EQ(keyless.Cell(0, 1), QStringLiteral("+"));
}

// The function receives the bytes of a valid file and returns the damaged ones. It is a plain
// function pointer, so the lambdas given below cannot capture anything.
struct DamageCase
{
    const char *name;
    QByteArray (*bytes)(const QByteArray &valid);
};

// gtest finds this overload through the type's namespace and prints the case's name instead of its
// raw bytes. It has to stay in the same namespace as DamageCase.
void PrintTo(const DamageCase &c, std::ostream *os)
{
    *os << c.name;
}

class DamagedHistoryTest : public PrintHistoryTest, public testing::WithParamInterface<DamageCase>
{
};

TEST_P(DamagedHistoryTest, IsSetAsideAndTheHistoryStartsAgain)
{
    GoodsTable table;
    fill(table, {{"+", "Хлеб", "45,50", "125"}, {"+", "Сахар", "80", "2002"}});
    // 300 rows with names of 200 letters make the file span many pages, so that cutting it or
    // overwriting its later pages hits stored data.
    for (int i = 0; i < 300; ++i) {
        table.AddRow();
        table.SetCell(3, table.RowCountWithHeader() - 1, QStringLiteral("K%1").arg(i));
        table.SetCell(1, table.RowCountWithHeader() - 1, QString(200, QLatin1Char('x')));
    }
    record(table);
    const QByteArray damaged = GetParam().bytes(bytesOf(path()));
    write(path(), damaged);
    // A journal left by the damaged file must not be played into the new one.
    write(path() + QStringLiteral("-journal"), QByteArray(512, '\x7f'));

    QString notice;
    // The new history is empty, so each row with a key counts as never printed. All 302 rows have
    // one, so all of them are marked.
    EXPECT_EQ(markChanged(table, &notice).count(QStringLiteral("+")), table.RowCountWithHeader() - 1);
    EXPECT_TRUE(notice.contains(QStringLiteral("printed.sqlite.bad"))) << notice.toStdString();
    // The copy set aside must hold the damaged bytes exactly, so that nothing that might be
    // recovered is lost.
    EXPECT_EQ(bytesOf(path() + QStringLiteral(".bad")), damaged);
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral("-journal")));

    record(table);
    EXPECT_EQ(markChanged(table).count(QStringLiteral("+")), 0);

    // A second damaged file never replaces the first copy.
    write(path(), "not a database at all, just some text that is long enough to look like a header");
    // The name .bad is taken by the first copy, so the second one gets a number and the first
    // stays as it was.
    PrintHistory again(path());
    ASSERT_TRUE(again.open());
    EXPECT_TRUE(again.notice().contains(QStringLiteral("printed.sqlite.2.bad"))) << again.notice().toStdString();
    EXPECT_EQ(bytesOf(path() + QStringLiteral(".bad")), damaged);
}

// The cases fail at different depths. Garbage has no valid header; the truncated file keeps its
// header but loses what follows the first 1024 bytes; the last one leaves the first 4096 bytes
// whole and changes each seventh byte after them, so a look at the header alone would not notice
// it.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedHistoryTest,
    testing::Values(DamageCase{"Garbage", [](const QByteArray &) { return QByteArray(4096, 'z'); }},
                    DamageCase{"TruncatedToItsHeader", [](const QByteArray &valid) { return valid.left(1024); }},
                    DamageCase{"PagesOverwritten",
                               [](const QByteArray &valid) {
                                   QByteArray bytes = valid;
                                   for (qsizetype i = 4096; i < bytes.size(); i += 7)
                                       bytes[i] = char(i * 31);
                                   return bytes;
                               }}),
    [](const testing::TestParamInfo<DamageCase> &info) { return std::string(info.param.name); });

TEST_F(PrintHistoryTest, FullDiskWritesNothingAndSaysSo)
{
    GoodsTable table;
    fill(table, {{"+", "Хлеб", "45,50", "125"}});
    record(table);
    // 2000 rows of 200 Cyrillic letters, two bytes each in UTF-8, come to about 800 KB of text,
    // far more than the 8 pages allowed below can hold.
    for (int i = 0; i < 2000; ++i) {
        table.AddRow();
        table.SetCell(3, table.RowCountWithHeader() - 1, QStringLiteral("K%1").arg(i));
        table.SetCell(1, table.RowCountWithHeader() - 1, QString(200, QChar(0x416)));
    }
    PrintHistory history(path());
    ASSERT_TRUE(history.open());
    history.setPageLimit(8);
    EXPECT_FALSE(history.record(rowsOf(table)));
    EXPECT_TRUE(history.errorString().contains(QStringLiteral("нет места"))) << history.errorString().toStdString();
    // The failed batch must be undone as a whole: the one row stored before is still there and
    // none of the new ones are.
    EXPECT_EQ(history.size(), 1);
    ASSERT_TRUE(history.find(QStringLiteral("125")));
}

// The child of the next test: records whole batches until it is killed. Each batch gives every
// key the batch's number, so a half-written batch would show as mixed numbers.
TEST_F(PrintHistoryTest, ChildRecordingUntilKilled)
{
    // Does its work only in the process started by the next test, which passes the path in this
    // variable. In a normal run it is skipped, since the loop below never ends by itself.
    const QString target = qEnvironmentVariable("PRICELLA_HISTORY_CHILD");
    if (target.isEmpty())
        GTEST_SKIP() << "run by KillDuringARecordLeavesAWholeBatch";
    PrintHistory history(target);
    ASSERT_TRUE(history.open());
    for (int batch = 1;; ++batch) {
        std::vector<PrintedRow> rows;
        for (int key = 0; key < 500; ++key)
            rows.push_back({QString::number(key), QDateTime::currentDateTime(), {{QStringLiteral("Цена"), QString::number(batch)}}});
        ASSERT_TRUE(history.record(rows));
        // Opening the file for writing creates it. It appears only after the first batch is
        // stored, so the parent knows that a full set of 500 keys exists before it kills the
        // child.
        if (batch == 1)
            QFile(target + QStringLiteral(".started")).open(QIODevice::WriteOnly);
    }
}

TEST_F(PrintHistoryTest, KillDuringARecordLeavesAWholeBatch)
{
    // Different delays after the first batch let the kill land at different moments of a later
    // one.
    for (int delay : {0, 37, 113}) {
        // The marker of the previous round must go too, or the wait below would end before the new
        // child has stored anything.
        QFile::remove(path());
        QFile::remove(path() + QStringLiteral(".started"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PRICELLA_HISTORY_CHILD"), path());
        child.setProcessEnvironment(env);
        // Starts this same test program again, limited to the child test; the path is how Linux
        // names the running executable.
        child.start(QStringLiteral("/proc/self/exe"),
                    {QStringLiteral("--gtest_filter=PrintHistoryTest.ChildRecordingUntilKilled")});
        ASSERT_TRUE(child.waitForStarted());
        // Waits for the marker for at most 1000 steps of 10 ms, about ten seconds.
        for (int i = 0; i < 1000 && !QFile::exists(path() + QStringLiteral(".started")); ++i)
            QThread::msleep(10);
        QThread::msleep(delay);
        // On Unix this is SIGKILL, so the child cannot finish its batch or close the file. Waiting
        // for its end makes sure that it no longer writes when the history is opened here.
        child.kill();
        child.waitForFinished();

        PrintHistory history(path());
        ASSERT_TRUE(history.open());
        // What a killed process leaves beside the file is a normal state to recover from, so it
        // must not be reported as damage or set aside.
        EXPECT_TRUE(history.notice().isEmpty()) << history.notice().toStdString();
        ASSERT_EQ(history.size(), 500);
        // The number found under key 0 is the reference. Any other number under another key would
        // mean that part of a batch had been stored.
        const QString batch = history.find(QStringLiteral("0"))->fields.value(QStringLiteral("Цена"));
        for (int key = 1; key < 500; ++key)
            ASSERT_EQ(history.find(QString::number(key))->fields.value(QStringLiteral("Цена")), batch) << key;
    }
}
