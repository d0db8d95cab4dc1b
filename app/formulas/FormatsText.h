#pragma once

#include <QByteArray>
#include <QString>

/// The plain text of the formats file (`formati.rtf`): a rich-text document, of which only the
/// text counts (paragraph and line breaks become CR LF). A file that is not rich text is read
/// as plain text: UTF-8 when it is valid UTF-8 (with or without a byte-order mark), otherwise
/// Windows-1251. A missing or unreadable file gives the empty text.
QString LoadFormatsText(const QString &path);

/// The plain text of rich-text bytes; groups such as the font and colour tables, style sheet,
/// document information and every "\*" destination are skipped, "\'hh" is Windows-1251.
QString RtfToPlainText(const QByteArray &rtf);
