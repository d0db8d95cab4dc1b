#pragma once

#include "shared/importwindow/ImportLoad.h"

#include <QByteArray>
#include <QString>

#include <vector>

/// A delimited text file split into lines and fields, as the text import's preview shows it:
/// line r (from 1) is row r, its field k (from 1) is column k.
///
/// Beyond a plain split at the separator (which may be several characters long), it reads what
/// spreadsheets write: a field that starts with a double quote runs to its closing quote, "" in
/// it is one quote, and separators and line breaks inside belong to the field. That holds only
/// when every quoted field of the file is well formed (its closing quote followed by the
/// separator, a line end or the end of the text): otherwise the whole file is split without
/// quoting, every line a row, quotes kept as typed, and quotesUnpaired() says so. Lines end with
/// CR LF, LF or CR. Bytes are UTF-8 when they start with a byte-order mark or are valid UTF-8
/// with non-ASCII characters, Windows-1251 otherwise.
///
/// The file's bytes are kept as they are, with where each line starts: a line is split again when
/// one of its cells is asked for and a cell is decoded only then, so a file costs about its size
/// and 4 bytes a line. The last line split is kept, as the load and the grid read a line's cells
/// one after another; even a const read changes it, so a preview is read from one thread at a
/// time. A line of more than MaxColumns fields refuses the file instead of filling memory.
class TextPreview : public ImportRows
{
public:
    /// Larger files are refused rather than read into memory.
    static constexpr qint64 MaxFileSize = qint64(512) * 1024 * 1024;
    /// No goods table has more columns; a line with more is a wrong separator or no table.
    static constexpr int MaxColumns = 1000;

    TextPreview() = default;

    /// Reads and splits a file. A file that cannot be opened, is too large or has a line of
    /// more than MaxColumns fields gives an empty preview, false, and errorString() naming it.
    bool read(const QString &path, const QString &separator);
    /// Splits file bytes; for tests and fuzzing. False (and an empty preview) for too many columns.
    bool parse(QByteArray bytes, const QString &separator);
    /// Splits decoded text.
    bool parseText(const QString &text, const QString &separator);
    static QString decode(const QByteArray &bytes);
    /// The separator a .csv file holds: ";", "," or a tab, whichever splits its first lines
    /// into the same number of fields (the most fields when several do); "," when none does.
    static QString detectSeparator(const QByteArray &bytes);

    /// True when the file's quotes do not pair up and it was split without quoting.
    bool quotesUnpaired() const { return m_quotesUnpaired; }

    int lineCount() const { return int(m_lineStarts.size()); }
    /// The widest line's field count, so that no line loses columns from the preview.
    int columnCount() const { return m_columnCount; }
    /// The longest text in a column (1-based), in characters, for its width.
    int longestCell(int column) const;
    int fieldCount(int line) const;
    /// The fields of a line; an empty list past the last line.
    QStringList line(int row) const;

    // ImportRows.
    int lastRow() const override { return lineCount(); }
    QString cell(int row, int column) const override;
    QString cellPrefix(int row, int column, int maxLength) const override;

    QString errorString() const { return m_error; }

private:
    struct Field
    {
        qint32 start;
        quint32 length : 31;
        quint32 quoted : 1;
    };
    static_assert(sizeof(Field) == 8);
    void clear();
    /// One pass over the text; false when quoting was asked for and a quoted field is malformed,
    /// or when a line has too many fields (then m_error is set).
    bool split(bool quoting);
    bool splitBytes(const QString &separator);
    /// The fields of a line (1-based, within lineCount()), split again unless it was the last asked for.
    const std::vector<Field> &fieldsOf(int line) const;
    /// The bytes of a field as the file holds them (quotes included); nullptr past a line's end.
    const char *rawCell(int row, int column, int *length, bool *quoted) const;
    QString decodeSpan(const char *data, qsizetype size) const;
    int unitsOf(const char *data, int size) const;

    QByteArray m_bytes;
    int m_begin = 0;            // past a byte-order mark
    bool m_utf8 = false;        // else Windows-1251
    bool m_validUtf8 = false;   // every sequence well formed, so characters can be counted
    QByteArray m_separator;     // as the file spells it; empty when it cannot occur
    bool m_quoting = true;      // false once the file's quotes were found not to pair up
    std::vector<qint32> m_lineStarts; // byte offsets
    std::vector<int> m_longest;
    int m_columnCount = 0;
    bool m_quotesUnpaired = false;
    QString m_error;
    mutable int m_splitLine = 0; // the line m_splitFields holds, 0 for none
    mutable std::vector<Field> m_splitFields;
};
