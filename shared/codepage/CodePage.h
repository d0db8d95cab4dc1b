#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

/// Conversions between QString and the single-byte code pages of the system's files:
/// Windows-1251 for everything the program writes, cp866 for old dBASE tables.
namespace CodePage {

/// Decodes Windows-1251 bytes. Every byte maps to one character, so decoding never fails.
QString fromWindows1251(const char *data, qsizetype size);
QString fromWindows1251(const QByteArray &bytes);
/// Encodes to Windows-1251; a character the code page cannot hold becomes "?".
QByteArray toWindows1251(QStringView text);
/// Encodes one character; '?' when the code page has no byte for it.
char toWindows1251(QChar c);
/// Encodes into a buffer of at least text.size() bytes; returns the end of what was written.
char *toWindows1251(QStringView text, char *out);

QString fromCp866(const QByteArray &bytes);
QByteArray toCp866(QStringView text);

} // namespace CodePage
