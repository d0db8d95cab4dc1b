/*
 * Checks how Shell::openFile hands a saved document to the desktop and what it tells the user when
 * no program opens it. The fixture points PATH at a folder of its own, tool() puts shell scripts
 * there, and the tests compare the result, the message and the arguments a script wrote to the
 * file "opened". PATH belongs to the whole process, so TearDown puts back the value SetUp kept. A
 * script that was not written stands for a program that is not installed.
 */
#include "platform/shell/Shell.h"

#include "support/qtprinters.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The desktop's tools stood in by scripts on a PATH of their own: xdg-mime names the default
// application given to it, xdg-open writes down its arguments and exits with the code given.
class ShellOpenTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_tools.path()));
        m_document = m_dir.filePath(QStringLiteral("Прайс-лист.doc"));
        QFile file(m_document);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("PK");
    }
    void TearDown() override { qputenv("PATH", m_path); }

    // Writing the same name again replaces the former script. The file is closed before it is run,
    // since Linux refuses to execute a file still open for writing.
    void tool(const char *name, const QByteArray &body)
    {
        const QString path = m_tools.filePath(QString::fromLatin1(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QByteArray openedWith() const
    {
        QFile file(m_tools.filePath(QStringLiteral("opened")));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }
    // The scripts get by with the shell's built-in commands, as PATH leads to no others. The
    // redirection overwrites, so just the last call is kept.
    QByteArray record() const { return "echo \"$@\" > '" + QFile::encodeName(m_tools.path()) + "/opened'"; }

    QTemporaryDir m_tools;
    QTemporaryDir m_dir;
    QByteArray m_path;
    QString m_document;
};

TEST_F(ShellOpenTest, AFileNoProgramOpensIsToldWithWhereItWasSaved)
{
    struct Case
    {
        const char *defaultApplication; // nullptr: no xdg-mime to ask
        int openerExit;
        bool opened;
        const char16_t *reason;
    };
    // In the third case the opener would succeed, so the refusal can come only from the empty
    // answer of xdg-mime. In the fourth nobody can be asked, so the opener is tried and its code 3
    // is told.
    const Case cases[] = {
        {"libreoffice-writer.desktop", 0, true, nullptr},
        {"libreoffice-writer.desktop", 4, false, u"xdg-open завершилась с кодом 4"},
        {"", 0, false, u"в системе не задана программа для файлов этого типа (application/msword)"},
        {nullptr, 3, false, u"xdg-open завершилась с кодом 3"},
    };
    for (const Case &c : cases) {
        // Leftovers of the case before would give the last case an xdg-mime, or show an old record
        // where nothing was opened.
        QFile::remove(m_tools.filePath(QStringLiteral("xdg-mime")));
        QFile::remove(m_tools.filePath(QStringLiteral("opened")));
        if (c.defaultApplication)
            tool("xdg-mime", QByteArray("echo '") + c.defaultApplication + "'");
        tool("xdg-open", record() + "\nexit " + QByteArray::number(c.openerExit));
        QString error;
        EXPECT_EQ(Shell::openFile(m_document, &error), c.opened) << error.toStdString();
        if (c.opened) {
            // The address is percent-encoded, so the Cyrillic name reaches the program whole.
            EXPECT_EQ(openedWith(), "file://" + QUrl::toPercentEncoding(m_document, "/")) << openedWith().toStdString();
            continue;
        }
        EXPECT_EQ(error, QStringLiteral("Файл сохранён: %1.\nНи одна программа его не открыла: %2.")
                             .arg(m_document, QString::fromUtf16(c.reason)));
        // Without a default application the opener is not even tried.
        EXPECT_EQ(openedWith().isEmpty(), c.defaultApplication && !*c.defaultApplication);
    }
}

TEST_F(ShellOpenTest, GioServesWhereThereIsNoXdgOpen)
{
    // One script plays both commands: "mime" answers with a text, anything else is recorded. The
    // query exits with 0 in either script, so the verdict has to come from its words.
    tool("gio", "if [ \"$1\" = mime ]; then echo \"No default applications for “$2”\"; exit 0; fi\n" + record());
    QString error;
    EXPECT_FALSE(Shell::openFile(m_document, &error));
    EXPECT_TRUE(error.contains(u"не задана программа")) << error.toStdString();
    tool("gio", "if [ \"$1\" = mime ]; then echo \"Default application for “$2”: writer.desktop\"; exit 0; fi\n" + record()
                    + "\nexit 2");
    EXPECT_FALSE(Shell::openFile(m_document, &error));
    EXPECT_TRUE(error.endsWith(u"gio завершилась с кодом 2.")) << error.toStdString();
    EXPECT_TRUE(openedWith().startsWith("open file://")) << openedWith().toStdString();
}

} // namespace
