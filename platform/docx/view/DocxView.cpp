#include "platform/docx/view/DocxView.h"

#include "platform/docx/DocxLegacyConverter.h"
#include "platform/docx/DocxPackage.h"
#include "platform/docx/DocxPageSpool.h"
#include "platform/docx/view/PdfFileDevice.h"
#include "platform/docx/view/ViewModel.h"
#include "platform/files/AtomicFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>

using namespace docxview;

namespace docxview {

void DisplayList::append(DisplayList &&other, QPointF offset)
{
    // An empty list adds no group. Otherwise its items are moved into a shared list, so the caller
    // must not count on what is left in its own.
    if (other.items.empty())
        return;
    append(std::make_shared<const DisplayList>(std::move(other)), offset);
}

// Adds the list as one Group item that holds a reference rather than copies of the items, so one
// list can stand at several offsets. A null or empty list is ignored, which lets paintList()
// follow a group's pointer without a check.
void DisplayList::append(const std::shared_ptr<const DisplayList> &other, QPointF offset)
{
    if (!other || other->items.empty())
        return;
    DrawItem item;
    item.kind = DrawItem::Group;
    item.at = offset;
    item.group = other;
    items.push_back(std::move(item));
}

// Items are painted in the order they were added, so a background has to be added before whatever
// lies on it.
void DisplayList::fill(const QRectF &rect, const QBrush &brush)
{
    DrawItem item;
    item.kind = DrawItem::Fill;
    item.rect = rect;
    item.brush = brush;
    items.push_back(item);
}

void DisplayList::stroke(const QRectF &rect, const QPen &pen)
{
    DrawItem item;
    item.kind = DrawItem::Stroke;
    item.rect = rect;
    item.pen = pen;
    items.push_back(item);
}

void DisplayList::image(const QRectF &rect, const QImage &picture)
{
    DrawItem item;
    item.kind = DrawItem::Image;
    item.rect = rect;
    item.image = picture;
    items.push_back(item);
}

void DisplayList::line(const QLineF &l, const QPen &pen)
{
    DrawItem item;
    item.kind = DrawItem::Line;
    item.line = l;
    item.pen = pen;
    items.push_back(item);
}

std::vector<xml_node> blockChildren(xml_node story)
{
    return blockChildrenFrom(story.first_child());
}

std::vector<xml_node> blockChildrenFrom(xml_node first)
{
    // Content controls and custom markup wrap blocks as deep as they like; open them without
    // recursion.
    std::vector<xml_node> blocks;
    std::vector<xml_node> stack;
    if (first)
        for (xml_node n = first.parent().last_child(); n; n = n.previous_sibling()) {
            stack.push_back(n);
            if (n == first)
                break;
        }
    while (!stack.empty()) {
        const xml_node n = stack.back();
        stack.pop_back();
        if (named(n, "w:sdt")) {
            const xml_node content = n.child("w:sdtContent");
            for (xml_node c = content.last_child(); c; c = c.previous_sibling())
                stack.push_back(c);
        } else if (named(n, "w:customXml") || named(n, "w:ins") || named(n, "w:moveTo")) {
            for (xml_node c = n.last_child(); c; c = c.previous_sibling())
                stack.push_back(c);
        } else if (n.type() == pugi::node_element) {
            blocks.push_back(n);
        }
    }
    return blocks;
}

namespace {

// A paragraph whose mark and every run are deleted revisions: Word's final view shows nothing
// of it, not even an empty line.
bool deletedWhole(xml_node p)
{
    const xml_node mark = p.child("w:pPr").child("w:rPr");
    if (!mark.child("w:del") && !mark.child("w:moveFrom"))
        return false;
    std::vector<xml_node> stack;
    for (xml_node n = p.first_child(); n; n = n.next_sibling())
        stack.push_back(n);
    while (!stack.empty()) {
        const xml_node n = stack.back();
        stack.pop_back();
        if (named(n, "w:r"))
            return false;
        if (named(n, "w:del") || named(n, "w:moveFrom") || named(n, "w:pPr"))
            continue;
        for (xml_node c = n.first_child(); c; c = c.next_sibling())
            stack.push_back(c);
    }
    return true;
}

void placeStoryAnchors(const ParagraphBox &box, double paragraphTop, DisplayList &out, LayoutContext &context)
{
    // A shape anchored inside a text box or a cell is placed against the paragraph it stands in.
    for (const Anchor &anchor : box.anchors) {
        QSizeF size;
        DisplayList drawn = layoutShape(anchor.holder, size, context);
        const double x = emuPoints(anchor.holder.child("wp:positionH").child("wp:posOffset").text().get(), 0);
        const double y = emuPoints(anchor.holder.child("wp:positionV").child("wp:posOffset").text().get(), 0);
        out.append(std::move(drawn), QPointF(x, paragraphTop + y));
    }
}

} // namespace

double layoutStory(xml_node story, double width, DisplayList &out, LayoutContext &context,
                   std::vector<std::pair<xml_node, double>> *anchors)
{
    double y = 0;
    std::optional<ParaProps> above; // the paragraph right above, when the block above is one
    const std::vector<xml_node> blocks = blockChildren(story);
    for (xml_node block : blocks) {
        if (named(block, "w:p")) {
            if (deletedWhole(block))
                continue;
            const ParagraphBox box = layoutParagraph(block, width, context);
            if (above)
                y += paragraphGap(*above, box.props, context.styles->addsSpacing()) - above->after - box.props.before;
            // Automatic spacing, as between a web page's paragraphs, is none at a story's edges.
            else if (block == blocks.front() && box.props.autoBefore)
                y -= box.props.before;
            if (block == blocks.back() && box.props.autoAfter)
                y -= box.props.after;
            above = box.props;
            DisplayList drawn;
            paintParagraph(box, 0, int(box.lines.size()), 0, drawn, context);
            out.append(std::move(drawn), QPointF(0, y));
            if (anchors) {
                for (const Anchor &anchor : box.anchors)
                    anchors->emplace_back(anchor.holder, y);
            } else {
                placeStoryAnchors(box, y, out, context);
            }
            y += box.height;
        } else if (named(block, "w:tbl")) {
            const TableBox table = layoutTable(block, width, context);
            above.reset();
            for (const TableBox::Row &row : table.rows) {
                out.append(row.content, QPointF(0, y));
                y += row.height;
            }
        }
    }
    return y;
}

} // namespace docxview

namespace {

struct PageSetup
{
    QSizeF size = QSizeF(595.3, 841.9); // A4
    double top = 72, left = 72, bottom = 72, right = 72;
    double headerDistance = 36, footerDistance = 36;
    bool continuous = false;
    bool topFixed = false, bottomFixed = false;
    int firstNumber = 0; // the number of the section's first page; 0: counted on
    int columns = 1; // of equal width, the body running down one and on to the next
    double columnSpace = 36;
    bool titlePage = false; // the section's first page has headers of its own
    double linePitch = 0; // of the line grid its body text keeps to; 0: none
    // The stories (w:hdr, w:ftr) of the default, first-page and even-page headers and footers.
    enum { DefaultStory, FirstStory, EvenStory };
    xml_node headers[3];
    xml_node footers[3];
    double contentWidth() const { return qMax(36.0, size.width() - left - right); }
    double columnWidth() const { return qMax(36.0, (contentWidth() - (columns - 1) * columnSpace) / columns); }
    double contentBottom() const { return size.height() - bottom; }
    // Which of the headers and footers a page shows.
    int storyKind(bool firstOfSection, int pageNumber, bool evenAndOdd) const
    {
        return titlePage && firstOfSection            ? FirstStory
            : evenAndOdd && pageNumber % 2 == 0      ? EvenStory
                                                     : DefaultStory;
    }
};

// A section names the headers and footers it changes; the others it takes from the one before.
PageSetup readPageSetup(xml_node sectPr, const PageSetup *previous, const std::function<xml_node(const char *)> &story)
{
    PageSetup setup;
    if (previous) {
        std::copy(std::begin(previous->headers), std::end(previous->headers), std::begin(setup.headers));
        std::copy(std::begin(previous->footers), std::end(previous->footers), std::begin(setup.footers));
    }
    for (xml_node ref = sectPr.first_child(); ref; ref = ref.next_sibling()) {
        const bool header = named(ref, "w:headerReference");
        if (!header && !named(ref, "w:footerReference"))
            continue;
        const char *type = ref.attribute("w:type").value();
        const int kind = std::strcmp(type, "first") == 0 ? PageSetup::FirstStory
            : std::strcmp(type, "even") == 0             ? PageSetup::EvenStory
                                                         : PageSetup::DefaultStory;
        (header ? setup.headers : setup.footers)[kind] = story(ref.attribute("r:id").value());
    }
    setup.titlePage = onOff(sectPr.child("w:titlePg"));
    setup.firstNumber = qBound(0, sectPr.child("w:pgNumType").attribute("w:start").as_int(0), 1000000);
    const xml_node pgSz = sectPr.child("w:pgSz");
    if (pgSz) {
        const double w = twips(pgSz, "w:w", setup.size.width());
        const double h = twips(pgSz, "w:h", setup.size.height());
        setup.size = QSizeF(qBound(7.2, w, 1584.0), qBound(7.2, h, 1584.0));
    }
    const xml_node pgMar = sectPr.child("w:pgMar");
    if (pgMar) {
        // A negative margin keeps the body where it says, however tall the header.
        setup.topFixed = twips(pgMar, "w:top", 72) < 0;
        setup.bottomFixed = twips(pgMar, "w:bottom", 72) < 0;
        setup.top = qAbs(twips(pgMar, "w:top", 72));
        setup.left = twips(pgMar, "w:left", 72) + twips(pgMar, "w:gutter", 0);
        setup.bottom = qAbs(twips(pgMar, "w:bottom", 72));
        setup.right = twips(pgMar, "w:right", 72);
        setup.headerDistance = qBound(0.0, twips(pgMar, "w:header", 36), setup.size.height() / 2);
        setup.footerDistance = qBound(0.0, twips(pgMar, "w:footer", 36), setup.size.height() / 2);
    }
    // Margins that leave no room are shrunk rather than trusted.
    if (setup.top + setup.bottom > setup.size.height() - 7.2)
        setup.top = setup.bottom = 0;
    if (setup.left + setup.right > setup.size.width() - 7.2)
        setup.left = setup.right = 0;
    setup.continuous = std::strcmp(sectPr.child("w:type").attribute("w:val").value(), "continuous") == 0;
    const xml_node cols = sectPr.child("w:cols");
    setup.columns = qBound(1, cols.attribute("w:num").as_int(1), 16);
    setup.columnSpace = qBound(0.0, twips(cols, "w:space", 36), setup.contentWidth() / 2);
    if (setup.columns > 1 && setup.contentWidth() - (setup.columns - 1) * setup.columnSpace < 36 * setup.columns)
        setup.columns = 1; // no room for them
    const xml_node docGrid = sectPr.child("w:docGrid");
    const char *gridType = docGrid.attribute("w:type").value();
    if (std::strcmp(gridType, "lines") == 0 || std::strcmp(gridType, "linesAndChars") == 0)
        setup.linePitch = qBound(0.0, twips(docGrid, "w:linePitch", 0), 720.0);
    return setup;
}

// A floating shape assigned to a page. Both tops are measured from the page's top and the left
// from its left edge; anchorPosition() picks the one that the shape's own reference asks for.
struct AnchorRef
{
    xml_node holder;
    // The top of the paragraph's segment that holds the anchor, which differs from the paragraph's
    // start when a page break stands before the anchor.
    double paragraphTop = 0;
    double lineTop = 0;
    double paragraphLeft = 0;
};

struct BodyPiece
{
    std::shared_ptr<ParagraphBox> paragraph;
    std::shared_ptr<TableBox> table;
    int from = 0; // lines or rows
    int to = 0;
    double y = 0; // top of the first line or row on the page
    double x = 0; // of its column, or of a table beside a shape, from the left margin
    // The top of line "from" inside its paragraph, which paintParagraph() takes so that the piece
    // starts at y. Tables leave it at zero.
    double lineOffset = 0;
    std::vector<int> headerRows; // repeated at the top of a continued table
};

struct Page
{
    PageSetup setup;
    int number = 1; // counted through the document, for even-page headers
    int shownNumber = 1; // what its page-number fields show: sections may start anew
    int section = 0;
    bool firstOfSection = false;
    std::vector<BodyPiece> pieces;
    std::vector<AnchorRef> anchors;
    std::vector<const Notes::Note *> footnotes; // at the foot of the page, in order
    // The finished display list, made by paintPage() when first needed and dropped by
    // releasePages(). It is mutable because both are const.
    mutable std::shared_ptr<DisplayList> painted;
};

QByteArray markupOf(xml_node node)
{
    struct Writer : pugi::xml_writer
    {
        QByteArray bytes;
        void write(const void *data, size_t size) override { bytes.append(static_cast<const char *>(data), qsizetype(size)); }
    } writer;
    node.print(writer, "", pugi::format_raw);
    return writer.bytes;
}

// Splits the markup of the main part, as it is inflated, into its start up to the body's content
// and the body's top-level elements, without parsing them: what the first pages need is parsed
// first. Knows just enough of the markup to find where elements end; anything it does not expect
// makes it give up, and the part is then read whole.
class BodyScanner
{
public:
    enum class State { Head, Body, Ended, Refused };

