#pragma once

#include <QString>

/// The addresses of the help menu, the about box and the database import's driver page. Defaults
/// are built in; a shop may put its own in "links.txt" in the program directory, one "key=value" a
/// line, keys "site", "download", "drivers" and "email"; lines starting with "#" are comments. Web pages must be http or https
/// addresses and the e-mail a plain address: anything else keeps the default, so the file can
/// never make the shell open a local program or a file.
struct HelpLinks
{
    static constexpr const char *FileName = "links.txt";

    QString site = QStringLiteral("https://pricella.example.org/");
    QString downloadPage = QStringLiteral("https://pricella.example.org/download/");
    /// Where to get the ADO and BDE drivers of the database import.
    QString driversPage = QStringLiteral("https://pricella.example.org/drivers/");
    QString email = QStringLiteral("support@pricella.example.org");

    bool operator==(const HelpLinks &) const = default;

    /// "mailto:" followed by the e-mail address.
    QString MailToUrl() const { return QStringLiteral("mailto:") + email; }

    /// The defaults overridden by the lines of a links.txt text.
    static HelpLinks Parse(const QString &text);
    /// The defaults overridden by programDir/links.txt; no file or an unreadable one: defaults.
    static HelpLinks Load(const QString &programDir);

    static bool IsWebAddress(const QString &address);
    static bool IsMailAddress(const QString &address);
};
