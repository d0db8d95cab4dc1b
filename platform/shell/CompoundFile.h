#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

/// The directory of an OLE compound file (binary Word and Excel files), read far enough to say
/// what kind of document it holds before a converter is trusted with it.
namespace CompoundFile {

/// True when data starts with the compound-file signature.
bool hasSignature(const QByteArray &data);

/// The names of the streams and storages directly below the root, in the directory's order.
/// Empty when the header or the directory is damaged.
QStringList rootEntries(const QByteArray &data);

/// The first bytes (at most count) of a stream directly below the root; empty when there is
/// no such stream or it cannot be read.
QByteArray streamStart(const QByteArray &data, const QString &name, int count);

/// LibreOffice's import filter for the document a compound file holds: "MS Excel 97" or
/// "MS Excel 95" for a workbook, "MS Word 97" or "MS Word 95" for a Word document; empty when it
/// holds neither or is damaged.
QString officeFilter(const QByteArray &data);

} // namespace CompoundFile