    QByteArray bytes;          // inflated markup; blocks index into it
    qsizetype headEnd = -1;    // after the body's start tag
    // Top-level elements of the body: from the end of the one before (so comments between go
    // along) to their own end, and whether "sectPr" stands in them.
    struct Block
    {
        qsizetype from = 0, to = 0;
        bool mentionsSections = false;
    };
    std::vector<Block> blocks;
    size_t firstKept = 0; // blocks before have been dropped with their bytes
    qsizetype tailFrom = -1; // after the body's end tag

    State state() const { return m_state; }
    // What closes the body and the document element after the head.
    QByteArray closingTags() const { return "</" + m_bodyName + "></" + m_rootName + '>'; }
    // The start tags of both, with the namespaces they declare, for a block parsed on its own.
    QByteArray openingTags() const { return m_rootTag + m_bodyTag; }
    const Block &block(size_t i) const { return blocks[i - firstKept]; }
    size_t blockCount() const { return firstKept + blocks.size(); }

    // Scans what has been appended to bytes as far as it holds whole markup.
    void scan()
    {
        const char *data = bytes.constData();
        const qsizetype size = bytes.size();
        while (m_state == State::Head || m_state == State::Body) {
            const char *lt = static_cast<const char *>(std::memchr(data + m_at, '<', size_t(size - m_at)));
            if (!lt) {
                m_at = size;
                return;
            }
            const qsizetype at = lt - data;
            if (at + 1 >= size)
                return wait(at);
            const char next = data[at + 1];
            qsizetype end = -1; // after the markup item
            if (next == '?') {
                end = find(at + 2, "?>");
            } else if (next == '!') {
                if (size - at < 9)
                    return wait(at);
                if (std::memcmp(data + at, "<!--", 4) == 0)
                    end = find(at + 4, "-->");
                else if (std::memcmp(data + at, "<![CDATA[", 9) == 0)
                    end = find(at + 9, "]]>");
                else
                    return refuse(); // a document type: entities the pieces would not know
                if (end < 0)
                    return wait(at);
                m_at = end;
                continue;
            } else if (next == '/') {
                const char *gt = static_cast<const char *>(std::memchr(data + at, '>', size_t(size - at)));
                if (!gt)
                    return wait(at);
                m_at = gt - data + 1;
                if (--m_depth < 0)
                    return refuse();
                if (m_depth == 2 && m_state == State::Body)
                    endBlock();
                else if (m_depth == 1 && m_state == State::Body) {
                    if (name(at + 1) != m_bodyName)
                        return refuse(); // which the whole reading names
                    m_state = State::Ended;
                    tailFrom = m_at;
                }
                continue;
            } else {
                end = tagEnd(at + 1);
                if (end == -2)
                    return refuse();
            }
            if (end < 0)
                return wait(at);
            m_at = end;
            if (next == '?')
                continue;
            const bool empty = data[end - 2] == '/';
            if (m_depth == 0) {
                m_rootName = name(at);
                m_rootTag = bytes.mid(at, end - at);
                // Each block that mentions sections is parsed with it.
                if (empty || m_rootTag.size() > 64 * 1024)
                    return refuse();
            } else if (m_depth == 1 && m_state == State::Head) {
                const QByteArray element = name(at);
                if (element == "body" || element.endsWith(":body")) {
                    if (empty || end - at > 64 * 1024)
                        return refuse();
                    m_bodyTag = bytes.mid(at, end - at);
                    headEnd = end;
                    m_blockFrom = end;
                    m_bodyName = element;
                    m_state = State::Body;
                }
            }
            if (!empty)
                ++m_depth;
            else if (m_depth == 2 && m_state == State::Body)
                endBlock();
        }
    }

    // Forgets the bytes of the blocks before block i.
    void dropBefore(size_t i)
    {
        if (i <= firstKept || m_state == State::Head)
            return;
        const qsizetype cut = block(i - 1).to;
        if (cut < (1 << 20))
            return; // not worth moving the rest for
        bytes.remove(0, cut);
        for (Block &b : blocks) {
            b.from -= cut;
            b.to -= cut;
        }
        blocks.erase(blocks.begin(), blocks.begin() + qsizetype(i - firstKept));
        firstKept = i;
        m_at -= cut;
        m_blockFrom -= cut;
        if (tailFrom >= 0)
            tailFrom -= cut;
        headEnd = -1;
    }

    // Whether what follows the body (the document's end tag) is whole markup, as a reading of
    // the whole part would find it; only once the part is read to its end.
    bool tailHolds() const
    {
        if (tailFrom < 0)
            return false;
        const QByteArray markup = openingTags() + "</" + m_bodyName + '>' + bytes.mid(tailFrom);
        pugi::xml_document check;
        return bool(check.load_buffer(markup.constData(), size_t(markup.size()), pugi::parse_default, pugi::encoding_utf8));
    }

private:
    void wait(qsizetype at) { m_at = at; }
    void refuse() { m_state = State::Refused; }

    qsizetype find(qsizetype from, const char *what) const
    {
        const QByteArrayView rest(bytes.constData() + from, bytes.size() - from);
        const qsizetype found = rest.indexOf(QByteArrayView(what));
        return found < 0 ? -1 : from + found + qsizetype(std::strlen(what));
    }

    // After the '>' of a start tag whose name begins at from, quoted values skipped; -1 when the
    // bytes end first.
    qsizetype tagEnd(qsizetype from) const
    {
        const char *data = bytes.constData();
        const qsizetype size = bytes.size();
        for (qsizetype i = from; i < size; ++i) {
            const char c = data[i];
            if (c == '>')
                return i + 1;
            if (c == '"' || c == '\'') {
                const char *close = static_cast<const char *>(std::memchr(data + i + 1, c, size_t(size - i - 1)));
                if (!close)
                    return -1;
                i = close - data;
            } else if (c == '<') {
                return -2;
            }
        }
        return -1;
    }

    QByteArray name(qsizetype lt) const
    {
        qsizetype i = lt + 1;
        while (i < bytes.size() && !std::strchr(" \t\r\n/>", bytes[i]))
            ++i;
        return bytes.mid(lt + 1, i - lt - 1);
    }

    void endBlock()
    {
        const QByteArrayView markup(bytes.constData() + m_blockFrom, m_at - m_blockFrom);
        blocks.push_back({m_blockFrom, m_at, markup.contains(QByteArrayView("sectPr"))});
        m_blockFrom = m_at;
    }

    State m_state = State::Head;
    qsizetype m_at = 0;
    int m_depth = 0;
    qsizetype m_blockFrom = 0;
    QByteArray m_rootName, m_bodyName, m_rootTag, m_bodyTag;
};

// Where the main part's markup comes from as it is read as needed: its entry in the package, or
// the blocks a print run kept, between the head and the tail of its frame.
class MarkupSource
{
public:
    virtual ~MarkupSource() = default;
    // Appends about size further bytes; false, with errorString(), when they cannot be read.
    virtual bool readMore(QByteArray &out, qsizetype size) = 0;
    virtual bool atEnd() const = 0;
    virtual QString errorString() const = 0;
};

class PartSource : public MarkupSource
{
public:
    explicit PartSource(std::unique_ptr<DocxPackage::PartReader> reader) : m_reader(std::move(reader)) {}
    bool readMore(QByteArray &out, qsizetype size) override { return m_reader->readMore(out, size); }
    bool atEnd() const override { return m_reader->atEnd(); }
    QString errorString() const override { return m_reader->errorString(); }

private:
    std::unique_ptr<DocxPackage::PartReader> m_reader;
};

class SpoolSource : public MarkupSource
{
public:
    SpoolSource(const DocxPageSpool &spool, QByteArray head, QByteArray tail)
        : m_spool(spool), m_head(std::move(head)), m_tail(std::move(tail))
    {
    }
    bool readMore(QByteArray &out, qsizetype size) override
    {
        const qsizetype start = out.size();
        if (m_next < 0) {
            out += m_head;
            m_next = 0;
        }
        while (m_next < m_spool.pieceCount() && out.size() - start < size) {
            QByteArray markup;
            bool last = false;
            size_t picturesBefore = 0;
            if (!m_spool.piece(m_next, markup, last, picturesBefore))
                return false;
            out += markup;
            ++m_next;
        }
        if (m_next >= m_spool.pieceCount() && !m_ended) {
            out += m_tail;
            m_ended = true;
        }
        return true;
    }
    bool atEnd() const override { return m_ended; }
    QString errorString() const override { return m_spool.errorString(); }

private:
    const DocxPageSpool &m_spool;
    QByteArray m_head, m_tail;
    int m_next = -1; // the next piece; -1 before the head
    bool m_ended = false;
};

// Cuts a main part written raw where the body's blocks go: in front of its section properties,
// as the document has them.
bool splitAtBlocks(QByteArray markup, QByteArray &head, QByteArray &tail)
{
    const qsizetype sectPr = markup.indexOf("<w:sectPr");
    const qsizetype bodyEnd = markup.indexOf("</w:body>");
    qsizetype at = sectPr >= 0 ? sectPr : bodyEnd;
    if (at < 0) {
        // An empty body is written as <w:body />.
        at = markup.indexOf("<w:body/>");
        if (at < 0)
            at = markup.indexOf("<w:body />");
        if (at < 0)
            return false;
        const qsizetype close = markup.indexOf('>', at) + 1;
        markup = markup.left(at) + "<w:body></w:body>" + markup.mid(close);
        at += qsizetype(sizeof "<w:body>" - 1);
    }
    head = markup.left(at);
    tail = markup.mid(at);
    return true;
}

} // namespace

struct DocxView::Private
{
    DocxPackage package;
    pugi::xml_document document;
    pugi::xml_document styles;
    pugi::xml_document theme;
    pugi::xml_document settings;
    pugi::xml_document rels;
    Styles resolvedStyles;
    pugi::xml_document numberingPart;
    Numbering numbering;
    pugi::xml_document footnotesPart, endnotesPart;
    Notes notes;
    std::unique_ptr<Pictures> pictures;
    QString error;
    QSet<QString> warnings;
    QHash<QString, QTextCharFormat> formats;
    QHash<QByteArray, std::shared_ptr<const ParagraphBox>> paragraphs;
    GlyphRunCache glyphRuns;
    std::vector<Page> pages;
    std::vector<xml_node> shapes;
    QString displayName;
    QString folder; // of the main part
    bool evenAndOddHeaders = false;
    std::map<QString, std::unique_ptr<pugi::xml_document>> storyParts; // headers and footers by part name
    xml_node storyPart(const char *relationshipId);
    bool gridlines = false;
    bool outdentTables = false;
    xml_node hiddenText; // holder of the shape painted without its text
    QHash<QString, std::shared_ptr<const PicturePainter>> picturePainters;
    // A body that comes in pieces (layOutBlocks): the main part around its blocks, and where
    // the last page of the piece before ended when nothing visible stood on it.
    QByteArray frameHead, frameTail;
    double resumeY = -1;
    bool resumeHasContent = false;
    double endY = 0;
    bool endHasContent = false;

    LayoutContext context()
    {
        LayoutContext c;
        c.styles = &resolvedStyles;
        c.numbering = &numbering;
        c.notes = &notes;
        c.pictures = pictures.get();
        c.warnings = &warnings;
        c.formats = &formats;
        c.paragraphs = &paragraphs;
        c.picturePainters = &picturePainters;
        c.gridlines = gridlines;
        c.outdentTables = outdentTables;
        return c;
    }

    // Always returns false, so a caller can record the message and leave in one statement.
    bool fail(const QString &message)
    {
        error = message;
        return false;
    }

    bool parse(const QString &part, pugi::xml_document &doc, bool required);
    bool parseMarkup(const QString &part, const QByteArray &bytes, pugi::xml_document &doc);
    // The blocks of a print run read instead of the main part's own (DocxView::openPages).
    const DocxPageSpool *spool = nullptr;
    bool open(const QByteArray &package, const QString &displayName, bool asNeeded);
    bool load(bool asNeeded);
    struct Paginator;
    void paginate();

    // A body read as its pages are wanted (DocxView::Reading::AsNeeded): the main part is
    // inflated and parsed a run of blocks at a time, and the blocks go on through one paginator,
    // so the pages come out as the whole body would give them.
    struct Stream;
    std::unique_ptr<Stream> stream;
    bool startStream(const QString &part, std::unique_ptr<MarkupSource> source, const QByteArray &sectionNote = {});
    bool readStream(qsizetype bytes);
    bool findSection(size_t index);
    bool layOutMore(int untilPage, qint64 milliseconds);
    bool complete() { return layOutMore(-1, -1); }
    int finishedPages() const;
    bool readWhole(); // gives up the stream: the part read whole, as open() reads it
    bool relayOut();
    int restarts = 0;
    // From the given page on: those before are numbered and counted already.
    void numberPages(size_t from = 0);
    std::vector<int> sectionPageCounts;
    DisplayList paint(const Page &page, LayoutContext &ctx);
    void paintFootnotes(const Page &page, LayoutContext &ctx, DisplayList &out);
    QPointF anchorPosition(const AnchorRef &anchor, const PageSetup &setup, QSizeF size) const;
};

