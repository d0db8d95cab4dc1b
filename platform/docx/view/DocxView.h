#pragma once

#include <QByteArray>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class DocxPageSpool;
class QPainter;

namespace docxview {
struct DisplayList;
}

/// A word-processing document laid out into pages, as our own renderer sees it: pages by the
/// section's page setup, anchored shapes, text boxes, tables, paragraphs and runs, fills, lines
/// and pictures. Pages are laid out when first painted, so showing page 1 of a long document
/// does not lay out the others. Every length is in points.
///
/// Needs a QGuiApplication (fonts); the offscreen platform is enough.
class DocxView
{
public:
    DocxView();
    ~DocxView();
    DocxView(const DocxView &) = delete;
    DocxView &operator=(const DocxView &) = delete;

    /// Whole: the body is read and laid out into pages at once. AsNeeded: only what the first
    /// page needs; layOutMore() lays out the rest, and whatever needs every page (a PDF,
    /// printing, shapes) lays it out first. The pages come out the same.
    enum class Reading { Whole, AsNeeded };
    /// Opens any file the document engine reads (a legacy binary file is converted first).
    /// On failure returns false and sets errorString() (Russian, naming the file).
    bool open(const QString &path, Reading reading = Reading::Whole);
    /// Opens the bytes of a package; displayName names it in messages.
    bool openData(const QByteArray &package, const QString &displayName, Reading reading = Reading::Whole);
    /// Opens the pages a print run kept of the document it saved (DocxPageSpool), read as needed
    /// as a saved file would be: the blocks come from the spool, not from the saved file, and its
    /// pictures are painted as the run told. The spool must outlive the view. False, with
    /// errorString(), when the spool is not complete or cannot be read.
    bool openPages(const DocxPageSpool &pages, const QString &displayName);
    /// False while a document read as needed has pages still to lay out; pageCount() then
    /// counts the pages finished so far.
    bool pagesCounted() const;
    /// Lays out more of a document read as needed: until the page is finished (-1: none) or the
    /// document ends, then on for about the milliseconds given. False, with errorString(), when
    /// the rest of the document cannot be read.
    bool layOutMore(int page, int milliseconds = 0);
    bool layOutAll();
    /// How many times a document read as needed was laid out again from its start, when its
    /// body showed a first page other than the one laid out: pages shown before may differ.
    int layoutRestarts() const;
    QString errorString() const;
    /// What was drawn other than the document says (pictures that could not be read and the like),
    /// one Russian sentence each, each said once.
    QStringList warnings() const;

    int pageCount() const;
    QSizeF pageSize(int page) const;

    /// Paints a page with the painter's unit being one point, the page's top left at (0, 0).
    void paintPage(QPainter &painter, int page) const;
    /// A page at the given resolution, on white.
    QImage pageImage(int page, double dotsPerInch) const;

    /// Anchored or inline shapes in document order.
    int shapeCount() const;
    /// One shape alone (with its text), at the given resolution, on white; a null image for a bad index.
    QImage shapeImage(int index, double dotsPerInch) const;

    using Progress = std::function<bool(int page, int pages)>; // false stops
    /// Writes every page to a PDF file; the old file stays when writing fails.
    bool writePdf(const QString &path, const Progress &progress = {});

    enum class PaintResult { Painted, Stopped, PageRefused, EndFailed };
    /// Paints every page in order with an active painter on a paged device of the given
    /// resolution; before each page but the first, nextPage(page) turns the device to a new page
    /// of that page's size (false when the device refuses it). Pages are laid out on worker threads
    /// ahead of the painter, a few at a time. The painter is ended before this returns: ending it
    /// still needs the fonts of those threads.
    PaintResult paintPages(QPainter &painter, double dotsPerInch, const std::function<bool(int page)> &nextPage,
                           const Progress &progress = {}) const;

    /// The shape's place: its page and its box there, in points. False for a bad index or a
    /// shape standing in the text (inline).
    bool shapeBox(int index, int &page, QRectF &box) const;
    /// The inner margins of a text box's text, in points (the format's defaults when unset).
    QMarginsF shapeTextInsets(int index) const;
    /// The shape's name (its drawing properties' name), empty for a bad index.
    QString shapeName(int index) const;
    /// Draws a dotted grid where tables have no border lines, for a document window; never on
    /// for printing or PDF.
    void setTableGridlines(bool on);
    /// Paints the shape without its text (-1: none), while a window edits that text over it.
    void setShapeTextHidden(int index);

    /// A document whose body comes in pieces, painted page by page as they come (a print run that
    /// paints while it makes the document): the package holds every other part and a body of
    /// section properties alone.
    bool openFrame(const QByteArray &package, const QString &displayName);
    /// Paints a picture (a relationship id of the main part) by painter instead of its bytes; the
    /// painter leaves the QPainter as it found it.
    using PicturePainter = std::function<void(QPainter &painter, const QRectF &target)>;
    void setPicturePainter(const QString &relationshipId, PicturePainter painter);
    /// Lays out the markup of body blocks that follow those given before into pages; false, with
    /// errorString(), for markup that cannot be read. Unless last, a page the blocks' final page
    /// break began is left to the next blocks.
    bool layOutBlocks(const QByteArray &markup, bool last);
    /// A page of laid-out blocks: what paintBlockPage paints.
    struct BlockPage
    {
        QSizeF size;
        std::shared_ptr<const docxview::DisplayList> drawing;
    };
    /// Draws the pages of the blocks last laid out, numbered after pagesBefore pages, and forgets
    /// the blocks. The drawings use this thread's fonts: another thread paints them only while
    /// this one waits, and they are dropped here.
    std::vector<BlockPage> drawBlockPages(int pagesBefore);
    /// Paints a drawn page with the painter's unit being a point at that resolution.
    static void paintBlockPage(QPainter &painter, double dotsPerInch, const BlockPage &page);

    /// Drops the layout of every page painted so far (the structure of pages stays), to keep memory
    /// flat while a long document is written page by page.
    void releasePages() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
