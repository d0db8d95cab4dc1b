#include "TagBarcodes.h"

#include "app/goods/GoodsTable.h"
#include "platform/docx/DocxContentSink.h"

#include <QRectF>

#include <memory>

namespace {

// Rows named in the message; the rest are counted.
constexpr int RowsNamed = 20;

int columnOf(const GoodsTable &table, const QString &field)
{
    for (int col = 1; col < table.ColumnCount(); ++col) {
        if (table.FieldName(col) == field)
            return col;
    }
    for (int col = 1; col < table.ColumnCount(); ++col) {
        if (table.FieldName(col).simplified().compare(field, Qt::CaseInsensitive) == 0)
            return col;
    }
    return -1;
}

} // namespace

std::optional<BarcodeSlot> TagBarcodes::slotOf(const WordPicture &picture)
{
    for (const QString *text : {&picture.name, &picture.description, &picture.title}) {
        if (std::optional<BarcodeSlot> slot = Barcode::parsePictureName(*text))
            return slot;
    }
    return std::nullopt;
}

void TagBarcodes::find(const ShapeRef &frame, const GoodsTable &table)
{
    m_slots.clear();
    m_missingFields.clear();
    m_failedRows.clear();
    m_firstFailure.clear();
    m_emptyHandle.clear();
    m_handles.clear();
    m_lastRow = -1;
    QList<WordPicture> pictures;
    if (!WordFramePictures(frame, pictures))
        return;
    for (int i = 0; i < pictures.size(); ++i) {
        const std::optional<BarcodeSlot> barcode = slotOf(pictures[i]);
        if (!barcode)
            continue;
        const int column = columnOf(table, barcode->field);
        // Like a placeholder of no column, the picture stays as the template has it.
        if (column < 0) {
            if (!m_missingFields.contains(barcode->field))
                m_missingFields.append(barcode->field);
            continue;
        }
        m_slots.push_back(Slot{i + 1, column, *barcode, pictures[i].width, pictures[i].height});
    }
}

void TagBarcodes::fill(const ShapeRef &frame, const GoodsTable &table)
{
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const Slot &slot = m_slots[i];
        const QString value = table.ValueAt(slot.column);
        const QString key = QString::number(i) + QLatin1Char('\n') + value;
        QString handle = m_handles.value(key);
        if (handle.isEmpty()) {
            QString why;
            // Encoded once per value: the same drawing makes the picture and the vectors.
            std::optional<Barcode::Drawing> drawn =
                Barcode::drawing(slot.barcode.type, value, slot.width, slot.height, &why);
            const QByteArray png = drawn ? Barcode::picture(*drawn) : QByteArray();
            if (drawn && png.isEmpty())
                why = QStringLiteral("не хватает памяти для рисунка штрихкода");
            if (png.isEmpty()) {
                if (m_lastRow != table.Cursor()) {
                    m_lastRow = table.Cursor();
                    m_failedRows.append(table.Cursor());
                    if (m_firstFailure.isEmpty())
                        m_firstFailure = QStringLiteral("строка %1, поле \"%2\": %3")
                                             .arg(table.Cursor())
                                             .arg(slot.barcode.field, why);
                }
                if (m_emptyHandle.isEmpty() && WordAddPicture(Barcode::emptyPicture(), m_emptyHandle) && m_sink)
                    m_sink->drawPictureAs(m_emptyHandle, [](QPainter &, const QRectF &) {});
                handle = m_emptyHandle;
            } else if (WordAddPicture(png, handle)) {
                m_handles.insert(key, handle);
                if (m_sink) {
                    auto bars = std::make_shared<const Barcode::Drawing>(std::move(*drawn));
                    m_sink->drawPictureAs(handle, [bars](QPainter &painter, const QRectF &target) {
                        Barcode::paint(painter, target, *bars);
                    });
                }
            }
        }
        if (!handle.isEmpty())
            WordSetFramePicture(frame, slot.picture, handle);
    }
}

QString TagBarcodes::report() const
{
    QStringList parts;
    for (const QString &field : m_missingFields)
        parts.append(QStringLiteral("В шаблоне есть штрихкод поля \"%1\", но такого поля в таблице нет: "
                                    "на ценниках остался рисунок шаблона.")
                         .arg(field));
    if (!m_failedRows.isEmpty()) {
        QStringList rows;
        for (int i = 0; i < m_failedRows.size() && i < RowsNamed; ++i)
            rows.append(QString::number(m_failedRows[i]));
        QString list = rows.join(QStringLiteral(", "));
        if (m_failedRows.size() > RowsNamed)
            list += QStringLiteral(" и ещё %1").arg(m_failedRows.size() - RowsNamed);
        parts.append(QStringLiteral("Штрихкод не построен для строк: %1. Их ценники напечатаны без штрихкода "
                                    "(%2).")
                         .arg(list, m_firstFailure));
    }
    return parts.join(QLatin1Char('\n'));
}