namespace {

// The prefixes the view reads elements by, for each namespace of the transitional and the strict
// form of the format.
const char *canonicalPrefix(std::string_view uri)
{
    static const std::pair<std::string_view, const char *> known[] = {
        {"http://schemas.openxmlformats.org/wordprocessingml/2006/main", "w"},
        {"http://purl.oclc.org/ooxml/wordprocessingml/main", "w"},
        {"http://schemas.openxmlformats.org/officeDocument/2006/relationships", "r"},
        {"http://purl.oclc.org/ooxml/officeDocument/relationships", "r"},
        {"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing", "wp"},
        {"http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing", "wp"},
        {"http://schemas.openxmlformats.org/drawingml/2006/main", "a"},
        {"http://purl.oclc.org/ooxml/drawingml/main", "a"},
        {"http://schemas.openxmlformats.org/drawingml/2006/picture", "pic"},
        {"http://purl.oclc.org/ooxml/drawingml/picture", "pic"},
        {"http://schemas.microsoft.com/office/word/2010/wordprocessingShape", "wps"},
        {"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup", "wpg"},
        {"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing", "wp14"},
        {"http://schemas.openxmlformats.org/markup-compatibility/2006", "mc"},
        {"urn:schemas-microsoft-com:vml", "v"},
        {"urn:schemas-microsoft-com:office:office", "o"},
    };
    for (const auto &[name, prefix] : known)
        if (uri == name)
            return prefix;
    return nullptr;
}

// Writers that name the namespaces otherwise (ns0:p, a default namespace, the strict URIs) get
// the usual prefixes, so that every reader of the view finds its elements. The root's
// declarations decide; a body read in pieces renames each piece as it comes.
class PrefixNames
{
public:
    explicit PrefixNames(xml_node root)
    {
        declare(root);
        m_active = !m_renamed.empty();
    }

    // The element and everything in it.
    void rename(xml_node top)
    {
        if (!m_active)
            return;
        std::vector<xml_node> stack{top};
        while (!stack.empty()) {
            xml_node element = stack.back();
            stack.pop_back();
            declare(element);
            renameItem(element, true);
            for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute())
                renameItem(a, false);
            for (xml_node child = element.first_child(); child; child = child.next_sibling())
                if (child.type() == pugi::node_element)
                    stack.push_back(child);
        }
    }

private:
    void declare(xml_node element)
    {
        for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
            const std::string_view name = a.name();
            if (name != "xmlns" && !name.starts_with("xmlns:"))
                continue;
            const std::string_view prefix = name == "xmlns" ? std::string_view() : name.substr(6);
            const char *usual = canonicalPrefix(a.value());
            if (usual && prefix != usual)
                m_renamed[std::string(prefix)] = usual;
        }
    }

    template <typename Item>
    void renameItem(Item item, bool isElement)
    {
        const std::string_view name = item.name();
        const size_t colon = name.find(':');
        if (colon == std::string_view::npos && !isElement)
            return; // an attribute without a prefix is in no namespace
        const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
        if (prefix == "xmlns")
            return;
        const auto found = m_renamed.find(prefix);
        if (found == m_renamed.end())
            return;
        const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
        item.set_name((found->second + ':' + std::string(local)).c_str());
    }

    std::map<std::string, std::string, std::less<>> m_renamed; // prefix as written: the usual one
    bool m_active = false;
};

void canonicalizePrefixes(xml_node root)
{
    PrefixNames(root).rename(root);
}

} // namespace

bool DocxView::Private::parse(const QString &part, pugi::xml_document &doc, bool required)
{
    if (!package.contains(part)) {
        if (required)
            return fail(QStringLiteral("В документе \"%1\" нет части %2.").arg(displayName, part));
        return true;
    }
    const std::optional<QByteArray> bytes = package.read(part);
    if (!bytes)
        return fail(package.errorString());
    return parseMarkup(part, *bytes, doc);
}

bool DocxView::Private::parseMarkup(const QString &part, const QByteArray &bytes, pugi::xml_document &doc)
{
    const pugi::xml_parse_result result = doc.load_buffer(bytes.constData(), size_t(bytes.size()),
                                                          pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!result)
        return fail(QStringLiteral("Документ \"%1\" повреждён: часть %2 не читается (%3).")
                        .arg(displayName, part, QString::fromUtf8(result.description())));
    canonicalizePrefixes(doc.document_element());
    return true;
}

bool DocxView::Private::load(bool asNeeded)
{
    // Parts the new package lacks must not keep the last document's.
    for (pugi::xml_document *part : {&styles, &theme, &settings, &rels, &numberingPart, &footnotesPart, &endnotesPart})
        part->reset();
    pugi::xml_document packageRels;
    if (!parse(QStringLiteral("_rels/.rels"), packageRels, false))
        return false;
    QString documentPart = QStringLiteral("word/document.xml");
    for (xml_node r = packageRels.document_element().child("Relationship"); r; r = r.next_sibling("Relationship")) {
        if (QByteArray(r.attribute("Type").value()).endsWith("/officeDocument")) {
            const QString resolved = resolvePartName(QString(), qs(r.attribute("Target").value()));
            if (!resolved.isEmpty())
                documentPart = resolved;
        }
    }
    stream.reset();
    if (spool) {
        // The frame's main part holds the section properties alone: the blocks go before them.
        pugi::xml_document frame;
        if (!parse(documentPart, frame, true))
            return false;
        QByteArray head, tail;
        if (!splitAtBlocks(markupOf(frame), head, tail))
            return fail(QStringLiteral("В документе \"%1\" нет текста документа.").arg(displayName));
        const qsizetype bodyEnd = tail.indexOf("</w:body>");
        const QByteArray sections = tail.startsWith("<w:sectPr") && bodyEnd > 0 ? tail.left(bodyEnd) : QByteArray();
        if (!startStream(documentPart, std::make_unique<SpoolSource>(*spool, head, tail), sections))
            return false;
    } else if (asNeeded) {
        if (!package.contains(documentPart))
            return fail(QStringLiteral("В документе \"%1\" нет части %2.").arg(displayName, documentPart));
        std::unique_ptr<DocxPackage::PartReader> reader = package.openPart(documentPart);
        if (!reader)
            return fail(package.errorString());
        if (!startStream(documentPart, std::make_unique<PartSource>(std::move(reader))))
            return false;
    } else {
        if (!parse(documentPart, document, true))
            return false;
        convertVmlShapes(document.document_element());
        bindContentControls(document.document_element(), package);
    }
    const int slash = int(documentPart.lastIndexOf(QLatin1Char('/')));
    const QString folder = slash < 0 ? QString() : documentPart.left(slash);
    const QString relsPart = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/")
        + documentPart.mid(slash + 1) + QStringLiteral(".rels");
    if (!parse(relsPart, rels, false))
        return false;

    QString stylesPart, themePart, settingsPart, numberingName, footnotesName, endnotesName;
    for (xml_node r = rels.document_element().child("Relationship"); r; r = r.next_sibling("Relationship")) {
        const QByteArray type(r.attribute("Type").value());
        const QString target = resolvePartName(folder, qs(r.attribute("Target").value()));
        if (type.endsWith("/styles"))
            stylesPart = target;
        else if (type.endsWith("/theme"))
            themePart = target;
        else if (type.endsWith("/settings"))
            settingsPart = target;
        else if (type.endsWith("/numbering"))
            numberingName = target;
        else if (type.endsWith("/footnotes"))
            footnotesName = target;
        else if (type.endsWith("/endnotes"))
            endnotesName = target;
    }
    if ((!stylesPart.isEmpty() && !parse(stylesPart, styles, false))
        || (!themePart.isEmpty() && !parse(themePart, theme, false))
        || (!settingsPart.isEmpty() && !parse(settingsPart, settings, false))
        || (!numberingName.isEmpty() && !parse(numberingName, numberingPart, false))
        || (!footnotesName.isEmpty() && !parse(footnotesName, footnotesPart, false))
        || (!endnotesName.isEmpty() && !parse(endnotesName, endnotesPart, false)))
        return false;
    // Numbered lists and notes are counted through the whole body before the first page.
    bool hasNotes = false;
    for (const pugi::xml_document *part : {&footnotesPart, &endnotesPart})
        for (xml_node n = part->document_element().first_child(); n && !hasNotes; n = n.next_sibling()) {
            const char *type = n.attribute("w:type").value();
            hasNotes = !*type || std::strcmp(type, "normal") == 0;
        }
    // Notes, lists and bound controls need the whole body: such documents are read whole.
    if (stream && (hasNotes || numberingPart.document_element().child("w:num") || hasCustomXml(package))
        && !readWhole())
        return false;
    resolvedStyles.load(styles.document_element(), theme.document_element());
    numbering.load(numberingPart.document_element(), resolvedStyles, document.document_element().child("w:body"));
    notes.load(footnotesPart.document_element(), endnotesPart.document_element(), settings.document_element(),
               document.document_element().child("w:body"));
    const xml_node defaultTab = settings.document_element().child("w:defaultTabStop");
    if (defaultTab)
        resolvedStyles.setDefaultTab(qBound(1.0, twips(defaultTab, "w:val", 36), 720.0));
    // Older documents space paragraphs by both the space after and the space before.
    resolvedStyles.setAddsSpacing(onOff(settings.document_element().child("w:compat").child("w:doNotUseHTMLParagraphAutoSpacing")));
    pictures = std::make_unique<Pictures>(package, rels.document_element(), folder);
    this->folder = folder;
    evenAndOddHeaders = onOff(settings.document_element().child("w:evenAndOddHeaders"));
    // Documents of the older word processors (no mode written means theirs) hang a table's cell
    // margin out to the left.
    int mode = 12;
    for (xml_node c = settings.document_element().child("w:compat").child("w:compatSetting"); c;
         c = c.next_sibling("w:compatSetting")) {
        if (std::strcmp(c.attribute("w:name").value(), "compatibilityMode") == 0)
            mode = c.attribute("w:val").as_int(12);
    }
    outdentTables = mode < 15;
    storyParts.clear();
    pages.clear();
    shapes.clear();
    if (stream)
        return layOutMore(0, 0);
    paginate();
    return true;
}

namespace {

// The picture of an embedded object is drawn, but it is no shape of the document's to count.
bool standsForObject(xml_node holder)
{
    return named(holder.parent().next_sibling(), "w:object");
}

// Gives the relationship ids that name pictures (a:blip, v:imagedata, v:fill) the prefix.
void prefixPictureIds(xml_node root, const QByteArray &prefix)
{
    struct Prefixer : pugi::xml_tree_walker
    {
        const QByteArray &prefix;
        explicit Prefixer(const QByteArray &p) : prefix(p) {}
        bool for_each(xml_node &n) override
        {
            for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
                const char *name = a.name();
                if (std::strcmp(name, "r:embed") == 0 || std::strcmp(name, "r:link") == 0 || std::strcmp(name, "o:relid") == 0
                    || (std::strcmp(name, "r:id") == 0 && (named(n, "v:imagedata") || named(n, "v:fill"))))
                    a.set_value((prefix + a.value()).constData());
            }
            return true;
        }
    } prefixer(prefix);
    root.traverse(prefixer);
}

} // namespace

xml_node DocxView::Private::storyPart(const char *relationshipId)
{
    QString part;
    for (xml_node r = rels.document_element().child("Relationship"); r; r = r.next_sibling("Relationship")) {
        if (std::strcmp(r.attribute("Id").value(), relationshipId) == 0) {
            part = resolvePartName(folder, qs(r.attribute("Target").value()));
            break;
        }
    }
    if (part.isEmpty())
        return {};
    auto found = storyParts.find(part);
    if (found == storyParts.end()) {
        auto doc = std::make_unique<pugi::xml_document>();
        // A header that cannot be read is left out; the body still shows.
        const QString keptError = error;
        if (!parse(part, *doc, false)) {
            warnings.insert(QStringLiteral("Колонтитул «%1» не удалось прочитать, он не показан.").arg(QFileInfo(part).fileName()));
            doc->reset();
        }
        convertVmlShapes(doc->document_element());
        // A header names its pictures by relationships of its own: their ids get a prefix no
        // id of the main part has (ids hold no colon).
        const int slash = int(part.lastIndexOf(QLatin1Char('/')));
        const QString partFolder = slash < 0 ? QString() : part.left(slash);
        const QString relsPart = (partFolder.isEmpty() ? QString() : partFolder + QLatin1Char('/')) + QStringLiteral("_rels/")
            + part.mid(slash + 1) + QStringLiteral(".rels");
        pugi::xml_document partRels;
        if (pictures && package.contains(relsPart) && parse(relsPart, partRels, false) && partRels.document_element()) {
            const QByteArray prefix = QByteArray::number(qulonglong(storyParts.size()) + 1) + ':';
            pictures->addPart(partRels.document_element(), partFolder, QString::fromLatin1(prefix));
            prefixPictureIds(doc->document_element(), prefix);
        }
        error = keptError;
        found = storyParts.emplace(part, std::move(doc)).first;
    }
    const xml_node root = found->second->document_element();
    return named(root, "w:hdr") || named(root, "w:ftr") ? root : xml_node();
}

