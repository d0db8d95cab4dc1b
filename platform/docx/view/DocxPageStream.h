#pragma once

#include "platform/docx/DocxContentSink.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class DocxPageSpool;
class QPaintDevice;

/// Pages painted while their document is made: a content sink that lays out the blocks a
/// document hands over (DocxDocument::setContentSink) and paints each page on a paged device
/// (a PDF file, a printer) on a thread of its own, while the document goes on. Only a few
/// pages' worth of blocks wait at a time; what is painted is forgotten, and the layouts of
/// texts that repeat are kept from page to page.
class DocxPageStream : public DocxContentSink
{
public:
    /// Where the pages go; used on the stream's thread only, from begin to finish.
    class Device
    {
    public:
        virtual ~Device() = default;
        /// Starts the output with the first page's size: the device the painter is begun on, or
        /// nullptr with *error (Russian) when it cannot start.
        virtual QPaintDevice *begin(QSizeF pageSize, QString *error) = 0;
        virtual bool newPage(QSizeF pageSize) = 0;
        virtual double resolution() const = 0;
        /// After the painter has ended: completes the output, or throws it away when not complete.
        /// False with *error (Russian) when the output could not be completed.
        virtual bool finish(bool complete, QString *error) = 0;
        /// What is said when the device refused a page (1-based).
        virtual QString refusedPage(int page) const = 0;
        /// Called with the painter still active when the output will not be complete.
        virtual void abandon() {}
    };
    /// A PDF file, written beside the target and put in its place when complete.
    static std::unique_ptr<Device> pdfFile(const QString &path);

    /// displayName names the document in messages.
    DocxPageStream(std::unique_ptr<Device> device, const QString &displayName);
    /// Without finish() the output is thrown away.
    ~DocxPageStream() override;
    DocxPageStream(const DocxPageStream &) = delete;
    DocxPageStream &operator=(const DocxPageStream &) = delete;

    bool takeBlocks(DocxDocument &document, const QByteArray &markup, bool last) override;
    void drawPictureAs(const QString &relationshipId, PicturePainter paint) override;
    /// Paints the pages a spool kept of a finished document, as if it handed them over now, and
    /// tells progress(piece, pieces) after each piece is taken. False when the stream has blocks
    /// already, the spool is incomplete or cannot be read (its errorString()), or the stream
    /// stopped; finish() then says the output is not complete.
    bool play(const DocxPageSpool &spool, const std::function<void(int piece, int pieces)> &progress = {});

    /// Waits until the last blocks are painted and completes the output. False, with
    /// errorString(), when painting failed or the document never gave its last blocks (the
    /// output is thrown away then, the old file stays).
    bool finish();
    QString errorString() const;
    /// What was drawn other than the document says, one Russian sentence each.
    QStringList warnings() const;
    int pageCount() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
