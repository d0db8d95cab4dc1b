#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

/// The shared strings part, read once as it is inflated. The engine writes new texts as inline
/// strings, so this part is never rewritten and cells that refer to it stay valid. The texts are
/// kept end to end in UTF-8 blocks: a workbook of a million names holds them in a third of the
/// memory that a string apiece takes, and the part is never held whole.
class XlsxSharedStrings
{
public:
    /// Receives the part's bytes piece by piece.
    using Source = std::function<bool(const std::function<void(const char *data, size_t size)> &sink)>;

    /// Reads the part from source; false with error when it is damaged, or when source fails
    /// (error then stays empty and the source's own message applies).
    bool load(const Source &source, const QString &partName, QString &error);
    void clear();
    int count() const { return int(m_items.size()); }
    /// Empty text for an index the part does not have.
    QString text(int index) const;

private:
    struct Item
    {
        quint32 block;
        quint32 offset;
        quint32 length;
    };
    void append(const QByteArray &utf8);

    std::vector<QByteArray> m_blocks;
    std::vector<Item> m_items;
};