// Lays the body's blocks out into pages, top to bottom, one section's page setup at a time.
struct DocxView::Private::Paginator
{
    Private &d;
    LayoutContext ctx;
    PageSetup setup;
    double y = 0; // where the next block starts on the last page
    bool pageHasContent = false;
    int column = 0; // of the last page that the body runs down
    double columnTop = 0, columnsBottom = 0; // where its columns start, and the lowest they reach
    bool sectionStarts = true;
    int section = 0;
    double bodyTop = 0, bodyBottom = 0; // of the last page
    QHash<const void *, double> storyHeights; // of headers and footers laid out so far
    QHash<const void *, std::vector<std::pair<xml_node, double>>> storyAnchors; // their shapes, by paragraph top
    std::optional<ParaProps> above; // the paragraph right above, when the block above is one
    // Heights of the last page that shapes wrapped top and bottom keep free of text.
    std::vector<std::pair<double, double>> bands;
    std::vector<QRectF> sides; // and the shapes wrapped square that text goes beside

    Paginator(Private &view, const PageSetup &first) : d(view), ctx(view.context()), setup(first)
    {
        ctx.linePitch = setup.linePitch;
        breakPage();
    }

    void breakPage()
    {
        Page page;
        page.setup = setup;
        page.number = int(d.pages.size()) + 1;
        page.firstOfSection = sectionStarts;
        page.section = section;
        sectionStarts = false;
        // A header taller than its margin pushes the body down, a footer pushes its end up.
        const int kind = setup.storyKind(page.firstOfSection, page.number, d.evenAndOddHeaders);
        bodyTop = setup.top;
        bodyBottom = setup.contentBottom();
        if (!setup.topFixed && setup.headers[kind])
            bodyTop = qMax(bodyTop, setup.headerDistance + storyHeight(setup.headers[kind]));
        if (!setup.bottomFixed && setup.footers[kind])
            bodyBottom = qMin(bodyBottom, setup.size.height() - setup.footerDistance - storyHeight(setup.footers[kind]));
        bodyBottom = qMax(bodyBottom, bodyTop + 7.2);
        d.pages.push_back(std::move(page));
        y = columnTop = columnsBottom = bodyTop;
        column = 0;
        pageHasContent = false;
        bands.clear();
        sides.clear();
        addStoryBands(setup.headers[kind], true);
        addStoryBands(setup.footers[kind], false);
    }

    // A full column goes on at the top of the next one, the last on a new page.
    void breakColumn()
    {
        if (column + 1 >= setup.columns)
            return breakPage();
        columnsBottom = qMax(columnsBottom, y);
        ++column;
        y = columnTop;
        pageHasContent = false;
    }

    double columnLeft() const { return column * (setup.columnWidth() + setup.columnSpace); }

    // Where a line or row of the given height may start at or below top: under every band it
    // would cross.
    double clearOfBands(double top, double height) const
    {
        for (bool moved = true; moved;) {
            moved = false;
            for (const auto &[bandTop, bandBottom] : bands) {
                if (top < bandBottom - 0.01 && top + height > bandTop + 0.01) {
                    top = bandBottom;
                    moved = true;
                }
            }
        }
        return top;
    }

    void addBands(const ParagraphBox &box, double paragraphTop, double paragraphLeft);
    void addBand(xml_node holder, double paragraphTop, double paragraphLeft);
    void addStoryBands(xml_node story, bool header);

    // The room the footnotes a line refers to take at the foot of the page (the separator too,
    // for the page's first).
    double notesRoom(const ParagraphBox &box, int lineIndex)
    {
        double room = 0;
        const ParagraphBox::Line &line = box.lines[size_t(lineIndex)];
        for (const ParagraphBox::NoteReference &ref : box.footnotes) {
            if (ref.segment == line.segment && ref.position >= line.from && ref.position < line.from + qMax(1, line.length))
                room += noteHeight(ref.note);
        }
        if (room > 0 && d.pages.back().footnotes.empty())
            room += separatorHeight();
        return room;
    }

    void takeFootnotes(const ParagraphBox &box, int lineIndex)
    {
        const double room = notesRoom(box, lineIndex);
        if (room <= 0)
            return;
        const ParagraphBox::Line &line = box.lines[size_t(lineIndex)];
        for (const ParagraphBox::NoteReference &ref : box.footnotes)
            if (ref.segment == line.segment && ref.position >= line.from && ref.position < line.from + qMax(1, line.length))
                d.pages.back().footnotes.push_back(ref.note);
        bodyBottom = qMax(bodyTop + 7.2, bodyBottom - room);
    }

    double noteHeight(const Notes::Note *note)
    {
        ctx.noteMark = note->mark;
        const double height = storyHeight(note->story);
        ctx.noteMark.clear();
        return height;
    }

    double separatorHeight() { return d.notes.separator() ? storyHeight(d.notes.separator()) : 12; }

    // Endnotes go after the body, on a page of their own.
    void placeEndnotes()
    {
        if (d.notes.endnotes().empty())
            return;
        breakPage();
        for (const Notes::Note *note : d.notes.endnotes()) {
            ctx.noteMark = note->mark;
            for (xml_node block : blockChildren(note->story)) {
                if (named(block, "w:p"))
                    placeParagraph(block);
                else if (named(block, "w:tbl"))
                    placeTable(block);
            }
        }
        ctx.noteMark.clear();
    }

    double storyHeight(xml_node story)
    {
        const auto found = storyHeights.constFind(story.internal_object());
        if (found != storyHeights.constEnd())
            return found.value();
        DisplayList scratch;
        ctx.linePitch = 0; // headers, footers and notes keep off the body's grid
        std::vector<std::pair<xml_node, double>> anchors;
        const double height = layoutStory(story, setup.contentWidth(), scratch, ctx, &anchors);
        ctx.linePitch = setup.linePitch;
        storyHeights.insert(story.internal_object(), height);
        if (!anchors.empty())
            storyAnchors.insert(story.internal_object(), std::move(anchors));
        return height;
    }

    // The end of a section: the next one starts on a new page unless it is continuous.
    void startSection(const PageSetup &next)
    {
        setup = next;
        ctx.linePitch = setup.linePitch;
        ++section;
        if (!setup.continuous) {
            sectionStarts = true;
            breakPage();
        } else {
            // Its columns start under the lowest of the section's before.
            y = columnTop = columnsBottom = qMax(columnsBottom, y);
            column = 0;
        }
    }

    void placeParagraph(xml_node p);
    void placeAnchors(const ParagraphBox &box, const std::vector<double> &segmentTops,
                      const std::vector<int> &segmentPages, double paragraphLeft);
    void placeTable(xml_node tbl);
};

void DocxView::Private::Paginator::placeParagraph(xml_node p)
{
    if (deletedWhole(p))
        return;
    auto box = std::make_shared<ParagraphBox>(layoutParagraph(p, setup.columnWidth(), ctx));
    if (box->props.pageBreakBefore && pageHasContent)
        breakPage();
    const double paragraphLeft = setup.left + columnLeft() + box->props.left;
    const bool documentStart = !above && d.pages.size() == 1 && !pageHasContent;
    // A section that starts a page starts it with its first line, without the space before.
    const bool sectionStart = !pageHasContent && section > 0 && d.pages.back().firstOfSection;
    if (above && pageHasContent)
        y += paragraphGap(*above, box->props, ctx.styles->addsSpacing()) - above->after;
    else if (!(documentStart && box->props.autoBefore) && !sectionStart)
        y += box->props.before; // "auto" space stays off the top of the document
    // A border's line and its distance from the text take room above and below the lines.
    if (box->props.top.width > 0)
        y += box->props.top.width + box->props.top.space;
    // A paragraph whose first line goes to the next page takes its shapes' wrapping along.
    if (pageHasContent && !box->anchors.empty() && !box->lines.empty() && y + box->lines.front().height > bodyBottom + 0.01)
        breakPage();
    int from = 0;
    double pieceTop = y;
    auto flush = [&](int to) {
        if (to <= from)
            return;
        BodyPiece piece;
        piece.paragraph = box;
        piece.from = from;
        piece.to = to;
        piece.y = pieceTop;
        piece.x = columnLeft();
        piece.lineOffset = box->lines[size_t(from)].top;
        d.pages.back().pieces.push_back(piece);
        from = to;
    };
    addBands(*box, y, paragraphLeft);
    // Beside shapes wrapped square the paragraph is laid out again, its lines around them.
    std::vector<QRectF> around;
    for (const QRectF &side : sides)
        if (side.bottom() > y)
            around.push_back(side.translated(-setup.left - columnLeft(), -y));
    if (!around.empty())
        box = std::make_shared<ParagraphBox>(layoutParagraphAround(p, setup.columnWidth(), ctx, around));
    std::vector<double> segmentTops(box->segments.size(), -1);
    std::vector<int> segmentPages(box->segments.size(), -1);
    for (int l = 0; l < int(box->lines.size()); ++l) {
        const ParagraphBox::Line &line = box->lines[size_t(l)];
        if (line.sameRow) { // beside the part before it, on its page
            takeFootnotes(*box, l);
            continue;
        }
        const bool newSegment = l > 0 && box->lines[size_t(l - 1)].segment != line.segment;
        const bool broken = newSegment && box->breakAfterSegment[size_t(box->lines[size_t(l - 1)].segment)];
        // A shape wrapped in this paragraph stays where the paragraph began, its text goes under it.
        double lineAt = y;
        const double clear = broken ? y : clearOfBands(y, line.height);
        const bool moved = clear > y;
        if (moved) {
            flush(l);
            y = pieceTop = clear;
        }
        const bool overflow = y + line.height > bodyBottom + 0.01 && (pageHasContent || moved);
        if (broken || overflow || (pageHasContent && y + line.height > bodyBottom - notesRoom(*box, l) + 0.01)) {
            flush(l);
            if (broken)
                breakPage();
            else
                breakColumn();
            lineAt = pieceTop = y;
        }
        takeFootnotes(*box, l);
        if (segmentTops[size_t(line.segment)] < 0) {
            segmentTops[size_t(line.segment)] = lineAt;
            segmentPages[size_t(line.segment)] = int(d.pages.size()) - 1;
        }
        y += line.height;
        pageHasContent = true;
    }
    flush(int(box->lines.size()));
    // A page break that ends the paragraph (nothing after it takes a line) starts a new page.
    const size_t segments = box->breakAfterSegment.size();
    const bool lastSegmentEmpty = box->lines.empty() || box->lines.back().segment + 1 < int(segments);
    const bool endsInBreak = segments >= 2 && box->breakAfterSegment[segments - 2] && lastSegmentEmpty;
    if (endsInBreak)
        breakPage();
    placeAnchors(*box, segmentTops, segmentPages, paragraphLeft);
    for (const ParagraphBox::Inline &item : box->inlines)
        if (!standsForObject(item.holder))
            d.shapes.push_back(item.holder);
    if (box->props.bottom.width > 0)
        y += box->props.bottom.space + box->props.bottom.width;
    // Its spacing after stays with the break: the next page starts at its top.
    if (endsInBreak) {
        above.reset();
        return;
    }
    y += box->props.after;
    above = box->props;
}

// Each anchor goes to the page its segment of the paragraph stands on, with the top of the
// paragraph and of the line that holds it there.
void DocxView::Private::Paginator::placeAnchors(const ParagraphBox &box, const std::vector<double> &segmentTops,
                                                const std::vector<int> &segmentPages, double paragraphLeft)
{
    for (const Anchor &anchor : box.anchors) {
        const size_t s = size_t(anchor.segment);
        const int pageIndex = segmentPages[s] >= 0 ? segmentPages[s] : int(d.pages.size()) - 1;
        AnchorRef ref;
        ref.holder = anchor.holder;
        ref.paragraphTop = segmentTops[s] >= 0 ? segmentTops[s] : y;
        ref.lineTop = ref.paragraphTop;
        double segmentFirstTop = -1;
        for (const ParagraphBox::Line &line : box.lines) {
            if (line.segment != anchor.segment)
                continue;
            if (segmentFirstTop < 0)
                segmentFirstTop = line.top;
            if (anchor.position >= line.from && anchor.position <= line.from + line.length) {
                ref.lineTop = ref.paragraphTop + (line.top - segmentFirstTop);
                break;
            }
        }
        ref.paragraphLeft = paragraphLeft;
        d.pages[size_t(pageIndex)].anchors.push_back(ref);
        if (!standsForObject(anchor.holder))
            d.shapes.push_back(anchor.holder);
    }
}

// Shapes wrapped top and bottom keep their height of the page free of text. Square, tight and
// through wrapping count as that too when the shape leaves no useful room beside it; else the
// text goes beside the shape.
void DocxView::Private::Paginator::addBands(const ParagraphBox &box, double paragraphTop, double paragraphLeft)
{
    for (const Anchor &anchor : box.anchors)
        addBand(anchor.holder, paragraphTop, paragraphLeft);
}

// A header's or footer's shapes keep their room of the body's text as the body's own do.
void DocxView::Private::Paginator::addStoryBands(xml_node story, bool header)
{
    if (!story)
        return;
    const double height = storyHeight(story);
    const double top = header ? setup.headerDistance : setup.size.height() - setup.footerDistance - height;
    for (const auto &[holder, paragraphTop] : storyAnchors.value(story.internal_object()))
        addBand(holder, top + paragraphTop, setup.left);
}

