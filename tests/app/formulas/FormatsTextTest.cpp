#include "app/formulas/FieldFormat.h"
#include "app/formulas/FormatsText.h"
#include "shared/codepage/CodePage.h"
#include "support/qtprinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("formati.rtf"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

const QString PriceStatement = QStringLiteral("<Цена> := [### ### ### ### руб.][ ][00 коп.];");

TEST(FormatsTextTest, ReadsTheRichTextLibreOfficeWrites)
{
    const QString text = LoadFormatsText(QStringLiteral(FORMATS_DATA_DIR "/libreoffice-formats.rtf"));
    EXPECT_EQ(text, PriceStatement + QStringLiteral("\r\n<Вес> := [# кг.][ ][000 гр.];\r\n"));
    EXPECT_EQ(FormatFieldValue(text, QStringLiteral("Вес"), QStringLiteral("2,5"), QLatin1Char(',')),
              QStringLiteral("2 кг. 500 гр."));
}

TEST(FormatsTextTest, ReadsTheShippedSample)
{
    const QString text = LoadFormatsText(QStringLiteral(DIST_DIR "/formati.rtf"));
    EXPECT_EQ(FormatFieldValue(text, QStringLiteral("Цена"), QStringLiteral("1234250,45"), QLatin1Char(',')),
              QStringLiteral("1 234 250 руб. 45 коп."));
}

TEST(FormatsTextTest, RichTextControls)
{
    // Windows-1251 bytes, Unicode with fallbacks (\uc2 skips two), escapes, skipped groups.
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0;}{\\info{\\title x}}"
                           "{\\*\\unknown hidden}{\\stylesheet{Normal;}}"
                           "\\'d6\\'e5\\'ed\\'e0\\par {\\b \\u1088?\\uc2\\u1091??}\\line a\\{b\\}c\\\\\\tab d\r\n"
                           "e\\u-3913?}";
    EXPECT_EQ(RtfToPlainText(rtf), QStringLiteral("Цена\r\nру\r\na{b}c\\\tde") + QChar(0xF0B7));
}

TEST(FormatsTextTest, PlainTextFilesInEveryEncoding)
{
    QTemporaryDir dir;
    const QByteArray utf8 = PriceStatement.toUtf8();
    EXPECT_EQ(LoadFormatsText(writeFile(dir, utf8)), PriceStatement);
    EXPECT_EQ(LoadFormatsText(writeFile(dir, "\xEF\xBB\xBF" + utf8)), PriceStatement);
    EXPECT_EQ(LoadFormatsText(writeFile(dir, CodePage::toWindows1251(PriceStatement))), PriceStatement);
}

TEST(FormatsTextTest, MissingFileGivesEmptyText)
{
    QTemporaryDir dir;
    EXPECT_EQ(LoadFormatsText(dir.filePath(QStringLiteral("нет.rtf"))), QString());
    EXPECT_EQ(LoadFormatsText(writeFile(dir, QByteArray())), QString());
}

} // namespace
