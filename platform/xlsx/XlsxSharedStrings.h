#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

/// The shared strings part, read once. The engine writes new texts as inline strings, so this
/// part is never rewritten and cells that refer to it stay valid. The texts are kept end to end
/// in one UTF-8 buffer: a workbook of a million names holds them in a third of the memory that
/// a string apiece takes.
class XlsxSharedStrings
{
public:
    bool load(const QByteArray &xml, const QString &partName, QString &error);
    void clear();
    int count() const { return int(m_starts.size()) - 1; }
    /// Empty text for an index the part does not have.
    QString text(int index) const;

private:
    QByteArray m_pool;
    std::vector<qsizetype> m_starts{0}; // text i is m_pool[m_starts[i], m_starts[i + 1])
};
