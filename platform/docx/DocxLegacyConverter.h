#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

/// Turns a legacy binary Word file (an OLE2 compound file) into .docx bytes through LibreOffice.
namespace DocxLegacyConverter {

/// True when data starts with the compound-file signature.
bool isCompoundFile(const QByteArray &data);

/// Runs "soffice --headless --convert-to docx" on the file in a temporary directory with a fresh
/// profile. On failure returns std::nullopt and sets error (Russian, naming the file).
std::optional<QByteArray> convert(const QString &path, QString &error);

} // namespace DocxLegacyConverter
