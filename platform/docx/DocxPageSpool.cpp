/*
 * Keeps document markup as compressed pieces in one temporary file, with an index of them in
 * memory, so that the pieces can be read back by number. Blocks are appended until one is marked
 * last; reading may come between appends, since both share one file position that reading puts
 * back at the end. The first failure is final: after it, neither storing nor reading a piece
 * succeeds.
 */
#include "platform/docx/DocxPageSpool.h"

#include "platform/docx/DocxDocument.h"

#include <QDir>
#include <QTemporaryFile>

namespace {

// Fast rather than small: the pieces are read again within minutes and then deleted.
constexpr int CompressionLevel = 1;

} // namespace

struct DocxPageSpool::Private
{
    struct Piece
    {
        // Position and length of the compressed bytes: after a first piece of 500 bytes, the
        // second starts at offset 500.
        qint64 offset = 0;
        qint64 size = 0;
        bool last = false;
        // Length of the picture list when the piece was stored. With 2 pictures registered by
        // then, it is 2, and entries 0 and 1 came before the piece.
        size_t picturesBefore = 0;
    };

    QTemporaryFile file;
    bool opened = false;
    QByteArray frame;
    std::vector<Piece> pieces;
    std::vector<std::pair<QString, PicturePainter>> pictures;
    bool complete = false;
    bool failed = false;
    QString error;

    // Keeps the first reason only, and returns false so that callers can return its result
    // directly.
    bool fail(const QString &why)
    {
        failed = true;
        if (error.isEmpty())
            error = QStringLiteral("Страницы для печати не удалось сохранить во временном файле или прочитать из него: %1.").arg(why);
        return false;
    }
};

DocxPageSpool::DocxPageSpool() : d(std::make_unique<Private>())
{
    d->file.setFileTemplate(QDir::temp().filePath(QStringLiteral("pricella-pages-XXXXXX")));
}

DocxPageSpool::~DocxPageSpool() = default;

bool DocxPageSpool::takeBlocks(DocxDocument &document, const QByteArray &markup, bool last)
{
    if (d->failed || d->complete)
        return false;
    if (!d->opened) {
        if (!d->file.open())
            return d->fail(d->file.errorString());
        d->opened = true;
        // Taken once, with the first blocks; documents passed later don't change it.
        d->frame = document.framePackage();
    }
    const QByteArray packed = qCompress(markup, CompressionLevel);
    if (packed.isEmpty() && !markup.isEmpty())
        return d->fail(QStringLiteral("не хватило памяти"));
    Private::Piece piece{d->file.pos(), packed.size(), last, d->pictures.size()};
    if (d->file.write(packed) != packed.size())
        return d->fail(d->file.errorString());
    d->pieces.push_back(piece);
    d->complete = last;
    return true;
}

void DocxPageSpool::drawPictureAs(const QString &relationshipId, PicturePainter paint)
{
    d->pictures.emplace_back(relationshipId, std::move(paint));
}

bool DocxPageSpool::isComplete() const
{
    return d->complete && !d->failed;
}

QString DocxPageSpool::errorString() const
{
    return d->error;
}

QByteArray DocxPageSpool::frame() const
{
    return d->frame;
}

int DocxPageSpool::pieceCount() const
{
    return int(d->pieces.size());
}

bool DocxPageSpool::piece(int index, QByteArray &markup, bool &last, size_t &picturesBefore) const
{
    if (index < 0 || index >= pieceCount() || d->failed)
        return false;
    const Private::Piece &piece = d->pieces[size_t(index)];
    // Written data may still be in the buffer, so it is flushed before being read back.
    if (!d->file.flush() || !d->file.seek(piece.offset))
        return d->fail(d->file.errorString());
    const QByteArray packed = d->file.read(piece.size);
    markup = qUncompress(packed);
    // qCompress turns empty input into 4 bytes, so an empty result is valid for a piece of that
    // size but means damaged data for a longer one.
    if (packed.size() != piece.size || (markup.isEmpty() && piece.size > 4))
        return d->fail(QStringLiteral("файл прочитан не полностью"));
    // Blocks go on being kept after the file was read: the next write goes at its end.
    if (!d->file.seek(d->file.size()))
        return d->fail(d->file.errorString());
    last = piece.last;
    picturesBefore = piece.picturesBefore;
    return true;
}

const std::vector<std::pair<QString, DocxContentSink::PicturePainter>> &DocxPageSpool::pictures() const
{
    return d->pictures;
}