void DocxView::Private::Paginator::addBand(xml_node holder, double paragraphTop, double paragraphLeft)
{
    constexpr double minimumRoom = 36; // the narrowest column of text worth setting beside a shape
    if (!named(holder, "wp:anchor"))
        return;
    const bool topAndBottom = bool(holder.child("wp:wrapTopAndBottom"));
    if (!topAndBottom && !holder.child("wp:wrapSquare") && !holder.child("wp:wrapTight") && !holder.child("wp:wrapThrough"))
        return;
    const xml_node extent = holder.child("wp:extent");
    QSizeF size(emuPoints(extent.attribute("cx").value(), 0), emuPoints(extent.attribute("cy").value(), 0));
    // A box that fits its text is as tall as the text makes it.
    if (holder.child("a:graphic").child("a:graphicData").child("wps:wsp").child("wps:bodyPr").child("a:spAutoFit")
        || holder.child("wp14:sizeRelH") || holder.child("wp14:sizeRelV")) {
        ctx.page = setup.size;
        ctx.margins = QMarginsF(setup.left, setup.top, setup.right, setup.bottom);
        ctx.linePitch = 0;
        layoutShape(holder, size, ctx);
        ctx.linePitch = setup.linePitch;
        ctx.page = QSizeF();
    }
    AnchorRef ref;
    ref.holder = holder;
    ref.paragraphTop = ref.lineTop = paragraphTop;
    ref.paragraphLeft = paragraphLeft;
    const QPointF at = d.anchorPosition(ref, setup, size);
    const double distL = emuPoints(holder.attribute("distL").value(), 0);
    const double distR = emuPoints(holder.attribute("distR").value(), 0);
    const double top = at.y() - emuPoints(holder.attribute("distT").value(), 0);
    const double bottom = at.y() + size.height() + emuPoints(holder.attribute("distB").value(), 0);
    if (bottom <= top || bottom <= bodyTop || top >= bodyBottom)
        return;
    if (!topAndBottom) {
        const double roomLeft = at.x() - distL - setup.left;
        const double roomRight = setup.left + setup.contentWidth() - (at.x() + size.width() + distR);
        if (qMax(roomLeft, roomRight) >= minimumRoom) {
            QRectF side(QPointF(at.x() - distL, top), QPointF(at.x() + size.width() + distR, bottom));
            // Text on one side only keeps the other free as well.
            xml_node wrap = holder.child("wp:wrapSquare");
            if (!wrap)
                wrap = holder.child("wp:wrapTight") ? holder.child("wp:wrapTight") : holder.child("wp:wrapThrough");
            const char *wrapText = wrap.attribute("wrapText").value();
            const bool leftOnly = std::strcmp(wrapText, "left") == 0 || (std::strcmp(wrapText, "largest") == 0 && roomLeft >= roomRight);
            const bool rightOnly = std::strcmp(wrapText, "right") == 0 || (std::strcmp(wrapText, "largest") == 0 && roomLeft < roomRight);
            if (leftOnly)
                side.setRight(qMax(side.right(), setup.size.width()));
            else if (rightOnly)
                side.setLeft(qMin(side.left(), 0.0));
            sides.push_back(side);
            return;
        }
    }
    bands.emplace_back(top, bottom);
}

// A table breaks between rows; its header rows are repeated at the top of each page it goes on to.
void DocxView::Private::Paginator::placeTable(xml_node tbl)
{
    auto table = std::make_shared<TableBox>(layoutTable(tbl, setup.columnWidth(), ctx));
    // Beside shapes wrapped square the table takes the widest room they leave.
    double tableLeft = 0; // from the column's left
    double tableHeight = 0;
    for (const TableBox::Row &row : table->rows)
        tableHeight += row.height;
    const double columnStart = setup.left + columnLeft();
    const std::pair<double, double> whole(columnStart, columnStart + setup.columnWidth());
    const std::vector<std::pair<double, double>> gaps = freeStretches(whole.first, whole.second, y, y + tableHeight, sides);
    const bool beside = gaps.size() != 1 || gaps.front() != whole;
    if (beside && !gaps.empty()) {
        const auto widest = *std::max_element(gaps.begin(), gaps.end(), [](const auto &a, const auto &b) {
            return a.second - a.first < b.second - b.first;
        });
        constexpr double minimumRoom = 36;
        if (widest.second - widest.first >= minimumRoom) {
            tableLeft = widest.first - columnStart;
            table = std::make_shared<TableBox>(layoutTable(tbl, widest.second - widest.first, ctx));
        }
    }
    above.reset();
    std::vector<int> headerRows;
    for (int r = 0; r < int(table->rows.size()) && table->rows[size_t(r)].header; ++r)
        headerRows.push_back(r);
    int from = 0;
    double pieceTop = y;
    bool continued = false;
    auto flush = [&](int to) {
        if (to <= from)
            return;
        BodyPiece piece;
        piece.table = table;
        piece.from = from;
        piece.to = to;
        piece.y = pieceTop;
        piece.x = columnLeft() + tableLeft;
        if (continued)
            piece.headerRows = headerRows;
        d.pages.back().pieces.push_back(piece);
        from = to;
    };
    for (int r = 0; r < int(table->rows.size()); ++r) {
        const double h = table->rows[size_t(r)].height;
        if (const double clear = clearOfBands(y, h); clear > y) {
            flush(r);
            y = pieceTop = clear;
            continued = false;
        }
        if (y + h > bodyBottom + 0.01 && pageHasContent) {
            flush(r);
            breakColumn();
            pieceTop = y;
            continued = true;
            if (r >= int(headerRows.size()))
                for (int hr : headerRows)
                    y += table->rows[size_t(hr)].height;
        }
        y += h;
        pageHasContent = true;
    }
    flush(int(table->rows.size()));
}

void DocxView::Private::paginate()
{
    pages.clear();
    shapes.clear();
    const xml_node body = document.document_element().child("w:body");

    // Sections: a paragraph holding w:sectPr ends one; the body's own w:sectPr sets the last.
    const std::vector<xml_node> blocks = blockChildren(body);
    std::vector<std::pair<size_t, xml_node>> sectionEnds; // block index after which a section ends
    for (size_t i = 0; i < blocks.size(); ++i) {
        const xml_node sect = blocks[i].child("w:pPr").child("w:sectPr");
        if (named(blocks[i], "w:p") && sect)
            sectionEnds.emplace_back(i, sect);
    }
    sectionEnds.emplace_back(blocks.empty() ? 0 : blocks.size() - 1, body.child("w:sectPr"));

    const auto story = [this](const char *id) { return storyPart(id); };
    Paginator paginator(*this, readPageSetup(sectionEnds[0].second, nullptr, story));
    // A body in pieces goes on down the page the piece before left blank.
    if (resumeY >= 0) {
        paginator.y = resumeY;
        paginator.pageHasContent = resumeHasContent;
    }
    size_t sectionIndex = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (named(blocks[i], "w:p"))
            paginator.placeParagraph(blocks[i]);
        else if (named(blocks[i], "w:tbl"))
            paginator.placeTable(blocks[i]);
        if (sectionIndex + 1 < sectionEnds.size() && sectionEnds[sectionIndex].first == i) {
            ++sectionIndex;
            paginator.startSection(readPageSetup(sectionEnds[sectionIndex].second, &paginator.setup, story));
        }
    }
    paginator.placeEndnotes();
    // A trailing page made only by a page break at the very end of the body still counts, as
    // the word processors show it.
    endY = paginator.y;
    endHasContent = paginator.pageHasContent;
    numberPages();
}

struct DocxView::Private::Stream
{
    std::unique_ptr<MarkupSource> reader;
    // The body's own section properties when the blocks are a print run's, taken for the first
    // section's as the part's note would be.
    QByteArray sectionNote;
    QString part;
    BodyScanner scanner;
    QByteArray head; // the main part up to the body's content, for blocks parsed on their own
    std::optional<PrefixNames> prefixes;
    VmlShapes vml;
    size_t placed = 0; // blocks put into the document and laid out
    // The section properties ahead of the paginator, from the blocks that mention them parsed on
    // their own: those of paragraphs that end a section, in order, and the body's own.
    size_t lookedAt = 0;
    std::vector<std::unique_ptr<pugi::xml_document>> sectionMarkup;
    std::vector<xml_node> paragraphSections;
    xml_node bodySection;
    size_t sectionsPassed = 0;
    std::unique_ptr<Paginator> paginator;
    size_t numbered = 0; // pages numbered so far
    // The first section's properties as the part's writer noted them, taken until the blocks
    // show them, so that a long body is not read to its end before the first page.
    std::unique_ptr<pugi::xml_document> guessMarkup;
    xml_node guess;
    bool guessChecked = false;
    bool laidOut = false; // the document is loaded: pages are being laid out
    bool done = false;
    QString failed;

    void examine(size_t index);
    void takeGuess(const QByteArray &note);
    // False once the blocks looked at show a first section other than the one guessed.
    bool guessHolds();

    xml_node section(size_t index) const
    {
        return index < paragraphSections.size() ? paragraphSections[index] : bodySection;
    }
};

bool DocxView::Private::startStream(const QString &part, std::unique_ptr<MarkupSource> source, const QByteArray &sectionNote)
{
    auto started = std::make_unique<Stream>();
    started->reader = std::move(source);
    started->sectionNote = sectionNote;
    started->part = part;
    stream = std::move(started);
    while (stream->scanner.state() == BodyScanner::State::Head && !stream->reader->atEnd())
        if (!readStream(64 * 1024))
            return false;
    const BodyScanner &scanner = stream->scanner;
    if (scanner.state() != BodyScanner::State::Body && scanner.state() != BodyScanner::State::Ended)
        return readWhole();
    stream->head = scanner.bytes.left(scanner.headEnd);
    const QByteArray markup = stream->head + scanner.closingTags();
    // The blocks are parsed as UTF-8: a part in another encoding is read whole.
    const pugi::xml_parse_result parsed =
        document.load_buffer(markup.constData(), size_t(markup.size()), pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!parsed || parsed.encoding != pugi::encoding_utf8)
        return readWhole(); // which says what is wrong
    const xml_node root = document.document_element();
    stream->prefixes.emplace(root);
    stream->prefixes->rename(root);
    if (!root.child("w:body"))
        return readWhole();
    stream->vml.convert(root, root.first_child());
    return true;
}

bool DocxView::Private::readStream(qsizetype bytes)
{
    if (!stream->reader->readMore(stream->scanner.bytes, bytes)) {
        stream->failed = stream->reader->errorString();
        return fail(stream->failed);
    }
    stream->scanner.scan();
    return true;
}

bool DocxView::Private::readWhole()
{
    const QString part = stream->part;
    const bool laidOut = stream->laidOut;
    stream.reset();
    pages.clear();
    shapes.clear();
    if (spool) {
        // The frame's part again with every block the run kept.
        pugi::xml_document frame;
        QByteArray head, tail, whole;
        if (!parse(part, frame, true))
            return false;
        if (!splitAtBlocks(markupOf(frame), head, tail))
            return fail(QStringLiteral("В документе \"%1\" нет текста документа.").arg(displayName));
        SpoolSource source(*spool, head, tail);
        while (!source.atEnd())
            if (!source.readMore(whole, 1 << 20))
                return fail(source.errorString());
        if (!parseMarkup(part, whole, document))
            return false;
    } else if (!parse(part, document, true)) {
        return false;
    }
    convertVmlShapes(document.document_element());
    bindContentControls(document.document_element(), package);
    if (laidOut)
        paginate();
    return true;
}

// Parses a block that mentions section properties on its own, for those it holds.
void DocxView::Private::Stream::examine(size_t index)
{
    const BodyScanner::Block &block = scanner.block(index);
    if (!block.mentionsSections)
        return;
    auto markup = std::make_unique<pugi::xml_document>();
    const QByteArray text = scanner.openingTags() + scanner.bytes.mid(block.from, block.to - block.from) + scanner.closingTags();
    if (!markup->load_buffer(text.constData(), size_t(text.size()), pugi::parse_default | pugi::parse_ws_pcdata_single,
                             pugi::encoding_utf8))
        return; // the document itself will not read: said when it is parsed
    PrefixNames(markup->document_element()).rename(markup->document_element());
    const xml_node body = markup->document_element().child("w:body");
    for (xml_node n = body.first_child(); n && !bodySection; n = n.next_sibling())
        if (named(n, "w:sectPr"))
            bodySection = n;
    for (xml_node b : blockChildren(body))
        if (named(b, "w:p") && b.child("w:pPr").child("w:sectPr"))
            paragraphSections.push_back(b.child("w:pPr").child("w:sectPr"));
    sectionMarkup.push_back(std::move(markup));
}

void DocxView::Private::Stream::takeGuess(const QByteArray &note)
{
    if (note.isEmpty())
        return;
    auto markup = std::make_unique<pugi::xml_document>();
    const QByteArray text = scanner.openingTags() + note + scanner.closingTags();
    if (!markup->load_buffer(text.constData(), size_t(text.size()), pugi::parse_default | pugi::parse_ws_pcdata_single,
                             pugi::encoding_utf8))
        return;
    PrefixNames(markup->document_element()).rename(markup->document_element());
    guess = markup->document_element().child("w:body").child("w:sectPr");
    guessMarkup = std::move(markup);
}

