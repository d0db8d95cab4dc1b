#pragma once

#include "platform/docx/DocxContentSink.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

/// The pages of a document kept while it is made, for a destination that is chosen only once it
/// is finished: the blocks the document hands over, compressed into a temporary file so that
/// memory holds none of them, and the pictures that are drawn instead of their bytes. A page
/// stream paints them later (DocxPageStream::play) without the saved document being read back.
class DocxPageSpool : public DocxContentSink
{
public:
    DocxPageSpool();
    ~DocxPageSpool() override;
    DocxPageSpool(const DocxPageSpool &) = delete;
    DocxPageSpool &operator=(const DocxPageSpool &) = delete;

    bool takeBlocks(DocxDocument &document, const QByteArray &markup, bool last) override;
    void drawPictureAs(const QString &relationshipId, PicturePainter paint) override;

    /// The document gave its last blocks and every piece was kept.
    bool isComplete() const;
    /// Why a piece could not be kept or read again (Russian); empty when none failed.
    QString errorString() const;
    /// The package the blocks go into (DocxDocument::framePackage).
    QByteArray frame() const;
    int pieceCount() const;
    /// A piece kept, with how many of pictures() were told before it; false, with errorString(),
    /// when it cannot be read again.
    bool piece(int index, QByteArray &markup, bool &last, size_t &picturesBefore) const;
    const std::vector<std::pair<QString, PicturePainter>> &pictures() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
