#pragma once

#include "shared/TableCallbacks.h"
#include "platform/codepage/CodePage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

/// The goods table as an import library sees it: the main program's TableCallbacks record behind
/// QString methods. Texts are converted to Windows-1251 here, through the table's storage check:
/// "₽" arrives as "руб.", and what the code page cannot hold, or cells too long to be saved, are
/// gathered so that the window can say so once after the load.
class CallbackTable
{
public:
    static constexpr int MaxFieldNameLength = 255;
    /// A table with more fields than this is not a goods table; asking stops there.
    static constexpr int MaxFields = 10000;
    /// The goods table keeps at most this many characters of a cell; the rest is cut on saving,
    /// so a load hands no more over (and says how many cells were cut).
    static constexpr int MaxCellLength = 255;

    /// Copies the record; a null pointer gives a table without fields that ignores every write.
    explicit CallbackTable(const TableCallbacks *callbacks);

    /// GetFieldName for 1, 2, 3 ... up to the first empty name.
    QStringList FieldNames() const;
    /// A field name as SetFieldValue takes it: cut to 255 characters and encoded.
    static QByteArray EncodeFieldName(const QString &name);
    /// Writes one cell of the current row; a null value empties it.
    void SetFieldValue(const QByteArray &encodedName, const QString &value);
    void SetFieldEmpty(const QByteArray &encodedName);
    void NextRow();
    void ClearTable();
    void AppendRow();
    /// Call only the members that are there.
    void BeginChange();
    void EndChange();

    /// The one message for what the written values lose in the table; empty when nothing.
    QString storageMessage() const { return m_check.needsMessage() ? m_check.message() : QString(); }

private:
    TableCallbacks m_callbacks{};
    bool m_present = false;
    CodePage::StorageCheck m_check;
    QByteArray m_buffer;
};
