#include "platform/dbf/DbfTable.h"

#include "DbfTestFile.h"
#include "platform/codepage/CodePage.h"
#include "support/qtprinters.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString fixture(const char *name)
{
    return QStringLiteral(FIXTURES_DIR "/") + QString::fromLatin1(name);
}

QStringList strings(std::initializer_list<const char16_t *> texts)
{
    QStringList list;
    for (const char16_t *t : texts)
        list.append(QString::fromUtf16(t));
    return list;
}

struct FixtureCase
{
    const char *file;
    DbfCodePage codePage;
    DbfCodePageSource source;
    const char16_t *firstField;
};

class DbfFixtureTest : public testing::TestWithParam<FixtureCase> {};

// The tables LibreOffice wrote: byte 29 is 0 unless the copy set it, so the code page is
// either declared or has to be recognised from the text.
TEST_P(DbfFixtureTest, ReadsEveryRecordAsTheTableHoldsIt)
{
    const FixtureCase c = GetParam();
    DbfTable table;
    ASSERT_TRUE(table.open(fixture(c.file))) << table.errorString().toStdString();
    EXPECT_EQ(table.codePage(), c.codePage);
    EXPECT_EQ(table.codePageSource(), c.source);
    EXPECT_EQ(table.fieldNames().value(0), QString::fromUtf16(c.firstField));
    EXPECT_EQ(table.fieldNames().size(), 4);
    ASSERT_EQ(table.recordCount(), 8);
    EXPECT_TRUE(table.warnings().isEmpty()) << table.warnings().join(u'\n').toStdString();
    EXPECT_EQ(table.record(0).value(), strings({u"Молоко \"Луговое\" 3,2% 930 мл", u"89.90", u"шт", u"4601234567890"}));
    EXPECT_EQ(table.record(1).value().value(3), QStringLiteral("00125"));
    EXPECT_EQ(table.record(3).value().value(1), QStringLiteral("1234250.45"));
    EXPECT_EQ(table.record(4).value().value(3), QString());
    EXPECT_EQ(table.record(7).value(), strings({u"Тетрадь 12 л. №5", u"14.70", u"", u"6006"}));
    EXPECT_FALSE(table.record(8).has_value());
}

INSTANTIATE_TEST_SUITE_P(LibreOffice, DbfFixtureTest, testing::Values(
    FixtureCase{"goods_cp1251.dbf", DbfCodePage::Windows1251, DbfCodePageSource::Guessed, u"NAME"},
    FixtureCase{"goods_cp1251_ldid.dbf", DbfCodePage::Windows1251, DbfCodePageSource::LanguageDriver, u"NAME"},
    FixtureCase{"goods_cp866.dbf", DbfCodePage::Dos866, DbfCodePageSource::Guessed, u"NAME"},
    FixtureCase{"goods_cp866_ldid.dbf", DbfCodePage::Dos866, DbfCodePageSource::LanguageDriver, u"NAME"},
    FixtureCase{"goods_inferred_cp866.dbf", DbfCodePage::Dos866, DbfCodePageSource::Guessed, u"NAIM"}));

TEST(DbfTableTest, TheUserCanSwitchTheCodePageAndNumbersTakeTheDecimalSeparator)
{
    DbfTable table;
    ASSERT_TRUE(table.open(fixture("goods_cp866.dbf"), u','));
    EXPECT_EQ(table.record(2).value(), strings({u"Сахар-песок", u"123,45", u"кг", u"2002"}));
    table.setCodePage(DbfCodePage::Windows1251);
    EXPECT_EQ(table.codePageSource(), DbfCodePageSource::User);
    EXPECT_NE(table.record(2).value().value(0), QStringLiteral("Сахар-песок"));
    table.setCodePage(DbfCodePage::Dos866);
    EXPECT_EQ(table.record(2).value().value(0), QStringLiteral("Сахар-песок"));
}

struct GuessCase
{
    const char16_t *text;
    DbfCodePage writtenIn;
    DbfCodePage guessed;
};

class DbfCodePageGuessTest : public testing::TestWithParam<GuessCase> {};

TEST_P(DbfCodePageGuessTest, PrefersTheDecodingThatGivesRussianLetters)
{
    const GuessCase c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    const QByteArray bytes = c.writtenIn == DbfCodePage::Dos866 ? CodePage::toCp866(text) : CodePage::toWindows1251(text);
    EXPECT_EQ(guessDbfCodePage(bytes), c.guessed);
}

