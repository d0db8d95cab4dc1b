#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace CellMemory {
/// Blocks from a megabyte up are mapped from the system and grow with mremap: a column that
/// grows row by row then neither copies itself nor leaves its old copies in the heap, which
/// held a million-row import 65 MB above its cells. Smaller blocks use malloc.
void *grow(void *block, qsizetype oldCapacity, qsizetype used, qsizetype newCapacity);
void release(void *block, qsizetype capacity);
} // namespace CellMemory

/// A growing array of plain values on CellMemory.
template <typename T>
class CellArray
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    CellArray() = default;
    CellArray(qsizetype size, T value) { resize(size, value); }
    CellArray(const CellArray &other)
    {
        reserve(other.m_size);
        if (other.m_size)
            std::memcpy(m_data, other.m_data, size_t(other.m_size) * sizeof(T));
        m_size = other.m_size;
    }
    CellArray(CellArray &&other) noexcept
        : m_data(std::exchange(other.m_data, nullptr))
        , m_size(std::exchange(other.m_size, 0))
        , m_capacity(std::exchange(other.m_capacity, 0))
    {
    }
    CellArray &operator=(CellArray other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        return *this;
    }
    ~CellArray() { CellMemory::release(m_data, m_capacity * qsizetype(sizeof(T))); }

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    T *data() { return m_data; }
    const T *data() const { return m_data; }
    T &operator[](qsizetype i) { return m_data[i]; }
    const T &operator[](qsizetype i) const { return m_data[i]; }

    void reserve(qsizetype capacity)
    {
        if (capacity <= m_capacity)
            return;
        m_data = static_cast<T *>(CellMemory::grow(m_data, m_capacity * qsizetype(sizeof(T)),
                                                   m_size * qsizetype(sizeof(T)), capacity * qsizetype(sizeof(T))));
        m_capacity = capacity;
    }
    /// New values are left unset.
    void resize(qsizetype size)
    {
        if (size > m_capacity)
            reserve(std::max(size, m_capacity + m_capacity / 2 + 16));
        m_size = size;
    }
    void resize(qsizetype size, T value)
    {
        const qsizetype old = m_size;
        resize(size);
        for (qsizetype i = old; i < size; ++i)
            m_data[i] = value;
    }
    void append(T value)
    {
        resize(m_size + 1);
        m_data[m_size - 1] = value;
    }
    void append(const T *values, qsizetype count)
    {
        const qsizetype old = m_size;
        resize(m_size + count);
        if (count)
            std::memcpy(m_data + old, values, size_t(count) * sizeof(T));
    }
    void removeAt(qsizetype i)
    {
        std::memmove(m_data + i, m_data + i + 1, size_t(m_size - i - 1) * sizeof(T));
        --m_size;
    }

private:
    T *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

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
    /// Appends the cell's text to out, without a QString of its own.
    void appendTo(qsizetype row, QString &out) const;
    bool contains(qsizetype row, QChar c) const;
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
    CellArray<quint32> m_cells; // byte offset of each cell's entry, or NullCell, EmptyCell; [0] unused
    CellArray<char> m_text;
    qsizetype m_garbage = 0; // bytes of entries no cell points to
};