bool DocxView::Private::Stream::guessHolds()
{
    const bool known = !paragraphSections.empty()
        || (scanner.state() == BodyScanner::State::Ended && lookedAt == scanner.blockCount());
    if (!guess || guessChecked || !known)
        return true;
    guessChecked = true;
    return markupOf(guess) == markupOf(section(0));
}

bool DocxView::Private::relayOut()
{
    ++restarts;
    return readWhole();
}

// Looks ahead until the section properties of the section after index section ends are known,
// or that the body's own are those.
bool DocxView::Private::findSection(size_t index)
{
    Stream &s = *stream;
    while (s.paragraphSections.size() <= index) {
        if (s.lookedAt < s.scanner.blockCount())
            s.examine(s.lookedAt++);
        else if (s.scanner.state() != BodyScanner::State::Body || s.reader->atEnd())
            return true; // the body's end, or markup the caller reads whole
        else if (!readStream(256 * 1024))
            return false;
    }
    return true;
}

int DocxView::Private::finishedPages() const
{
    // The last page may still take blocks.
    if (stream && !stream->done)
        return qMax(0, int(pages.size()) - 1);
    return int(pages.size());
}

bool DocxView::Private::layOutMore(int untilPage, qint64 milliseconds)
{
    if (!stream || stream->done)
        return true;
    if (!stream->failed.isEmpty())
        return fail(stream->failed);
    QElapsedTimer clock;
    clock.start();
    stream->laidOut = true;
    const auto story = [this](const char *id) { return storyPart(id); };
    while (stream && !stream->done) {
        Stream &s = *stream;
        if (milliseconds >= 0 && finishedPages() > untilPage && clock.elapsed() >= milliseconds)
            return true;
        if (!s.paginator) {
            while (s.paragraphSections.empty() && s.lookedAt < s.scanner.blockCount())
                s.examine(s.lookedAt++);
            if (s.paragraphSections.empty() && s.scanner.state() == BodyScanner::State::Body) {
                if (!s.sectionNote.isEmpty())
                    s.takeGuess(s.sectionNote);
                else if (const auto checksum = package.checksum(s.part))
                    s.takeGuess(DocxPartNotes::recall(checksum->first, checksum->second));
            }
            if (!s.guess && !findSection(0))
                return false;
            if (s.scanner.state() == BodyScanner::State::Refused || s.scanner.state() == BodyScanner::State::Head)
                return readWhole();
            s.paginator = std::make_unique<Paginator>(*this, readPageSetup(s.guess ? s.guess : s.section(0), nullptr, story));
            // A body in pieces goes on down the page the piece before left blank.
            if (resumeY >= 0) {
                s.paginator->y = resumeY;
                s.paginator->pageHasContent = resumeHasContent;
            }
        }
        while (s.scanner.state() == BodyScanner::State::Body && s.placed == s.scanner.blockCount() && !s.reader->atEnd())
            if (!readStream(256 * 1024))
                return false;
        // A guess the blocks do not bear out: the pages are laid out again from the start.
        if (!s.guessHolds())
            return relayOut();
        if (s.placed == s.scanner.blockCount()) {
            if (s.scanner.state() != BodyScanner::State::Ended)
                return readWhole(); // markup the scanner does not follow, or a body cut short
            while (!s.reader->atEnd())
                if (!readStream(256 * 1024))
                    return false;
            if (!s.scanner.tailHolds())
                return readWhole(); // which says what is wrong after the body
            s.paginator->placeEndnotes();
            endY = s.paginator->y;
            endHasContent = s.paginator->pageHasContent;
            s.paginator.reset();
            s.done = true;
            numberPages(s.numbered);
            return true;
        }
        // A run of blocks of some 64 KB is parsed at a time.
        const qsizetype from = s.scanner.block(s.placed).from;
        size_t last = s.placed + 1;
        while (last < s.scanner.blockCount() && s.scanner.block(last).to - from < 64 * 1024)
            ++last;
        const qsizetype to = s.scanner.block(last - 1).to;
        // The sections they end must be known before they are laid out.
        while (s.lookedAt < last)
            s.examine(s.lookedAt++);
        if (!s.guessHolds())
            return relayOut();
        xml_node body = document.document_element().child("w:body");
        const xml_node before = body.last_child();
        if (!body.append_buffer(s.scanner.bytes.constData() + from, size_t(to - from),
                                pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8))
            return readWhole(); // which says what is wrong
        const xml_node first = before ? before.next_sibling() : body.first_child();
        for (xml_node n = first; n; n = n.next_sibling())
            if (n.type() == pugi::node_element)
                s.prefixes->rename(n);
        s.vml.convert(body, first);
        s.placed = last;
        for (xml_node block : blockChildrenFrom(first)) {
            if (named(block, "w:p"))
                s.paginator->placeParagraph(block);
            else if (named(block, "w:tbl"))
                s.paginator->placeTable(block);
            if (named(block, "w:p") && block.child("w:pPr").child("w:sectPr")) {
                ++s.sectionsPassed;
                if (!findSection(s.sectionsPassed))
                    return false;
                s.paginator->startSection(readPageSetup(s.section(s.sectionsPassed), &s.paginator->setup, story));
            }
        }
        s.scanner.dropBefore(qMin(s.placed, s.lookedAt));
        numberPages(s.numbered);
        s.numbered = pages.size();
    }
    return true;
}

// The numbers page-number fields show: on from the page before, or from where a section says.
void DocxView::Private::numberPages(size_t from)
{
    if (from == 0)
        sectionPageCounts.clear();
    for (size_t i = from; i < pages.size(); ++i) {
        Page &page = pages[i];
        const bool restarts = page.firstOfSection && page.setup.firstNumber > 0;
        page.shownNumber = i == 0 ? qMax(1, page.setup.firstNumber) : restarts ? page.setup.firstNumber
                                                                            : pages[i - 1].shownNumber + 1;
        if (size_t(page.section) >= sectionPageCounts.size())
            sectionPageCounts.resize(size_t(page.section) + 1, 0);
        ++sectionPageCounts[size_t(page.section)];
    }
}

namespace {

// Where a shape of the given extent starts along one axis: an offset from the area's start, or
// aligned in the area ("outside" counts as the far end, as on a one-sided page).
double placeAlong(xml_node position, double areaStart, double areaLength, double extent, const char *farEnd,
                  const char *percentOffset)
{
    // A share of the area (in thousandths of a percent) where the writer gave one, else the
    // fixed offset kept for older readers.
    const xml_node choice = position.child("mc:AlternateContent").child("mc:Choice");
    xml_node percent = position.child(percentOffset);
    if (!percent)
        percent = choice.child(percentOffset);
    if (percent)
        return areaStart + areaLength * percent.text().as_double(0) / 100000;
    xml_node offset = position.child("wp:posOffset");
    if (!offset)
        offset = position.child("mc:AlternateContent").child("mc:Fallback").child("wp:posOffset");
    if (offset)
        return areaStart + emuPoints(offset.text().get(), 0);
    const char *align = position.child("wp:align").text().get();
    if (std::strcmp(align, "center") == 0)
        return areaStart + (areaLength - extent) / 2;
    if (std::strcmp(align, farEnd) == 0 || std::strcmp(align, "outside") == 0)
        return areaStart + areaLength - extent;
    return areaStart;
}

} // namespace

// A page's footnotes stand at the foot of its text, under a short line.
void DocxView::Private::paintFootnotes(const Page &page, LayoutContext &ctx, DisplayList &out)
{
    if (page.footnotes.empty())
        return;
    std::vector<std::pair<DisplayList, double>> drawn;
    double total = 0;
    for (const Notes::Note *note : page.footnotes) {
        ctx.noteMark = note->mark;
        DisplayList list;
        const double height = layoutStory(note->story, page.setup.contentWidth(), list, ctx);
        drawn.emplace_back(std::move(list), height);
        total += height;
    }
    ctx.noteMark.clear();
    const PageSetup &setup = page.setup;
    double y = setup.contentBottom() - total;
    DisplayList separator;
    const double separatorHeight = notes.separator() ? layoutStory(notes.separator(), setup.contentWidth(), separator, ctx) : 12;
    const double lineY = y - separatorHeight / 2;
    out.line(QLineF(setup.left, lineY, setup.left + setup.contentWidth() / 4, lineY), QPen(Qt::black, 0.5));
    for (auto &[list, height] : drawn) {
        out.append(std::move(list), QPointF(setup.left, y));
        y += height;
    }
}

QPointF DocxView::Private::anchorPosition(const AnchorRef &anchor, const PageSetup &setup, QSizeF size) const
{
    const xml_node holder = anchor.holder;
    if (std::strcmp(holder.attribute("simplePos").value(), "1") == 0) {
        const xml_node simple = holder.child("wp:simplePos");
        return QPointF(emuPoints(simple.attribute("x").value(), 0), emuPoints(simple.attribute("y").value(), 0));
    }
    const xml_node h = holder.child("wp:positionH");
    const xml_node v = holder.child("wp:positionV");
    const QString hFrom = qs(h.attribute("relativeFrom").value());
    const QString vFrom = qs(v.attribute("relativeFrom").value());

    double areaLeft = setup.left, areaWidth = setup.contentWidth();
    if (hFrom == QLatin1String("page")) {
        areaLeft = 0;
        areaWidth = setup.size.width();
    } else if (hFrom == QLatin1String("leftMargin") || hFrom == QLatin1String("insideMargin")) {
        areaLeft = 0;
        areaWidth = setup.left;
    } else if (hFrom == QLatin1String("rightMargin") || hFrom == QLatin1String("outsideMargin")) {
        areaLeft = setup.size.width() - setup.right;
        areaWidth = setup.right;
    } else if (hFrom == QLatin1String("character")) {
        areaLeft = anchor.paragraphLeft;
    }
    const double x = placeAlong(h, areaLeft, areaWidth, size.width(), "right", "wp14:pctPosHOffset");

    double areaTop = setup.top, areaHeight = setup.size.height() - setup.top - setup.bottom;
    if (vFrom == QLatin1String("page")) {
        areaTop = 0;
        areaHeight = setup.size.height();
    } else if (vFrom == QLatin1String("topMargin") || vFrom == QLatin1String("insideMargin")) {
        areaTop = 0;
        areaHeight = setup.top;
    } else if (vFrom == QLatin1String("bottomMargin") || vFrom == QLatin1String("outsideMargin")) {
        areaTop = setup.size.height() - setup.bottom;
        areaHeight = setup.bottom;
    } else if (vFrom == QLatin1String("paragraph")) {
        areaTop = anchor.paragraphTop;
        areaHeight = 0;
    } else if (vFrom == QLatin1String("line")) {
        areaTop = anchor.lineTop;
        areaHeight = 0;
    }
    const double y = placeAlong(v, areaTop, areaHeight, size.height(), "bottom", "wp14:pctPosVOffset");
    return QPointF(x, y);
}

DisplayList DocxView::Private::paint(const Page &page, LayoutContext &ctx)
{
    ctx.pageNumber = page.shownNumber;
    ctx.pageCount = int(pages.size());
    ctx.sectionPages = sectionPageCounts[size_t(page.section)];
    ctx.page = page.setup.size;
    ctx.margins = QMarginsF(page.setup.left, page.setup.top, page.setup.right, page.setup.bottom);
    struct Placed
    {
        bool behind;
        long long z;
        size_t order;
        DisplayList list;
    };
    // Headers and footers lie under the body: at their distances from the page's top and bottom.
    // Their shapes stand on the page like the body's.
    DisplayList out;
    const PageSetup &setup = page.setup;
    const int kind = setup.storyKind(page.firstOfSection, page.number, evenAndOddHeaders);
    // The page colour lies under everything.
    const QColor pageColour = ctx.styles->wordColor(document.document_element().child("w:background"));
    if (pageColour.isValid() && pageColour != Qt::white)
        out.fill(QRectF(QPointF(), setup.size), pageColour);
    std::vector<AnchorRef> anchors = page.anchors;
    const auto paintStory = [&](xml_node story, bool header) {
        DisplayList drawn;
        std::vector<std::pair<xml_node, double>> storyAnchors;
        const double height = layoutStory(story, setup.contentWidth(), drawn, ctx, &storyAnchors);
        const double top = header ? setup.headerDistance : setup.size.height() - setup.footerDistance - height;
        out.append(std::move(drawn), QPointF(setup.left, top));
        for (const auto &[holder, paragraphTop] : storyAnchors) {
            AnchorRef ref;
            ref.holder = holder;
            ref.paragraphTop = ref.lineTop = top + paragraphTop;
            ref.paragraphLeft = setup.left;
            anchors.push_back(ref);
        }
    };
    if (const xml_node header = setup.headers[kind])
        paintStory(header, true);
    if (const xml_node footer = setup.footers[kind])
        paintStory(footer, false);

    std::vector<Placed> placed;
    for (size_t i = 0; i < anchors.size(); ++i) {
        const AnchorRef &anchor = anchors[i];
        QSizeF size;
        DisplayList drawn;
        if (anchor.holder == hiddenText) {
            // A copy without the text: the window draws the text being edited itself.
            pugi::xml_document scratch;
            const xml_node copy = scratch.append_copy(anchor.holder);
            for (const pugi::xpath_node &found : copy.select_nodes(".//w:txbxContent")) {
                xml_node content = found.node();
                while (xml_node child = content.first_child())
                    content.remove_child(child);
                content.append_child("w:p");
            }
            drawn = layoutShape(copy, size, ctx);
        } else {
            drawn = layoutShape(anchor.holder, size, ctx);
        }
        Placed p;
        const char *behind = anchor.holder.attribute("behindDoc").value();
        p.behind = std::strcmp(behind, "1") == 0 || std::strcmp(behind, "true") == 0;
        p.z = anchor.holder.attribute("relativeHeight").as_llong(0);
        p.order = i;
        p.list.append(std::move(drawn), anchorPosition(anchor, page.setup, size));
        placed.push_back(std::move(p));
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) {
        if (a.behind != b.behind)
            return a.behind;
        return a.z < b.z;
    });

    for (Placed &p : placed)
        if (p.behind)
            out.append(std::move(p.list), QPointF());
    for (const BodyPiece &piece : page.pieces) {
        if (piece.paragraph) {
            DisplayList drawn;
            paintParagraph(*piece.paragraph, piece.from, piece.to, piece.lineOffset, drawn, ctx);
            out.append(std::move(drawn), QPointF(page.setup.left + piece.x, piece.y));
        } else if (piece.table) {
            double y = piece.y;
            for (int hr : piece.headerRows) {
                out.append(piece.table->rows[size_t(hr)].content, QPointF(page.setup.left + piece.x, y));
                y += piece.table->rows[size_t(hr)].height;
            }
            for (int r = piece.from; r < piece.to; ++r) {
                out.append(piece.table->rows[size_t(r)].content, QPointF(page.setup.left + piece.x, y));
                y += piece.table->rows[size_t(r)].height;
            }
        }
    }
    paintFootnotes(page, ctx, out);
    for (Placed &p : placed)
        if (!p.behind)
            out.append(std::move(p.list), QPointF());
    return out;
}

