/*
 * Checks the guide that ships with the program in two ways: its HTML is searched for pictures and
 * links that must resolve on disk, and the page is loaded into a QTextBrowser that must find the
 * same pictures. Both tests take their list of pictures from attributeValues, so what its pattern
 * does not match goes unchecked.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

const QString HelpDir = QStringLiteral(DIST_DIR "/help");

QString guideText()
{
    QFile file(HelpDir + QStringLiteral("/hguide.htm"));
    // An unreadable file gives a null text, which the first test stops on.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Every value of the attribute in the page, in the order they stand.
QStringList attributeValues(const QString &html, const QString &attribute)
{
    QStringList values;
    // The space before the name keeps src from matching inside data-src; only values in double
    // quotes are found.
    const QRegularExpression pattern(QStringLiteral("\\s%1=\"([^\"]*)\"").arg(attribute));
    for (const QRegularExpressionMatch &match : pattern.globalMatch(html))
        values.append(match.captured(1));
    return values;
}

bool isOutsideAddress(const QString &link)
{
    return link.startsWith(QLatin1String("http:")) || link.startsWith(QLatin1String("https:"))
           || link.startsWith(QLatin1String("mailto:"));
}

} // namespace

TEST(GuideTest, EveryPictureAndLinkOfTheShippedGuideResolves)
{
    const QString html = guideText();
    ASSERT_FALSE(html.isEmpty()) << "no guide in the program directory";
    // The list is kept in a variable because begin and end must come from the same container.
    const QSet<QString> ids = [&] {
        const QStringList list = attributeValues(html, QStringLiteral("id"));
        return QSet<QString>(list.begin(), list.end());
    }();

    const QStringList pictures = attributeValues(html, QStringLiteral("src"));
    EXPECT_GE(pictures.size(), 10) << "the guide shows the windows it describes";
    for (const QString &src : pictures) {
        EXPECT_FALSE(QDir::isAbsolutePath(src) || isOutsideAddress(src)) << src.toStdString();
        const QString path = QDir(HelpDir).filePath(src);
        EXPECT_FALSE(QImage(path).isNull()) << "picture missing or unreadable: " << src.toStdString();
    }
    for (const QString &href : attributeValues(html, QStringLiteral("href"))) {
        if (isOutsideAddress(href))
            continue;
        if (href.startsWith(QLatin1Char('#'))) {
            EXPECT_TRUE(ids.contains(href.mid(1))) << "no section " << href.toStdString();
            continue;
        }
        // Only the path is checked: for page.htm#part the part after # is not looked up.
        EXPECT_TRUE(QFileInfo::exists(QDir(HelpDir).filePath(QUrl(href).path()))) << href.toStdString();
    }
}

TEST(GuideTest, TheGuideRendersWithItsPictures)
{
    QTextBrowser browser;
    browser.resize(900, 700);
    browser.setSource(QUrl::fromLocalFile(HelpDir + QStringLiteral("/hguide.htm")));
    QTextDocument *document = browser.document();
    ASSERT_FALSE(document->isEmpty());
    EXPECT_EQ(document->metaInformation(QTextDocument::DocumentTitle), QStringLiteral("Pricella: руководство пользователя"));
    for (const QString &src : attributeValues(guideText(), QStringLiteral("src"))) {
        // The relative address is resolved against the page set as the source, as it is when the
        // page is drawn.
        const QVariant image = document->resource(QTextDocument::ImageResource, QUrl(src));
        EXPECT_TRUE(image.isValid() && !image.value<QImage>().isNull()) << src.toStdString();
    }
    if (qEnvironmentVariableIsSet("PRICELLA_SHOTS")) {
        const QString shots = qEnvironmentVariable("PRICELLA_SHOTS");
        browser.show();
        // One picture per screen, down to where the scroll bar stops.
        QScrollBar *bar = browser.verticalScrollBar();
        // No scroll position is -1, so the first screen is taken. With a range up to 1000 and a
        // viewport 700 high the values are 0, 700 and 1000; the next step is clamped, the value
        // stays and the loop ends after three pictures.
        int before = -1;
        for (int page = 0; page < 100 && bar->value() != before; ++page) {
            browser.grab().save(shots + QStringLiteral("/guide-%1.png").arg(page, 2, 10, QLatin1Char('0')));
            before = bar->value();
            bar->setValue(before + browser.viewport()->height());
        }
    }
}
