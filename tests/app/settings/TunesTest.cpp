/*
 * Checks that the program's settings survive being written as key=value lines in Windows-1251 and
 * read back. A settings object is first reset to its defaults, then text is applied over them, so
 * whatever the text leaves out or gives badly keeps its default. Serializing writes the whole
 * table in a fixed order, whatever order was read. The last tests cover the text form of font
 * styles and the list of template files, with the index chosen in it.
 */
#include "app/mainwindow/TemplateList.h"
#include "app/printing/TemplateDir.h"
#include "app/settings/Tunes.h"
#include "platform/codepage/CodePage.h"
#include "support/qtprinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TTunes tunesFrom(const QString &text)
{
    TTunes tunes;
    // The reset has to come before Apply, which changes only the keys it finds in the text.
    tunes.ResetSettings();
    tunes.Apply(CodePage::toWindows1251(text));
    return tunes;
}

} // namespace

TEST(TunesTest, DefaultsWrittenInTableOrderWithCrLf)
{
    TTunes tunes;
    tunes.ResetSettings();
    EXPECT_EQ(tunes.Count(), 21);
    const QString expected = QStringLiteral(
        "Окно подсказок=true\r\nЦенник по умолчанию=\r\nЛевая координата главного окна=0\r\n"
        "Верхняя координата главного окна=0\r\nШирина главного окна=0\r\nВысота главного окна=0\r\n"
        "Статус главного окна=0\r\nЗагрузка из файла XLS=\r\nЗагрузка из файла TXT=\r\n"
        "Цвет главной таблицы=16777215\r\nШрифт главной таблицы -> Имя=Tahoma\r\n"
        "Шрифт главной таблицы -> Набор символов=204\r\nШрифт главной таблицы -> Цвет=0\r\n"
        "Шрифт главной таблицы -> Размер=10\r\nШрифт главной таблицы -> Стиль=\r\n"
        "Загрузка из файла DBF=\r\nВывод на принтер=0\r\nПауза диалога вывода на принтер=0\r\n"
        "Отключить диалоги меток=false\r\nПоля прайс-листа Word=\r\nПоля прайс-листа Excel=\r\n");
    // Compares bytes, so order, encoding and line ends are all checked. A key with an empty value
    // still gets its line, and the last line also ends in CR LF.
    EXPECT_EQ(tunes.Serialize(), CodePage::toWindows1251(expected));
}

TEST(TunesTest, PriceListFieldsPerEditorAreKeptAndAnOldFileReadsAsBefore)
{
    // A file of an earlier version has no such keys: everything else reads, the fields stay empty.
    const TTunes old = tunesFrom(QStringLiteral("Окно подсказок=false\r\nОтключить диалоги меток=true\r\n"));
    EXPECT_FALSE(old.GetBool(TuneKeys::HintPanel));
    EXPECT_TRUE(old.GetBool(TuneKeys::NoMarkDialogs));
    // An empty setting must give an empty list and not a list holding one empty name.
    EXPECT_EQ(PriceListFieldsFromSetting(old.GetString(TuneKeys::PriceListWordFields)), QStringList());

    TTunes tunes;
    tunes.ResetSettings();
    // "Цена, руб." contains a comma itself, so joining the names with bare commas would bring back
    // more than three.
    const QStringList word{QStringLiteral("Наименование"), QStringLiteral("Цена, руб."), QStringLiteral("Ед. изм.")};
    tunes.SetSetting(TuneKeys::PriceListWordFields, PriceListFieldsSetting(word));
    tunes.SetSetting(TuneKeys::PriceListExcelFields, PriceListFieldsSetting({QStringLiteral("Код")}));
    const TTunes back = tunesFrom(CodePage::fromWindows1251(tunes.Serialize()));
    EXPECT_EQ(PriceListFieldsFromSetting(back.GetString(TuneKeys::PriceListWordFields)), word);
    EXPECT_EQ(PriceListFieldsFromSetting(back.GetString(TuneKeys::PriceListExcelFields)), QStringList{QStringLiteral("Код")});
}