namespace {

// A two-colour picture (a barcode) as its light colour under its dark pixels drawn as a mask:
// PDF keeps it one bit a pixel, sharp and small, where a colour picture would go in as JPEG.
void paintBitmap(QPainter &painter, const QRectF &rect, const QImage &image)
{
    // Other pictures and other paint engines take the plain way, since the mask is of use to the
    // PDF engine alone.
    const QList<QRgb> table = image.colorTable();
    if (table.size() != 2 || !painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Pdf) {
        painter.drawImage(rect, image);
        return;
    }
    // The palette may hold the two colours in either order, so the darker one is found by its grey
    // value.
    const bool firstDark = qGray(table[0]) < qGray(table[1]);
    const QColor dark = QColor::fromRgba(table[firstDark ? 0 : 1]);
    const QColor light = QColor::fromRgba(table[firstDark ? 1 : 0]);
    // The PDF engine draws a picture of exactly this table as a mask in the pen's colour.
    QImage mask = image.convertToFormat(QImage::Format_Mono);
    // In the mask, index 0 has to mean dark. For a palette of white then black the dark pixels
    // have index 1, so all bits are turned over.
    if (!firstDark)
        mask.invertPixels();
    mask.setColorTable({QColor(Qt::black).rgba(), QColor(Qt::white).rgba()});
    // The mask takes its colour from the pen, so the caller's pen is kept and put back. The light
    // colour goes down first as a filled rectangle, because the mask leaves those pixels open.
    const QPen pen = painter.pen();
    painter.fillRect(rect, light);
    painter.setPen(dark);
    painter.drawImage(rect, mask);
    painter.setPen(pen);
}

// Lines a frame's clip hides wholly are left out of a PDF, where the clip would hide them from
// the eye but not from its text (LibreOffice does not paint them either).
void paintClippedText(QPainter &painter, const DrawItem &item)
{
    const QRectF visible = painter.clipBoundingRect();
    const int first = item.lineIndex >= 0 ? item.lineIndex : 0;
    const int last = item.lineIndex >= 0 ? item.lineIndex + 1 : item.text->lineCount();
    for (int i = first; i < last; ++i) {
        const QTextLine line = item.text->lineAt(i);
        if (line.naturalTextRect().intersects(visible))
            line.draw(&painter, QPointF(0, 0));
    }
}

void paintList(QPainter &painter, const DisplayList &list, int clips = 0)
{
    std::vector<QLineF> lines;
    for (size_t index = 0; index < list.items.size(); ++index) {
        const DrawItem &item = list.items[index];
        switch (item.kind) {
        case DrawItem::Text: {
            // Text is laid out at a hundred times its size; the transform is undone by hand,
            // which is cheaper than saving the painter's whole state for every paragraph.
            const QTransform before = painter.worldTransform();
            painter.translate(item.at);
            painter.scale(1 / TextScale, 1 / TextScale);
            // Every run carries its colour; only the marks of inline shapes fall back to this pen.
            // Every other item sets the pen it needs, so none is put back: a PDF page would get
            // the state written anew for every paragraph.
            if (painter.pen().style() != Qt::NoPen)
                painter.setPen(Qt::NoPen);
            if (clips > 0 && painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf)
                paintClippedText(painter, item);
            else if (item.lineIndex >= 0)
                item.text->lineAt(item.lineIndex).draw(&painter, QPointF(0, 0));
            else
                item.text->draw(&painter, QPointF(0, 0));
            painter.setWorldTransform(before);
            break;
        }
        case DrawItem::Fill: {
            QBrush brush = item.brush;
            if (brush.gradient() || brush.style() == Qt::TexturePattern)
                brush.setTransform(brush.transform() * QTransform::fromTranslate(item.rect.x(), item.rect.y()));
            painter.setPen(Qt::NoPen);
            painter.setBrush(brush);
            if (item.ellipse)
                painter.drawEllipse(item.rect);
            else if (item.radius > 0)
                painter.drawRoundedRect(item.rect, item.radius, item.radius);
            else
                painter.drawRect(item.rect);
            break;
        }
        case DrawItem::Stroke: {
            painter.setPen(item.pen);
            painter.setBrush(Qt::NoBrush);
            if (item.ellipse)
                painter.drawEllipse(item.rect);
            else if (item.radius > 0)
                painter.drawRoundedRect(item.rect, item.radius, item.radius);
            else
                painter.drawRect(item.rect);
            break;
        }
        case DrawItem::Line: {
            // Lines in a row with one pen (a table's borders) go out as one path.
            lines.clear();
            lines.push_back(item.line);
            while (index + 1 < list.items.size() && list.items[index + 1].kind == DrawItem::Line
                   && list.items[index + 1].pen == item.pen)
                lines.push_back(list.items[++index].line);
            painter.setPen(item.pen);
            painter.drawLines(lines.data(), int(lines.size()));
            break;
        }
        case DrawItem::Image:
            if (item.image.depth() == 1)
                paintBitmap(painter, item.rect, item.image);
            else
                painter.drawImage(item.rect, item.image);
            break;
        case DrawItem::ClipBegin:
            ++clips;
            painter.save();
            painter.setClipRect(item.rect, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
            break;
        case DrawItem::ClipEnd:
            --clips;
            painter.restore();
            break;
        case DrawItem::Transform:
            painter.save();
            painter.translate(item.rect.center());
            painter.rotate(item.rotation);
            painter.scale(item.flipH ? -1 : 1, item.flipV ? -1 : 1);
            painter.translate(-item.rect.center());
            break;
        case DrawItem::TransformEnd:
            painter.restore();
            break;
        case DrawItem::Group:
            painter.translate(item.at);
            paintList(painter, *item.group, clips);
            painter.translate(-item.at);
            break;
        case DrawItem::Glyphs:
            // Glyphs take only the pen's colour. Keeping the width, caps and dashes of the lines
            // around them spares a PDF page the whole line state written anew twice per text.
            if (painter.pen().style() == Qt::NoPen || painter.pen().brush() != item.pen.brush()) {
                QPen pen = painter.pen().style() == Qt::NoPen ? item.pen : painter.pen();
                pen.setBrush(item.pen.brush());
                painter.setPen(pen);
            }
            for (const QGlyphRun &run : *item.glyphs)
                painter.drawGlyphRun(item.at, run);
            break;
        case DrawItem::Painted:
            // A picture painter leaves the painter as it found it (a barcode does): another save
            // would make a PDF page write the whole state anew once more for every barcode.
            (*item.painter)(painter, item.rect);
            break;
        }
    }
}

void paintOnPage(QPainter &painter, QSizeF pageSize, const DisplayList &list)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A PDF page is cut at its edges anyway, and its clip is written anew with the graphics
    // state at every clip a frame sets or ends.
    const bool pdf = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf;
    if (!pdf || painter.hasClipping())
        painter.setClipRect(QRectF(QPointF(0, 0), pageSize), Qt::IntersectClip);
    paintList(painter, list);
    painter.restore();
}

} // namespace

DocxView::DocxView() : d(std::make_unique<Private>()) {}
DocxView::~DocxView() = default;

bool DocxView::open(const QString &path, Reading reading)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return d->fail(QStringLiteral("Не удалось открыть файл \"%1\": %2.").arg(name, file.errorString()));
    if (file.size() > DocxPackage::MaxFileSize)
        return d->fail(QStringLiteral("Файл \"%1\" слишком велик для документа.").arg(name));
    QByteArray bytes = file.readAll();
    if (DocxLegacyConverter::needsConversion(bytes)) {
        QString error;
        const std::optional<QByteArray> converted = DocxLegacyConverter::convert(path, bytes, error);
        if (!converted)
            return d->fail(error);
        bytes = *converted;
    }
    return openData(bytes, name, reading);
}

bool DocxView::openData(const QByteArray &package, const QString &displayName, Reading reading)
{
    d->spool = nullptr;
    d->picturePainters.clear(); // painters of another document's pictures
    return d->open(package, displayName, reading == Reading::AsNeeded);
}

bool DocxView::openPages(const DocxPageSpool &pages, const QString &displayName)
{
    if (!pages.isComplete())
        return d->fail(pages.errorString().isEmpty()
                           ? QStringLiteral("Документ \"%1\" не был закончен: его страницы не сохранены.").arg(displayName)
                           : pages.errorString());
    d->spool = &pages;
    d->picturePainters.clear();
    for (const auto &[id, paint] : pages.pictures())
        setPicturePainter(id, paint);
    const bool opened = d->open(pages.frame(), displayName, true);
    if (!opened)
        d->spool = nullptr;
    return opened;
}

bool DocxView::Private::open(const QByteArray &bytes, const QString &name, bool asNeeded)
{
    frameHead.clear();
    frameTail.clear();
    resumeY = -1;
    pages.clear();
    shapes.clear();
    hiddenText = xml_node();
    paragraphs.clear();
    glyphRuns = GlyphRunCache();
    warnings.clear();
    error.clear();
    displayName = name;
    stream.reset();
    if (!package.openData(bytes, name))
        return fail(package.errorString());
    if (load(asNeeded))
        return true;
    // Another part refused while the body was still unread: read whole, the body may be what is
    // damaged first, and the user hears of the same fault either way. Kept pages have no body to
    // read whole but theirs: the caller reads the saved file then.
    if (!stream || spool)
        return false;
    stream.reset();
    error.clear();
    return load(false);
}

bool DocxView::pagesCounted() const
{
    return !d->stream || d->stream->done;
}

bool DocxView::layOutMore(int page, int milliseconds)
{
    return d->layOutMore(page, milliseconds);
}

bool DocxView::layOutAll()
{
    return d->complete();
}

int DocxView::layoutRestarts() const
{
    return d->restarts;
}

QString DocxView::errorString() const
{
    return d->error;
}

QStringList DocxView::warnings() const
{
    // A set has no fixed order, so the list is sorted to come out the same each time.
    QStringList list(d->warnings.begin(), d->warnings.end());
    list.sort();
    return list;
}

int DocxView::pageCount() const
{
    return d->finishedPages();
}

// A page out of range gives an empty size, which pageImage() relies on to refuse it.
QSizeF DocxView::pageSize(int page) const
{
    if (page < 0 || page >= pageCount())
        return QSizeF();
    return d->pages[size_t(page)].setup.size;
}

void DocxView::paintPage(QPainter &painter, int page) const
{
    if (page < 0 || page >= pageCount())
        return;
    if (!d->pages[size_t(page)].painted) {
        bool countRead = false;
        LayoutContext ctx = d->context();
        ctx.pageCountRead = &countRead;
        auto list = std::make_shared<DisplayList>(d->paint(d->pages[size_t(page)], ctx));
        // A page that shows how many pages there are waits until they are all counted.
        if (countRead && !pagesCounted()) {
            if (!d->complete() || page >= pageCount())
                return;
            LayoutContext again = d->context();
            list = std::make_shared<DisplayList>(d->paint(d->pages[size_t(page)], again));
        }
        d->pages[size_t(page)].painted = std::move(list);
    }
    const Page &p = d->pages[size_t(page)];
    paintOnPage(painter, p.setup.size, *p.painted);
}

QImage DocxView::pageImage(int page, double dotsPerInch) const
{
    const QSizeF size = pageSize(page);
    if (size.isEmpty() || dotsPerInch <= 0)
        return QImage();
    // A point is 1/72 inch: at 96 dots an A4 page of 595.3 by 841.9 points becomes 794 by 1123
    // pixels.
    const double scale = dotsPerInch / 72.0;
    QImage image(qMax(1, qRound(size.width() * scale)), qMax(1, qRound(size.height() * scale)), QImage::Format_RGB32);
    // An image too large to allocate comes back null, and no painter can begin on it.
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    paintPage(painter, page);
    return image;
}

