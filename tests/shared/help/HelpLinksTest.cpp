/*
 * Checks how the help's addresses are read from lines of the form key=value and when the built-in
 * ones stay in force. Text goes straight to Parse or comes from links.txt through Load, and the
 * result is compared field by field or as a whole with a default HelpLinks. The last test leaves
 * the parser and looks at the shipped guide and its pictures.
 */
#include "shared/help/HelpLinks.h"

#include "support/qtprinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

HelpLinks parse(const char *text)
{
    return HelpLinks::Parse(QString::fromUtf8(text));
}

} // namespace

TEST(HelpLinksTest, DefaultsAreNeutral)
{
    const HelpLinks links;
    EXPECT_EQ(links.site, QStringLiteral("https://pricella.example.org/"));
    EXPECT_EQ(links.downloadPage, QStringLiteral("https://pricella.example.org/download/"));
    EXPECT_EQ(links.driversPage, QStringLiteral("https://pricella.example.org/drivers/"));
    EXPECT_EQ(links.MailToUrl(), QStringLiteral("mailto:support@pricella.example.org"));
    EXPECT_EQ(parse(""), links);
}

TEST(HelpLinksTest, FileOverridesEachAddress)
{
    // Keys match in any case and spaces around "=" are dropped, as "DOWNLOAD=" and "site = " show.
    // The comment, the unknown key and the line without "=" are passed over, and no carriage
    // return ends up in a value.
    const HelpLinks links = parse("# addresses of our shop\r\n"
                                  "site = http://shop.example.net/\r\n"
                                  "DOWNLOAD=https://shop.example.net/new\r\n"
                                  "drivers=https://shop.example.net/odbc\r\n"
                                  "email=help.desk@shop.example.net\r\n"
                                  "unknown=value\r\n"
                                  "no equals sign\r\n");
    EXPECT_EQ(links.site, QStringLiteral("http://shop.example.net/"));
    EXPECT_EQ(links.downloadPage, QStringLiteral("https://shop.example.net/new"));
    EXPECT_EQ(links.driversPage, QStringLiteral("https://shop.example.net/odbc"));
    EXPECT_EQ(links.email, QStringLiteral("help.desk@shop.example.net"));
}

TEST(HelpLinksTest, AddressesThatCouldRunOrAlterSomethingKeepTheDefaults)
{
    const HelpLinks links = parse("site=file:///usr/bin/xterm\n"
                                  "download=javascript:alert(1)\n"
                                  "drivers=file:///etc/passwd\n"
                                  "email=a@b.example.org?subject=x&body=y\n");
    // Comparing the whole object proves that all four values were refused, the email because its
    // "?" would add a subject and a body to the mailto link.
    EXPECT_EQ(links, HelpLinks());
    EXPECT_EQ(parse("site=\nemail=not an address\n"), HelpLinks());
    // A scheme with no host after it is not an address either.
    EXPECT_EQ(parse("download=https://\n"), HelpLinks());
}

TEST(HelpLinksTest, LoadsFromTheProgramDirectory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Has to run before links.txt is written: a folder without the file gives the defaults.
    EXPECT_EQ(HelpLinks::Load(dir.path()), HelpLinks());
    QFile file(dir.filePath(QStringLiteral("links.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("email=q@shop.example.net\n");
    // Closing flushes the buffer, so that Load finds the line on disk.
    file.close();
    EXPECT_EQ(HelpLinks::Load(dir.path()).email, QStringLiteral("q@shop.example.net"));
}

TEST(HelpLinksTest, TheGuideIsInTheProgramDirectory)
{
    QFile guide(QStringLiteral(DIST_DIR "/help/hguide.htm"));
    ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(guide.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    EXPECT_TRUE(text.contains(QStringLiteral("###f&amp;")));
    // Every picture it shows is shipped beside it.
    const QRegularExpression image(QStringLiteral("<img src=\"([^\"]+)\""));
    int pictures = 0;
    for (const QRegularExpressionMatch &m : image.globalMatch(text)) {
        ++pictures;
        EXPECT_TRUE(QFileInfo(QStringLiteral(DIST_DIR "/help/") + m.captured(1)).isFile()) << m.captured(1).toStdString();
    }
    // Guards the loop: if the pattern matched no image, the checks inside it would never run and
    // the test would pass for nothing.
    EXPECT_GT(pictures, 0);
}
