#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

/// One column of texts kept compactly: every cell's text sits in one byte buffer, one byte per
/// character where the text is all Latin-1 and two (UTF-16) where it is not, behind a short
/// length header; each cell costs a 32-bit offset more, and empty cells nothing else. A QString
/// per cell costs about 70 bytes, which made a million-row table take most of a gigabyte.
///
/// A changed cell gets its new text appended; the buffer is packed again once the dropped texts
/// fill more than half of it. The first cell (the goods table's header) is read for every field
/// lookup and is kept as a QString of its own. Null and empty texts stay apart, as in a
/// QStringList.
class CellColumn
{
public:
    CellColumn() = default;
    /// A column of rows null cells.
    explicit CellColumn(qsizetype rows);
    explicit CellColumn(const QStringList &cells);

    qsizetype size() const { return m_cells.size(); }
    QString text(qsizetype row) const;
    /// The first cell without a copy, for lookups that run once per column.
    const QString &first() const { return m_first; }
    /// The cell's text into out, reusing out's buffer; a null cell gives an empty text.
    void readText(qsizetype row, QString &out) const;
    qsizetype length(qsizetype row) const;
    bool isNull(qsizetype row) const;
    /// Returns false when the cell already held that text, null or not alike.
    bool setText(qsizetype row, const QString &text);

    void append(const QString &text);
    /// Appends a cell whose bytes are all below 0x80, which read the same in every code page.
    void appendAscii(const char *data, qsizetype size);
    void reserve(qsizetype rows, qsizetype bytes);
    /// Drops cells from the end or appends null ones.
    void resize(qsizetype rows);
    void remove(qsizetype row);
    /// A packed column of the given rows of this one, in that order.
    CellColumn picked(const std::vector<int> &rows) const;

    QStringList toList() const;
    /// Compares the texts as QStringList does: a null text equals an empty one.
    bool operator==(const CellColumn &other) const;

private:
    static constexpr quint32 NullCell = 0xffffffffu;
    static constexpr quint32 EmptyCell = 0xfffffffeu;

    struct Entry
    {
        const char *data = nullptr; // the characters, after the header
        qsizetype length = 0;       // in characters
        bool wide = false;
        qsizetype bytes = 0;        // header and characters
    };
    Entry entry(quint32 offset) const;
    quint32 store(QStringView text);
    quint32 storeRaw(const Entry &source);
    quint32 reserveEntry(qsizetype length, bool wide, char **data);
    void drop(quint32 offset);
    void packIfWasteful();

    QString m_first;
    QList<quint32> m_cells; // byte offset of each cell's entry, or NullCell, EmptyCell; [0] unused
    QByteArray m_text;
    qsizetype m_garbage = 0; // bytes of entries no cell points to
};