int DocxView::shapeCount() const
{
    d->complete();
    return int(d->shapes.size());
}

// Draws one shape alone, laid out anew at each call. hiddenText plays no part here, so the shape
// keeps its text.
QImage DocxView::shapeImage(int index, double dotsPerInch) const
{
    if (index < 0 || index >= shapeCount() || dotsPerInch <= 0)
        return QImage();
    LayoutContext ctx = d->context();
    QSizeF size;
    const DisplayList drawn = layoutShape(d->shapes[size_t(index)], size, ctx);
    if (size.isEmpty())
        return QImage();
    const double scale = dotsPerInch / 72.0;
    // A pixel more on each side so that the border line is not cut in half.
    QImage image(qRound(size.width() * scale) + 2, qRound(size.height() * scale) + 2, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Shifted before scaling, so the margin is one pixel and not one point.
    painter.translate(1, 1);
    painter.scale(scale, scale);
    paintList(painter, drawn);
    return image;
}

namespace {

// One worker thread of a PDF run and the pages it has laid out. The painter paints a lane's pages
// only while the lane waits, so no font of a thread is used by two threads at once.
struct Lane
{
    // Starts at one, so a lane may lay out its first run without waiting for the painter.
    std::counting_semaphore<> mayLayOut{1}; // the painter is done with the lane's last pages
    std::counting_semaphore<> laidOut{0};   // the lane's next pages wait to be painted
    std::counting_semaphore<> finished{0};  // the PDF is complete: the thread's fonts are no longer needed
    std::counting_semaphore<> done{0};      // the lane touches nothing of the run any more
    // One entry for each page of the run. A null entry stands for the blank page of a document
    // without pages.
    std::vector<std::shared_ptr<DisplayList>> lists;
    // Gathered apart from the view's warnings, since the lanes run at the same time; the painter
    // merges them while the lane waits.
    QSet<QString> warnings;
    std::unique_ptr<QThread> thread;
};

} // namespace

DocxView::PaintResult DocxView::paintPages(QPainter &painter, double dotsPerInch, const std::function<bool(int)> &nextPage,
                                           const Progress &progress) const
{
    if (!d->complete()) {
        painter.end();
        return PaintResult::EndFailed;
    }
    const int pages = qMax(1, pageCount());
    // Pages are independent: runs of them are laid out on worker threads, round robin, while the
    // painter paints earlier ones in order. Only a few runs are held at a time.
    constexpr int RunPages = 8;
    const int runs = (pages + RunPages - 1) / RunPages;
    const int laneCount = qBound(1, qMin(QThread::idealThreadCount() - 1, 6), runs);
    std::vector<std::unique_ptr<Lane>> lanes;
    std::atomic<bool> stop{false};
    for (int l = 0; l < laneCount; ++l) {
        lanes.push_back(std::make_unique<Lane>());
        Lane &lane = *lanes.back();
        lane.thread.reset(QThread::create([this, &lane, &stop, l, laneCount, runs, pages] {
            for (int run = l; run < runs; run += laneCount) {
                lane.mayLayOut.acquire();
                if (stop) {
                    lane.laidOut.release(); // nothing more comes
                    break;
                }
                // Layouts are dropped on the thread whose fonts they use.
                lane.lists.clear();
                for (int page = run * RunPages; page < qMin(pages, (run + 1) * RunPages); ++page) {
                    std::shared_ptr<DisplayList> list;
                    if (page < pageCount()) {
                        // A page's caches stay with it: nothing laid out is shared between lanes.
                        QHash<QString, QTextCharFormat> formats;
                        QHash<QByteArray, std::shared_ptr<const ParagraphBox>> paragraphs;
                        LayoutContext ctx = d->context();
                        ctx.warnings = &lane.warnings;
                        ctx.formats = &formats;
                        ctx.paragraphs = &paragraphs;
                        list = std::make_shared<DisplayList>(d->paint(d->pages[size_t(page)], ctx));
                    }
                    lane.lists.push_back(std::move(list));
                }
                lane.laidOut.release();
            }
            lane.finished.acquire();
            lane.lists.clear();
            lane.done.release();
        }));
        lane.thread->start();
    }

    PaintResult result = PaintResult::Painted;
    for (int run = 0; run < runs && result == PaintResult::Painted; ++run) {
        Lane &lane = *lanes[size_t(run % laneCount)];
        lane.laidOut.acquire();
        d->warnings.unite(lane.warnings);
        lane.warnings.clear();
        for (int i = 0; i < int(lane.lists.size()) && result == PaintResult::Painted; ++i) {
            const int page = run * RunPages + i;
            if (progress && !progress(page, pages)) {
                result = PaintResult::Stopped;
            } else if (page > 0 && !nextPage(page)) {
                result = PaintResult::PageRefused;
            } else {
                painter.save();
                painter.scale(dotsPerInch / 72.0, dotsPerInch / 72.0);
                if (const std::shared_ptr<DisplayList> &list = lane.lists[size_t(i)])
                    paintOnPage(painter, pageSize(page), *list);
                painter.restore();
            }
        }
        if (result == PaintResult::Painted) {
            lane.mayLayOut.release();
        } else {
            // Stopped early: every other lane finishes the pages it was let lay out, so that no
            // lane works while the painter ends.
            stop = true;
            for (int next = run + 1; next < qMin(runs, run + laneCount); ++next)
                lanes[size_t(next % laneCount)]->laidOut.acquire();
        }
    }
    // Ending the painter still reads the fonts it embeds, some of them the lanes': they stop after.
    if (!painter.end() && result == PaintResult::Painted)
        result = PaintResult::EndFailed;
    stop = true;
    for (const std::unique_ptr<Lane> &lane : lanes) {
        lane->mayLayOut.release();
        lane->finished.release();
    }
    for (const std::unique_ptr<Lane> &lane : lanes) {
        lane->done.acquire();
        lane->thread->wait();
    }
    return result;
}

bool DocxView::writePdf(const QString &path, const Progress &progress)
{
    if (!d->complete())
        return false;
    AtomicFile file(path);
    if (!file.open())
        return d->fail(file.errorString());
    PdfFileDevice device(file);
    PaintResult result = PaintResult::Painted;
    {
        QPdfWriter writer(&device);
        constexpr int Resolution = 720;
        writer.setResolution(Resolution);
        writer.setCreator(QStringLiteral("Pricella"));
        writer.setTitle(QFileInfo(path).completeBaseName());
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        auto pageSizeOf = [&](int page) {
            const QSizeF size = page < pageCount() ? pageSize(page) : QSizeF(595.3, 841.9);
            return QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch);
        };
        writer.setPageSize(pageSizeOf(0));
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.discard();
            return d->fail(QStringLiteral("Не удалось начать файл PDF \"%1\".").arg(QFileInfo(path).fileName()));
        }
        result = paintPages(painter, Resolution, [&](int page) {
            writer.setPageSize(pageSizeOf(page));
            return writer.newPage();
        }, progress);
    }
    if (result != PaintResult::Painted) {
        file.discard();
        return d->fail(result == PaintResult::Stopped ? QStringLiteral("Запись файла PDF прервана.")
                                                      : QStringLiteral("Не удалось записать файл PDF \"%1\".").arg(QFileInfo(path).fileName()));
    }
    if (!device.finish())
        return d->fail(file.errorString());
    return true;
}

bool DocxView::shapeBox(int index, int &page, QRectF &box) const
{
    if (index < 0 || index >= shapeCount())
        return false;
    const xml_node holder = d->shapes[size_t(index)];
    for (size_t p = 0; p < d->pages.size(); ++p) {
        for (const AnchorRef &anchor : d->pages[p].anchors) {
            if (anchor.holder != holder)
                continue;
            const xml_node extent = holder.child("wp:extent");
            const QSizeF size(emuPoints(extent.attribute("cx").value(), 0),
                              emuPoints(extent.attribute("cy").value(), 0));
            page = int(p);
            box = QRectF(d->anchorPosition(anchor, d->pages[p].setup, size), size);
            return true;
        }
    }
    return false;
}

QMarginsF DocxView::shapeTextInsets(int index) const
{
    if (index < 0 || index >= shapeCount())
        return QMarginsF();
    const xml_node bodyPr =
        d->shapes[size_t(index)].child("a:graphic").child("a:graphicData").child("wps:wsp").child("wps:bodyPr");
    const auto inset = [&](const char *name, double fallback) {
        const pugi::xml_attribute a = bodyPr.attribute(name);
        return a ? emuPoints(a.value(), 0) : fallback;
    };
    return QMarginsF(inset("lIns", 7.2), inset("tIns", 3.6), inset("rIns", 7.2), inset("bIns", 3.6));
}

QString DocxView::shapeName(int index) const
{
    if (index < 0 || index >= shapeCount())
        return QString();
    return qs(d->shapes[size_t(index)].child("wp:docPr").attribute("name").value());
}

void DocxView::setTableGridlines(bool on)
{
    if (d->gridlines == on)
        return;
    d->gridlines = on;
    // Body tables are laid out with the pages; shapes when a page is painted.
    if (d->document.document_element() && d->complete())
        d->paginate();
}

void DocxView::setShapeTextHidden(int index)
{
    // An index out of range, such as -1, stands for no shape and so brings the hidden text back.
    const xml_node holder = index >= 0 && index < shapeCount() ? d->shapes[size_t(index)] : xml_node();
    if (holder == d->hiddenText)
        return;
    d->hiddenText = holder;
    // Text is left out while a page's list is built, so lists already made would still show the
    // old state. The page breaks stay as they are.
    releasePages();
}

// Frees the painted lists but keeps the pagination; paintPage() builds a list again when its page
// is next shown.
void DocxView::releasePages() const
{
    for (const Page &page : d->pages)
        page.painted.reset();
}

bool DocxView::openFrame(const QByteArray &package, const QString &displayName)
{
    if (!openData(package, displayName))
        return false;
    // The body's blocks go in front of its section properties, as the document has them.
    struct Writer : pugi::xml_writer
    {
        QByteArray bytes;
        void write(const void *data, size_t size) override { bytes.append(static_cast<const char *>(data), qsizetype(size)); }
    } writer;
    d->document.save(writer, "", pugi::format_raw);
    if (!splitAtBlocks(writer.bytes, d->frameHead, d->frameTail))
        return d->fail(QStringLiteral("В документе \"%1\" нет текста документа.").arg(displayName));
    return true;
}

void DocxView::setPicturePainter(const QString &relationshipId, PicturePainter painter)
{
    d->picturePainters.insert(relationshipId, std::make_shared<const PicturePainter>(std::move(painter)));
}

bool DocxView::layOutBlocks(const QByteArray &markup, bool last)
{
    const QByteArray text = d->frameHead + markup + d->frameTail;
    d->pages.clear();
    d->shapes.clear();
    const pugi::xml_parse_result parsed =
        d->document.load_buffer(text.constData(), size_t(text.size()), pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!parsed)
        return d->fail(QStringLiteral("Документ \"%1\" повреждён: текст не читается (%2).")
                           .arg(d->displayName, QString::fromUtf8(parsed.description())));
    convertVmlShapes(d->document.document_element());
    d->paginate();
    d->resumeY = -1;
    // Blocks end where a page break began the next page: when that page shows nothing yet (the
    // empty rest of the paragraph that broke it), it is the next blocks' first page.
    if (!last && d->pages.size() > 1 && d->pages.back().anchors.empty()) {
        bool blank = true;
        for (const BodyPiece &piece : d->pages.back().pieces) {
            const ParagraphBox *box = piece.paragraph.get();
            blank = blank && box && !box->props.shading.isValid() && box->props.top.width <= 0
                && box->props.bottom.width <= 0;
            for (int l = piece.from; blank && l < piece.to; ++l)
                blank = box->lines[size_t(l)].length == 0;
        }
        if (blank) {
            d->resumeY = d->endY;
            d->resumeHasContent = d->endHasContent;
            d->pages.pop_back();
        }
    }
    return true;
}

std::vector<DocxView::BlockPage> DocxView::drawBlockPages(int pagesBefore)
{
    // Counted through the whole document: the first page of later blocks starts no section.
    std::vector<BlockPage> drawn;
    LayoutContext ctx = d->context();
    for (size_t i = 0; i < d->pages.size(); ++i) {
        Page &page = d->pages[i];
        page.number = pagesBefore + int(i) + 1;
        if (pagesBefore > 0 && i == 0)
            page.firstOfSection = false;
        drawn.push_back({page.setup.size, std::make_shared<const DisplayList>(flattened(d->paint(page, ctx), d->glyphRuns))});
    }
    // What was drawn is forgotten; the layouts of repeated texts stay for the next blocks.
    d->pages.clear();
    d->shapes.clear();
    d->document.reset();
    return drawn;
}

void DocxView::paintBlockPage(QPainter &painter, double dotsPerInch, const BlockPage &page)
{
    painter.save();
    painter.scale(dotsPerInch / 72.0, dotsPerInch / 72.0);
    if (page.drawing)
        paintOnPage(painter, page.size, *page.drawing);
    painter.restore();
}