INSTANTIATE_TEST_SUITE_P(Texts, DbfCodePageGuessTest, testing::Values(
    GuessCase{u"", DbfCodePage::Windows1251, DbfCodePage::Windows1251},
    GuessCase{u"Cola 0.5 l", DbfCodePage::Dos866, DbfCodePage::Windows1251},
    GuessCase{u"МОЛОКО ПАСТЕРИЗОВАННОЕ", DbfCodePage::Dos866, DbfCodePage::Dos866},
    GuessCase{u"МОЛОКО ПАСТЕРИЗОВАННОЕ", DbfCodePage::Windows1251, DbfCodePage::Windows1251},
    GuessCase{u"рыба", DbfCodePage::Dos866, DbfCodePage::Dos866},
    GuessCase{u"рыба", DbfCodePage::Windows1251, DbfCodePage::Windows1251},
    GuessCase{u"Ёжик в тумане №5", DbfCodePage::Dos866, DbfCodePage::Dos866},
    GuessCase{u"Ёжик в тумане №5", DbfCodePage::Windows1251, DbfCodePage::Windows1251}));

DbfTestFile typedTable()
{
    DbfTestFile file({{"NAME", 'C', 20}, {"PRICE", 'N', 8, 2}, {"WEIGHT", 'F', 10, 3}, {"SOLD", 'D', 8},
                      {"ACTIVE", 'L', 1}, {"NOTE", 'M', 10}},
                     0xC9);
    file.addRecord({CodePage::toWindows1251(u"Сыр"), "120.50", "-.250", "20261219", "T", "         1"});
    file.addRecord({CodePage::toWindows1251(u"Удалённый"), "1.00", "", "", "F", ""}, true);
    file.addRecord({"  Tea ", "", "1.000", "        ", "?", ""});
    file.addRecord({"", "*****", "", "2026ab19", "n", ""});
    return file;
}

TEST(DbfTableTest, ReadsEachFieldTypeAndSkipsDeletedRecords)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("typed.dbf"));
    ASSERT_TRUE(typedTable().write(path));
    DbfTable table;
    ASSERT_TRUE(table.open(path, u','));
    ASSERT_EQ(table.recordCount(), 3);
    EXPECT_EQ(table.record(0).value(), strings({u"Сыр", u"120,50", u"-0,250", u"19.12.2026", u"Да", u""}));
    EXPECT_EQ(table.record(1).value(), strings({u"Tea", u"", u"1,000", u"", u"", u""}));
    EXPECT_EQ(table.record(2).value(), strings({u"", u"", u"", u"2026ab19", u"Нет", u""}));
    ASSERT_EQ(table.warnings().size(), 1);
    EXPECT_TRUE(table.warnings().first().contains(QStringLiteral("«NOTE» (тип M)")));
}

// shapelib swaps any extension for ".dbf"; the table read must still be the file chosen.
TEST(DbfTableTest, OpensExactlyTheChosenFileWhateverItsExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(fixture("goods_cp866.dbf"), dir.filePath(QStringLiteral("GOODS.Dbf"))));
    ASSERT_TRUE(QFile::copy(fixture("goods_cp866.dbf"), dir.filePath(QStringLiteral("goods.txt"))));
    DbfTestFile other({{"OTHER", 'C', 5}});
    other.addRecord({"x"});
    ASSERT_TRUE(other.write(dir.filePath(QStringLiteral("goods.dbf"))));

    for (const QString &name : {QStringLiteral("GOODS.Dbf"), QStringLiteral("goods.txt")}) {
        DbfTable table;
        ASSERT_TRUE(table.open(dir.filePath(name))) << name.toStdString();
        EXPECT_EQ(table.recordCount(), 8) << name.toStdString();
        EXPECT_EQ(table.fieldNames().value(0), QStringLiteral("NAME"));
    }
}

enum class Outcome { Refused, ReadWithWarning };

struct MalformedCase
{
    const char *name;
    QByteArray (*make)();
    Outcome outcome;
    const char16_t *message; // part of errorString() or of the first warning
    int records;
};

QByteArray goodBytes()
{
    DbfTestFile file({{"NAME", 'C', 10}, {"PRICE", 'N', 6, 2}});
    file.addRecord({"one", "1.00"});
    file.addRecord({"two", "2.00"});
    file.addRecord({"three", "3.00"});
    return file.bytes();
}

