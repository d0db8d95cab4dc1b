#pragma once

#include "platform/barcode/Barcode.h"
#include "shared/word/WordLayer.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <future>
#include <memory>
#include <vector>

class DocxContentSink;
class GoodsTable;

/// The barcodes of a print run's tags: the pictures of the template's frame named
/// "Штрихкод FIELD [TYPE]" get, in every tag, the barcode of that tag's row. Values that cannot
/// be encoded leave the tag's barcode white; the run tells the user once which rows they were.
class TagBarcodes
{
public:
    /// Reads the barcode pictures of a frame of the active document (the first tag) against the
    /// table's columns. A picture counts by its name, else by its description, else by its title.
    void find(const ShapeRef &frame, const GoodsTable &table);
    bool isEmpty() const { return m_slots.empty(); }
    /// Each picture added from now on is also told to sink as bars and digits to paint.
    void setPictureSink(DocxContentSink *sink) { m_sink = sink; }
    /// Starts encoding the barcodes of the table's cursor row on worker threads, for a tag placed
    /// now and filled later: the pictures are ready when fill() comes to it.
    void prepare(const GoodsTable &table);
    /// Draws the barcodes of the table's cursor row into the frame, a copy of the first tag.
    void fill(const ShapeRef &frame, const GoodsTable &table);
    /// What the user is to be told after the run, empty when every barcode was drawn.
    QString report() const;
    /// Data rows whose barcode could not be drawn, in table order.
    const QList<int> &failedRows() const { return m_failedRows; }

    /// The barcode slot a picture stands for, by its name, description or title.
    static std::optional<BarcodeSlot> slotOf(const WordPicture &picture);

private:
    struct Slot
    {
        int picture = 0; // 1-based among the frame's pictures
        int column = -1;
        BarcodeSlot barcode;
        double width = 0;
        double height = 0;
    };
    // A barcode encoded: its drawing and picture, or why it could not be.
    struct Made
    {
        std::optional<Barcode::Drawing> drawing;
        QByteArray png;
        QString why;
    };
    static Made make(const Slot &slot, const QString &value);
    static QString keyOf(size_t slot, const QString &value);

    std::vector<Slot> m_slots;
    QStringList m_missingFields;
    QList<int> m_failedRows;
    QString m_firstFailure;
    QString m_emptyHandle;
    // Copies of a row, and rows of equal values, share one picture.
    QHash<QString, QString> m_handles;
    int m_lastRow = -1;
    DocxContentSink *m_sink = nullptr;
    // Barcodes being encoded ahead of their tags, by slot and value; the pool is last, so that
    // it waits for them before anything they might finish into goes.
    QHash<QString, std::shared_future<Made>> m_ahead;
    std::unique_ptr<QThreadPool> m_pool;
};
