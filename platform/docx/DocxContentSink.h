#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class DocxDocument;
class QPainter;
class QRectF;

/// Takes a document's body while the document is still being made, so that its pages can be
/// painted (to a PDF file, to a printer) without the saved document being read back: the blocks
/// a flush moves out of memory, and at the end the rest (DocxDocument::handOverContent).
class DocxContentSink
{
public:
    /// Paints a picture at its place, in points, instead of the picture's bytes, and leaves the
    /// painter as it found it.
    using PicturePainter = std::function<void(QPainter &painter, const QRectF &target)>;

    virtual ~DocxContentSink() = default;
    /// Whole blocks of the body (w:p, w:tbl ...) as the main part has them, in document order,
    /// following the blocks given before. last: the body ends with them. False stops the sink
    /// (its own error); the document goes on regardless.
    virtual bool takeBlocks(DocxDocument &document, const QByteArray &markup, bool last) = 0;
    /// A picture of the main part (its relationship id) that is drawn by paint instead: a barcode
    /// as bars and digits. Told before the blocks that show it.
    virtual void drawPictureAs(const QString &relationshipId, PicturePainter paint) = 0;
};
