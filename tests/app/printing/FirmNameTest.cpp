#include "app/printing/FirmName.h"
#include "app/printing/TemplateDir.h"
#include "platform/shell/ProgramDir.h"
#include "shared/codepage/CodePage.h"
#include "support/qtprinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ProgramDirTest : public testing::Test
{
protected:
    void SetUp() override { ProgramDir::setOverride(m_dir.path()); }
    void TearDown() override { ProgramDir::setOverride(QString()); }
    void touch(const QString &relative)
    {
        QFile file(m_dir.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QTemporaryDir m_dir;
};

using FirmNameTest = ProgramDirTest;
using TemplateDirTest = ProgramDirTest;

TEST_F(FirmNameTest, DefaultUntilSetThenStoredInWindows1251)
{
    EXPECT_EQ(FirmName::load(), QStringLiteral("Моя Фирма"));
    ASSERT_TRUE(FirmName::save(QStringLiteral("ООО \"Ромашка\"")));
    EXPECT_EQ(FirmName::load(), QStringLiteral("ООО \"Ромашка\""));
    QFile file(FirmName::filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), CodePage::toWindows1251(u"ООО \"Ромашка\"") + "\r\n");

    // An empty name is a choice too: tags then carry no firm name.
    ASSERT_TRUE(FirmName::save(QString()));
    EXPECT_EQ(FirmName::load(), QString());
}

TEST_F(FirmNameTest, CutToTwoHundredFiftyFiveCharactersAndOneLine)
{
    const QString cyrillic(300, QChar(0x0416));
    ASSERT_TRUE(FirmName::save(cyrillic));
    EXPECT_EQ(FirmName::load(), cyrillic.left(255));
    EXPECT_EQ(FirmName::normalized(QStringLiteral("Фирма\r\nвторая строка")), QStringLiteral("Фирма"));
    const QString pairs = QString(254, QLatin1Char('a')) + QString::fromUtf8("😀😀");
    EXPECT_EQ(FirmName::normalized(pairs), QString(254, QLatin1Char('a')) + QString::fromUtf8("😀"));
}

TEST_F(FirmNameTest, FailedWriteKeepsTheOldName)
{
    ASSERT_TRUE(FirmName::save(QStringLiteral("Старая")));
    QString error;
    EXPECT_FALSE(FirmName::saveTo(m_dir.filePath(QStringLiteral("нет/firm.txt")), QStringLiteral("Новая"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("нет/firm.txt")));
    EXPECT_EQ(FirmName::load(), QStringLiteral("Старая"));
}

TEST_F(TemplateDirTest, ListsDocFilesSortedAndCreatesTheDirectory)
{
    EXPECT_FALSE(QDir(m_dir.filePath(QStringLiteral("CNN"))).exists());
    EXPECT_EQ(TemplateDir::names(), QStringList());
    EXPECT_TRUE(QDir(m_dir.filePath(QStringLiteral("CNN"))).exists());

    for (const char *name : {"Ценник средний.doc", "б.DOC", "Ценник малый.doc", "a.doc", "notes.docx", "x.doc.bak"})
        touch(QStringLiteral("CNN/") + QString::fromUtf8(name));
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("CNN/папка.doc")));
    EXPECT_EQ(TemplateDir::names(), (QStringList{QStringLiteral("a.doc"), QStringLiteral("б.DOC"),
                                                 QStringLiteral("Ценник малый.doc"), QStringLiteral("Ценник средний.doc")}));
    EXPECT_EQ(TemplateDir::templatePath(QStringLiteral("a.doc")), m_dir.filePath(QStringLiteral("CNN/a.doc")));
    EXPECT_EQ(TemplateDir::outputPath(), m_dir.filePath(QStringLiteral("Ценники на товар Pricella.doc")));
}

TEST_F(TemplateDirTest, UnwritableProgramDirectoryGivesNoTemplateDirectory)
{
    touch(QStringLiteral("CNN")); // a file where the directory should be
    EXPECT_EQ(TemplateDir::path(), QString());
    EXPECT_EQ(TemplateDir::names(), QStringList());
    EXPECT_EQ(TemplateDir::templatePath(QStringLiteral("a.doc")), QString());
}

} // namespace
