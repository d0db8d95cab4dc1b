#include "platform/docx/view/DocxPageStream.h"

#include "platform/docx/DocxDocument.h"
#include "platform/docx/DocxPageSpool.h"
#include "platform/docx/view/DocxView.h"
#include "platform/docx/view/PdfFileDevice.h"

#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QThread>

#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

namespace {

class PdfDevice : public DocxPageStream::Device
{
public:
    explicit PdfDevice(const QString &path) : m_path(path), m_file(path), m_device(m_file) {}

    QPaintDevice *begin(QSizeF pageSize, QString *error) override
    {
        if (!m_file.open()) {
            *error = m_file.errorString();
            return nullptr;
        }
        m_writer = std::make_unique<QPdfWriter>(&m_device);
        m_writer->setResolution(Resolution);
        m_writer->setCreator(QStringLiteral("Pricella"));
        m_writer->setTitle(QFileInfo(m_path).completeBaseName());
        m_writer->setPageMargins(QMarginsF(0, 0, 0, 0));
        m_writer->setPageSize(QPageSize(pageSize, QPageSize::Point, QString(), QPageSize::ExactMatch));
        return m_writer.get();
    }
    bool newPage(QSizeF pageSize) override
    {
        m_writer->setPageSize(QPageSize(pageSize, QPageSize::Point, QString(), QPageSize::ExactMatch));
        return m_writer->newPage();
    }
    double resolution() const override { return Resolution; }
    bool finish(bool complete, QString *error) override
    {
        m_writer.reset();
        if (!complete) {
            m_file.discard();
            return true;
        }
        if (!m_device.finish()) {
            *error = m_file.errorString();
            return false;
        }
        return true;
    }
    QString refusedPage(int) const override
    {
        return QStringLiteral("Не удалось записать файл PDF \"%1\".").arg(QFileInfo(m_path).fileName());
    }

private:
    static constexpr int Resolution = 720;
    QString m_path;
    AtomicFile m_file;
    PdfFileDevice m_device;
    std::unique_ptr<QPdfWriter> m_writer;
};

} // namespace

// The document hands over pieces in order. Lanes (threads of their own) lay out the pieces
// round robin, each into a view of its own, and draw their pages; the painter's thread paints
// the drawings in order. A lane waits while its drawings are painted, so no font of a thread is
// used by two threads at once, and every lane lives until the painter has ended: ending it
// still reads the fonts it embeds.
struct DocxPageStream::Private
{
    struct Piece
    {
        QByteArray markup;
        bool last = false;
        size_t painters = 0; // of allPainters, those told before the piece
    };
    struct Drawn
    {
        std::vector<DocxView::BlockPage> pages;
        bool last = false;
        QString error;
    };

    std::unique_ptr<Device> device;
    QString displayName;
    int laneCount = 1;
    std::unique_ptr<QThread> painterThread;
    std::vector<std::unique_ptr<QThread>> lanes;

    mutable std::mutex lock;
    std::condition_variable changed;
    QByteArray frame;
    static constexpr qsizetype GatheredBytes = 256 * 1024;
    QByteArray gathered;          // blocks not yet handed to a lane
    std::map<int, Piece> waiting; // by piece number, until a lane takes it
    int given = 0;                // pieces handed over
    bool lastGiven = false;
    std::vector<std::pair<QString, PicturePainter>> allPainters;
    std::map<int, int> pageStarts; // pages before each piece, as soon as known
    std::map<int, Drawn> drawn;    // pieces drawn and not yet painted
    int painted = 0;               // pieces painted
    bool stop = false;             // given up, or the painter has ended: the lanes take no more
    bool painterEnded = false;     // the lanes' fonts are no longer used: they may end
    bool decided = false;          // finish() keeps the output, the destructor throws it away
    bool keep = false;
    bool done = false;             // the output is complete or thrown away
    bool complete = false;
    QString error;
    QSet<QString> warnings;
    int pages = 0;

    void lane(int first);
    void paint();
    /// Queues the blocks for the lanes, waiting while they are behind; false once stopped.
    bool give(std::unique_lock<std::mutex> &guard, const QByteArray &markup, bool last);
};