TEST(TunesTest, ReadingAppliesOnlyWellFormedValues)
{
    // The text has no line end, so a last line that is not terminated must still be read.
    const TTunes one = tunesFrom(QStringLiteral("Отключить диалоги меток=true"));
    EXPECT_TRUE(one.GetBool(TuneKeys::NoMarkDialogs));
    EXPECT_TRUE(one.GetBool(TuneKeys::HintPanel));
    EXPECT_EQ(one.GetString(TuneKeys::FontName), QStringLiteral("Tahoma"));

    const TTunes bad = tunesFrom(QStringLiteral(
        "Окно подсказок=FALSE\r\nШирина главного окна=abc\r\nВысота главного окна= 480\r\n"
        "Левая координата главного окна=12 \r\nВерхняя координата главного окна=-7\r\n"
        "Статус главного окна=99999999999\r\n"));
    // Only the small-letter spelling counts: "FALSE" is ignored and the default true stays.
    EXPECT_TRUE(bad.GetBool(TuneKeys::HintPanel));
    EXPECT_EQ(bad.GetInt(TuneKeys::WindowWidth), 0);
    // A blank before the number is accepted, but the one after it in "12 " makes the value
    // invalid, so WindowLeft stays 0.
    EXPECT_EQ(bad.GetInt(TuneKeys::WindowHeight), 480);
    EXPECT_EQ(bad.GetInt(TuneKeys::WindowLeft), 0);
    EXPECT_EQ(bad.GetInt(TuneKeys::WindowTop), -7);
    // 99999999999 is beyond a 32-bit integer, whose largest value is 2147483647, so the default
    // stays.
    EXPECT_EQ(bad.GetInt(TuneKeys::WindowState), 0);
}

TEST(TunesTest, KeysAndStringsAreTakenExactly)
{
    const TTunes tunes = tunesFrom(QStringLiteral(
        "Ценник по умолчанию =x.doc\nЗагрузка из файла TXT= a=b.txt\nЗагрузка из файла XLS=1.xls\n"
        "Загрузка из файла XLS=2.xls\nбез знака равенства\nЛишний ключ=5\n"));
    // The blank before the equals sign belongs to the key, which then matches no setting.
    EXPECT_EQ(tunes.GetString(TuneKeys::DefaultTemplate), QString());
    // The line is split at its first equals sign; the rest is the value, with its leading blank
    // and the second equals sign.
    EXPECT_EQ(tunes.GetString(TuneKeys::TxtFile), QStringLiteral(" a=b.txt"));
    // When a key is repeated, the last line wins.
    EXPECT_EQ(tunes.GetString(TuneKeys::XlsFile), QStringLiteral("2.xls"));
    EXPECT_FALSE(tunes.GetSetting(QStringLiteral("Лишний ключ")).isValid());
}

// Names the code page cannot hold come back whole; names it can hold are written as they are.
TEST(TunesTest, NamesOutsideTheCodePageReadBackWhole)
{
    // Some names already look like character references: "&#65;.doc" must come back as written and
    // not as "A.doc", and malformed references must pass through unchanged.
    const QString names[] = {
        QStringLiteral("Ценник ½ ₽ 中 🍞.doc"), QStringLiteral("A&B.doc"), QStringLiteral("Цены &#38; скидки ½.doc"),
        QStringLiteral("&#65;.doc"), QStringLiteral("Молоко.doc"), QStringLiteral("&#;&#99999999;½"),
    };
    for (const QString &name : names) {
        TTunes tunes;
        tunes.ResetSettings();
        tunes.SetSetting(TuneKeys::DefaultTemplate, name);
        const QByteArray bytes = tunes.Serialize();
        // None of the names has a question mark, so one in the bytes would mean a character was
        // replaced on conversion.
        EXPECT_FALSE(bytes.contains('?')) << name.toStdString();
        TTunes read;
        read.ResetSettings();
        read.Apply(bytes);
        EXPECT_EQ(read.GetString(TuneKeys::DefaultTemplate), name);
    }
    TTunes tunes;
    tunes.ResetSettings();
    tunes.SetSetting(TuneKeys::DefaultTemplate, QStringLiteral("A&B ½.doc"));
    // Once one character needs a reference, the plain ampersand is written as one too (&#38;), so
    // reading can tell them apart; ½ is character 189. A name that fits the code page keeps its
    // ampersand, as checked next.
    EXPECT_TRUE(tunes.Serialize().contains("=A&#38;B &#189;.doc\r\n"));
    tunes.SetSetting(TuneKeys::DefaultTemplate, QStringLiteral("A&B.doc"));
    EXPECT_TRUE(tunes.Serialize().contains("=A&B.doc\r\n"));
}