QByteArray withByte(QByteArray bytes, int at, char value)
{
    bytes[at] = value;
    return bytes;
}

QByteArray with16(QByteArray bytes, int at, int value)
{
    DbfTestFile::put16(bytes, at, value);
    return bytes;
}

QByteArray with32(QByteArray bytes, int at, qint64 value)
{
    DbfTestFile::put32(bytes, at, value);
    return bytes;
}

const MalformedCase malformedCases[] = {
    {"Empty", [] { return QByteArray(); }, Outcome::Refused, u"короче заголовка", 0},
    {"ShorterThanAHeader", [] { return goodBytes().left(20); }, Outcome::Refused, u"короче заголовка", 0},
    {"HeaderLengthZero", [] { return with16(goodBytes(), 8, 0); }, Outcome::Refused, u"длина заголовка", 0},
    {"HeaderLongerThanFile", [] { return with16(goodBytes(), 8, 60000); }, Outcome::Refused, u"длина заголовка", 0},
    {"RecordLengthZero", [] { return with16(goodBytes(), 10, 0); }, Outcome::Refused, u"длина записи", 0},
    {"FieldBeyondRecord", [] { return withByte(goodBytes(), 32 + 16, 100); }, Outcome::Refused, u"не помещается", 0},
    {"ZeroWidthField", [] { return withByte(withByte(goodBytes(), 32 + 16, 0), 32 + 17, 0); }, Outcome::Refused, u"нулевую длину", 0},
    {"NoFields", [] { return withByte(goodBytes(), 32, 0x0D); }, Outcome::Refused, u"ни одного поля", 0},
    {"TruncatedRecords", [] { return goodBytes().chopped(12); }, Outcome::ReadWithWarning, u"есть только 2", 2},
    {"HugeRecordCount", [] { return with32(goodBytes(), 4, 0x7FFFFFFF); }, Outcome::ReadWithWarning, u"есть только 3", 3},
    {"NegativeLookingRecordCount", [] { return with32(goodBytes(), 4, 0xFFFFFFFFLL); }, Outcome::ReadWithWarning, u"есть только 3", 3},
};

class DbfMalformedTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(DbfMalformedTest, IsRefusedOrReadInPartWithAMessage)
{
    const MalformedCase c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.dbf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.make());
    file.close();

    DbfTable table;
    const bool opened = table.open(path);
    const QString message = QString::fromUtf16(c.message);
    if (c.outcome == Outcome::Refused) {
        EXPECT_FALSE(opened);
        EXPECT_TRUE(table.errorString().contains(message)) << table.errorString().toStdString();
        EXPECT_TRUE(table.errorString().contains(QStringLiteral("bad.dbf")));
        EXPECT_EQ(table.recordCount(), 0);
    } else {
        ASSERT_TRUE(opened) << table.errorString().toStdString();
        ASSERT_FALSE(table.warnings().isEmpty());
        EXPECT_TRUE(table.warnings().first().contains(message)) << table.warnings().first().toStdString();
        EXPECT_EQ(table.recordCount(), c.records);
        for (int i = 0; i < table.recordCount(); ++i)
            EXPECT_TRUE(table.record(i).has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DbfMalformedTest, testing::ValuesIn(malformedCases),
                         [](const testing::TestParamInfo<MalformedCase> &info) { return std::string(info.param.name); });

TEST(DbfTableTest, AMissingFileIsAnErrorNamingIt)
{
    DbfTable table;
    EXPECT_FALSE(table.open(QStringLiteral("/nonexistent/нет.dbf")));
    EXPECT_TRUE(table.errorString().contains(QStringLiteral("нет.dbf")));
}

// Every byte of a real table overwritten at random: the reader refuses or reads, never crashes.
TEST(DbfTableTest, RandomDamageNeverCrashesTheReader)
{
    QFile source(fixture("goods_cp1251.dbf"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray original = source.readAll();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.dbf"));
    QRandomGenerator random(20261219);
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes = original;
        const int damage = 1 + random.bounded(8);
        for (int i = 0; i < damage; ++i)
            bytes[random.bounded(round % 2 ? 200 : static_cast<int>(bytes.size()))] = static_cast<char>(random.bounded(256));
        if (round % 5 == 0)
            bytes.truncate(random.bounded(static_cast<int>(bytes.size())));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        const int read = readWholeDbf(path);
        EXPECT_GE(read, -1);
    }
}

} // namespace