void DocxPageStream::Private::lane(int first)
{
    DocxView view;
    bool framed = false;
    size_t knownPainters = 0;
    std::vector<DocxView::BlockPage> previous; // dropped here, once painted
    for (int index = first;; index += laneCount) {
        Piece piece;
        std::vector<std::pair<QString, PicturePainter>> painters;
        {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [&] { return stop || painted >= index - laneCount + 1 || index < laneCount; });
            changed.wait(guard, [&] { return stop || waiting.count(index) || (lastGiven && index >= given); });
            if (stop || !waiting.count(index))
                break;
            piece = std::move(waiting[index]);
            waiting.erase(index);
            for (; knownPainters < piece.painters; ++knownPainters)
                painters.push_back(allPainters[knownPainters]);
            changed.notify_all();
        }
        previous.clear();
        Drawn result;
        result.last = piece.last;
        if (!framed && !view.openFrame(frame, displayName))
            result.error = view.errorString();
        framed = true;
        for (auto &[id, paint] : painters)
            view.setPicturePainter(id, std::move(paint));
        if (result.error.isEmpty() && !view.layOutBlocks(piece.markup, piece.last))
            result.error = view.errorString();
        piece.markup.clear();
        const int count = result.error.isEmpty() ? view.pageCount() : 0;
        int start = 0;
        {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [&] { return stop || pageStarts.count(index); });
            if (stop)
                break;
            start = pageStarts[index];
            pageStarts[index + 1] = start + count;
            pageStarts.erase(index);
            changed.notify_all();
        }
        if (result.error.isEmpty())
            result.pages = view.drawBlockPages(start);
        previous = result.pages;
        std::lock_guard<std::mutex> guard(lock);
        drawn[index] = std::move(result);
        changed.notify_all();
    }
    // Ending the painter embeds the fonts of this thread's view, also when the run was given up.
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [&] { return painterEnded; });
    for (const QString &warning : view.warnings())
        warnings.insert(warning);
    guard.unlock();
    previous.clear();
}

void DocxPageStream::Private::paint()
{
    QPainter painter;
    bool begun = false;
    bool finished = false;
    int pagesPainted = 0;
    QString why;
    for (int index = 0; !finished; ++index) {
        Drawn piece;
        {
            std::unique_lock<std::mutex> guard(lock);
            changed.wait(guard, [&] { return stop || drawn.count(index); });
            if (!drawn.count(index))
                break;
            piece = std::move(drawn[index]);
            drawn.erase(index);
        }
        if (!piece.error.isEmpty()) {
            why = piece.error;
            break;
        }
        for (const DocxView::BlockPage &page : piece.pages) {
            if (!begun) {
                QPaintDevice *target = device->begin(page.size, &why);
                if (!target || !painter.begin(target)) {
                    if (why.isEmpty())
                        why = device->refusedPage(1);
                    break;
                }
                begun = true;
            } else if (!device->newPage(page.size)) {
                why = device->refusedPage(pagesPainted + 1);
                break;
            }
            DocxView::paintBlockPage(painter, device->resolution(), page);
            ++pagesPainted;
        }
        piece.pages.clear();
        if (!why.isEmpty())
            break;
        finished = piece.last;
        std::lock_guard<std::mutex> guard(lock);
        painted = index + 1;
        changed.notify_all();
    }
    const bool ok = finished && why.isEmpty();
    if (begun && !ok)
        device->abandon();
    if (begun && !painter.end() && ok)
        why = device->refusedPage(pagesPainted);
    {
        std::lock_guard<std::mutex> guard(lock);
        stop = true;
        painterEnded = true;
        changed.notify_all();
    }
    for (const std::unique_ptr<QThread> &thread : lanes)
        thread->wait();
    bool kept = false;
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return decided; });
        kept = keep;
    }
    if (begun && !device->finish(ok && kept && why.isEmpty(), &why) && why.isEmpty())
        why = device->refusedPage(pagesPainted);
    std::lock_guard<std::mutex> guard(lock);
    complete = ok && kept && why.isEmpty();
    if (!why.isEmpty())
        error = why;
    pages = pagesPainted;
    done = true;
    changed.notify_all();
}

std::unique_ptr<DocxPageStream::Device> DocxPageStream::pdfFile(const QString &path)
{
    return std::make_unique<PdfDevice>(path);
}