TEST(TunesTest, FileRoundTripDropsExtraLinesAndKeepsOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tune.txt"));
    {
        // The inner scope closes the file, so its bytes are written out before ReadSettingsFile
        // opens the same path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(CodePage::toWindows1251(
            QStringLiteral("Лишний=1\r\nВывод на принтер=1\r\nОкно подсказок=false\r\n")));
    }
    TTunes tunes;
    tunes.ResetSettings();
    tunes.ReadSettingsFile(path);
    // Reading a missing file must leave the values already read; the next check still expects 1.
    tunes.ReadSettingsFile(dir.filePath(QStringLiteral("missing.txt")));
    EXPECT_EQ(tunes.GetInt(TuneKeys::PrintToPrinter), 1);
    ASSERT_TRUE(tunes.WriteSettingsFile(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = CodePage::fromWindows1251(file.readAll()).split(QStringLiteral("\r\n"));
    // Every line ends in CR LF, so the split adds one empty piece at the end: 21 settings give 22
    // pieces.
    ASSERT_EQ(lines.size(), TTunes::EntryCount + 1);
    EXPECT_EQ(lines[0], QStringLiteral("Окно подсказок=false"));
    EXPECT_EQ(lines[16], QStringLiteral("Вывод на принтер=1"));
    EXPECT_FALSE(lines.join(QString()).contains(QStringLiteral("Лишний")));
}

TEST(TunesTest, StyleTextJoinsNamesAndReadsThemAnywhere)
{
    FontStyle boldUnderline;
    boldUnderline.bold = true;
    boldUnderline.underline = true;
    EXPECT_EQ(boldUnderline.text(), QStringLiteral("fsBoldfsUnderline"));
    EXPECT_EQ(FontStyle().text(), QString());
    // The style names are written without a separator and looked for anywhere in the text, so
    // order, commas and other words do not matter.
    EXPECT_EQ(FontStyle::fromText(QStringLiteral("xx fsUnderline,fsBold")), boldUnderline);
}

TEST(TemplateListTest, ListsDocumentFilesIgnoringCaseSorted)
{
    QTemporaryDir dir;
    // "ж.doc.bak" is left out because only the last extension counts, and ".docx" because it has
    // no name before the dot.
    for (const char *name : {"б.doc", "А.DOC", "в.Doc", "г.docx", "д.txt", "а2.doc", "е.ODT", "ж.doc.bak", ".docx"}) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(TemplateDir::namesIn(dir.path()),
              (QStringList{QStringLiteral("А.DOC"), QStringLiteral("а2.doc"), QStringLiteral("б.doc"),
                           QStringLiteral("в.Doc"), QStringLiteral("г.docx"), QStringLiteral("е.ODT")}));
    QTemporaryDir empty;
    EXPECT_TRUE(TemplateDir::namesIn(empty.path()).isEmpty());
    // An index still in range is kept, no selection becomes the first entry, one past the end
    // becomes the last (4 of 3 gives 2), and an empty list gives -1.
    EXPECT_EQ(TemplateIndexAfterRefill(2, 5), 2);
    EXPECT_EQ(TemplateIndexAfterRefill(-1, 5), 0);
    EXPECT_EQ(TemplateIndexAfterRefill(4, 3), 2);
    EXPECT_EQ(TemplateIndexAfterRefill(0, 0), -1);
    const QStringList names{QStringLiteral("Малый.doc"), QStringLiteral("Большой.doc")};
    EXPECT_EQ(TemplateIndexByName(names, QStringLiteral("большой.DOC")), 1);
    // A name that is not in the list falls back to the first entry.
    EXPECT_EQ(TemplateIndexByName(names, QStringLiteral("нет.doc")), 0);
}
