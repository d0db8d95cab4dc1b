/*
 * Reads the help addresses from a small key=value text, starting from the built-in defaults and
 * replacing one only when the new value passes its check. Load fetches the file and hands its text
 * to Parse, which uses IsWebAddress and IsMailAddress as the gate for each key. A rejected line
 * therefore leaves the earlier value in place.
 */
#include "HelpLinks.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

bool HelpLinks::IsWebAddress(const QString &address)
{
    // Strict mode makes a malformed address invalid instead of letting Qt repair it.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

bool HelpLinks::IsMailAddress(const QString &address)
{
    // No "?", "&" or ":" either: the address must not add headers or a body to the message.
    static const QRegularExpression plain(
        QStringLiteral("^[A-Za-z0-9._%+\\-]+@[A-Za-z0-9.\\-]+\\.[A-Za-z]{2,}$"));
    return plain.match(address).hasMatch();
}

HelpLinks HelpLinks::Parse(const QString &text)
{
    HelpLinks links;
    for (const QString &rawLine : text.split(QLatin1Char('\n'))) {
        // Trimming also removes the CR of a CR LF line end.
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Only the first "=" splits the line, so a value may contain more of them: "Site = a=b"
        // gives the key "site" and the value "a=b". When a key is repeated, its last accepted
        // value wins.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed().toLower();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("site") && IsWebAddress(value))
            links.site = value;
        else if (key == QLatin1String("download") && IsWebAddress(value))
            links.downloadPage = value;
        else if (key == QLatin1String("drivers") && IsWebAddress(value))
            links.driversPage = value;
        else if (key == QLatin1String("email") && IsMailAddress(value))
            links.email = value;
    }
    return links;
}

HelpLinks HelpLinks::Load(const QString &programDir)
{
    QFile file(programDir + QLatin1Char('/') + QLatin1String(FileName));
    if (!file.open(QIODevice::ReadOnly))
        return HelpLinks();
    // The addresses are ASCII; UTF-8 also reads a file written by any editor without harm.
    return Parse(QString::fromUtf8(file.readAll()));
}
