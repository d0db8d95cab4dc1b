#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

/// One-time conversions of office files through LibreOffice, for formats the engines do not
/// read themselves (binary Word and Excel files, OpenDocument).
namespace OfficeConverter {

/// Runs "soffice --headless --convert-to targetFormat" on a copy of the file in a temporary
/// directory, with a fresh profile and a time limit, and returns the converted bytes.
/// kindText names what the file is in messages ("книга Excel 97-2003"). inputFilter, when
/// given, is the only import filter LibreOffice may use ("MS Excel 97"): a file it cannot read
/// is refused instead of being taken as text. The profile runs no macro and follows no link to
/// another file, and where the system allows it LibreOffice runs without any network.
/// On failure returns std::nullopt and sets error (Russian, naming the file).
std::optional<QByteArray> convert(const QString &path, const QString &targetFormat, const QString &kindText,
                                  QString &error, const QString &inputFilter = QString());

/// True when conversions run in a network namespace of their own (no network at all).
bool runsWithoutNetwork();

/// True when LibreOffice is installed.
bool isAvailable();

/// How long one conversion may take before LibreOffice and everything it started are killed
/// (120 seconds unless set; tests shorten it).
void setTimeout(int milliseconds);

} // namespace OfficeConverter