DocxPageStream::DocxPageStream(std::unique_ptr<Device> device, const QString &displayName)
    : d(std::make_unique<Private>())
{
    d->device = std::move(device);
    d->displayName = displayName;
    d->pageStarts[0] = 0;
    d->laneCount = qBound(1, QThread::idealThreadCount() - 2, 6);
    for (int l = 0; l < d->laneCount; ++l) {
        d->lanes.emplace_back(QThread::create([this, l] { d->lane(l); }));
        d->lanes.back()->start();
    }
    d->painterThread.reset(QThread::create([this] { d->paint(); }));
    d->painterThread->start();
}

DocxPageStream::~DocxPageStream()
{
    {
        std::lock_guard<std::mutex> guard(d->lock);
        d->stop = true;
        d->decided = true; // unless finish() kept it already
        d->changed.notify_all();
    }
    d->painterThread->wait();
}

bool DocxPageStream::takeBlocks(DocxDocument &document, const QByteArray &markup, bool last)
{
    std::unique_lock<std::mutex> guard(d->lock);
    if (d->stop || d->done || d->lastGiven)
        return false;
    if (d->given == 0 && d->frame.isEmpty()) {
        guard.unlock();
        const QByteArray frame = document.framePackage();
        guard.lock();
        d->frame = frame;
    }
    // Blocks go to the lanes a page or two at a time: every hand-over wakes two threads, and on a
    // busy machine each wake-up may wait a time slice, which a page at a time pays hundreds of
    // times. More at a time would raise every lane's peak memory.
    d->gathered += markup;
    if (!last && d->gathered.size() < Private::GatheredBytes)
        return true;
    const QByteArray blocks = std::exchange(d->gathered, QByteArray());
    return d->give(guard, blocks, last);
}

bool DocxPageStream::Private::give(std::unique_lock<std::mutex> &guard, const QByteArray &markup, bool last)
{
    // Memory stays bounded: the document waits while the lanes are behind.
    changed.wait(guard, [&] { return stop || int(waiting.size()) < laneCount + 1; });
    if (stop)
        return false;
    Piece piece;
    piece.markup = markup;
    piece.last = last;
    piece.painters = allPainters.size();
    waiting[given++] = std::move(piece);
    lastGiven = last;
    changed.notify_all();
    return true;
}

bool DocxPageStream::play(const DocxPageSpool &spool, const std::function<void(int piece, int pieces)> &progress)
{
    {
        std::lock_guard<std::mutex> guard(d->lock);
        if (d->given > 0 || d->stop || d->done || !spool.isComplete())
            return false;
        d->frame = spool.frame();
    }
    const int pieces = spool.pieceCount();
    for (int index = 0; index < pieces; ++index) {
        QByteArray markup;
        bool last = false;
        size_t picturesBefore = 0;
        if (!spool.piece(index, markup, last, picturesBefore)) {
            std::lock_guard<std::mutex> guard(d->lock);
            d->error = spool.errorString();
            return false;
        }
        std::unique_lock<std::mutex> guard(d->lock);
        for (size_t p = d->allPainters.size(); p < picturesBefore; ++p)
            d->allPainters.push_back(spool.pictures()[p]);
        if (!d->give(guard, markup, last))
            return false;
        guard.unlock();
        if (progress)
            progress(index + 1, pieces);
    }
    return true;
}

void DocxPageStream::drawPictureAs(const QString &relationshipId, PicturePainter paint)
{
    std::lock_guard<std::mutex> guard(d->lock);
    d->allPainters.emplace_back(relationshipId, std::move(paint));
}

bool DocxPageStream::finish()
{
    {
        std::lock_guard<std::mutex> guard(d->lock);
        if (!d->lastGiven)
            d->stop = true;
        d->keep = !d->decided;
        d->decided = true;
        d->changed.notify_all();
    }
    d->painterThread->wait();
    std::lock_guard<std::mutex> guard(d->lock);
    if (!d->complete && d->error.isEmpty())
        d->error = QStringLiteral("Документ \"%1\" не был закончен: его страницы не записаны.").arg(d->displayName);
    return d->complete;
}

QString DocxPageStream::errorString() const
{
    std::lock_guard<std::mutex> guard(d->lock);
    return d->error;
}

QStringList DocxPageStream::warnings() const
{
    std::lock_guard<std::mutex> guard(d->lock);
    QStringList list(d->warnings.begin(), d->warnings.end());
    list.sort();
    return list;
}

int DocxPageStream::pageCount() const
{
    std::lock_guard<std::mutex> guard(d->lock);
    return d->pages;
}
