#include "platform/docx/view/DocxView.h"

#include "platform/docx/DocxLegacyConverter.h"
#include "platform/docx/DocxPackage.h"
#include "platform/docx/view/PdfFileDevice.h"
#include "platform/docx/view/ViewModel.h"
#include "platform/files/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QThread>

#include <atomic>
#include <cstring>
#include <map>
#include <semaphore>
#include <string>
#include <string_view>

using namespace docxview;

namespace docxview {

void DisplayList::append(DisplayList &&other, QPointF offset)
{
    if (other.items.empty())
        return;
    append(std::make_shared<const DisplayList>(std::move(other)), offset);
}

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
    // Content controls and custom markup wrap blocks as deep as they like; open them without
    // recursion.
    std::vector<xml_node> blocks;
    std::vector<xml_node> stack;
    for (xml_node n = story.last_child(); n; n = n.previous_sibling())
        stack.push_back(n);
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
    for (xml_node block : blockChildren(story)) {
        if (named(block, "w:p")) {
            const ParagraphBox box = layoutParagraph(block, width, context);
            if (above)
                y += paragraphGap(*above, box.props) - above->after - box.props.before;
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
    bool titlePage = false; // the section's first page has headers of its own
    // The stories (w:hdr, w:ftr) of the default, first-page and even-page headers and footers.
    enum { DefaultStory, FirstStory, EvenStory };
    xml_node headers[3];
    xml_node footers[3];
    double contentWidth() const { return qMax(36.0, size.width() - left - right); }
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
    return setup;
}

struct AnchorRef
{
    xml_node holder;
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
    mutable std::shared_ptr<DisplayList> painted;
};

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

    bool fail(const QString &message)
    {
        error = message;
        return false;
    }

    bool parse(const QString &part, pugi::xml_document &doc, bool required);
    bool load();
    struct Paginator;
    void paginate();
    void numberPages();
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
// the usual prefixes, so that every reader of the view finds its elements.
void canonicalizePrefixes(xml_node root)
{
    std::map<std::string, std::string, std::less<>> renamed; // prefix as written: the usual one
    const auto declare = [&](xml_node element) {
        for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
            const std::string_view name = a.name();
            if (name != "xmlns" && !name.starts_with("xmlns:"))
                continue;
            const std::string_view prefix = name == "xmlns" ? std::string_view() : name.substr(6);
            const char *usual = canonicalPrefix(a.value());
            if (usual && prefix != usual)
                renamed[std::string(prefix)] = usual;
        }
    };
    declare(root);
    if (renamed.empty())
        return;
    const auto rename = [&](auto &&item, bool isElement) {
        const std::string_view name = item.name();
        const size_t colon = name.find(':');
        if (colon == std::string_view::npos && !isElement)
            return; // an attribute without a prefix is in no namespace
        const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
        if (prefix == "xmlns")
            return;
        const auto found = renamed.find(prefix);
        if (found == renamed.end())
            return;
        const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
        item.set_name((found->second + ':' + std::string(local)).c_str());
    };
    std::vector<xml_node> stack{root};
    while (!stack.empty()) {
        xml_node element = stack.back();
        stack.pop_back();
        declare(element);
        rename(element, true);
        for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute())
            rename(a, false);
        for (xml_node child = element.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element)
                stack.push_back(child);
    }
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
    const pugi::xml_parse_result result = doc.load_buffer(bytes->constData(), size_t(bytes->size()),
                                                          pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!result)
        return fail(QStringLiteral("Документ \"%1\" повреждён: часть %2 не читается (%3).")
                        .arg(displayName, part, QString::fromUtf8(result.description())));
    canonicalizePrefixes(doc.document_element());
    return true;
}

bool DocxView::Private::load()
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
    if (!parse(documentPart, document, true))
        return false;
    convertVmlShapes(document.document_element());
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
    resolvedStyles.load(styles.document_element(), theme.document_element());
    numbering.load(numberingPart.document_element(), resolvedStyles, document.document_element().child("w:body"));
    notes.load(footnotesPart.document_element(), endnotesPart.document_element(), settings.document_element(),
               document.document_element().child("w:body"));
    const xml_node defaultTab = settings.document_element().child("w:defaultTabStop");
    if (defaultTab)
        resolvedStyles.setDefaultTab(qBound(1.0, twips(defaultTab, "w:val", 36), 720.0));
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
    paginate();
    return true;
}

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
    bool sectionStarts = true;
    int section = 0;
    double bodyTop = 0, bodyBottom = 0; // of the last page
    QHash<const void *, double> storyHeights; // of headers and footers laid out so far
    std::optional<ParaProps> above; // the paragraph right above, when the block above is one
    // Heights of the last page that shapes wrapped top and bottom keep free of text.
    std::vector<std::pair<double, double>> bands;
    std::vector<QRectF> sides; // and the shapes wrapped square that text goes beside

    Paginator(Private &view, const PageSetup &first) : d(view), ctx(view.context()), setup(first) { breakPage(); }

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
        y = bodyTop;
        pageHasContent = false;
        bands.clear();
        sides.clear();
    }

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
        const double height = layoutStory(story, setup.contentWidth(), scratch, ctx);
        storyHeights.insert(story.internal_object(), height);
        return height;
    }

    // The end of a section: the next one starts on a new page unless it is continuous.
    void startSection(const PageSetup &next)
    {
        setup = next;
        ++section;
        if (!setup.continuous) {
            sectionStarts = true;
            breakPage();
        }
    }

    void placeParagraph(xml_node p);
    void placeAnchors(const ParagraphBox &box, const std::vector<double> &segmentTops,
                      const std::vector<int> &segmentPages, double paragraphLeft);
    void placeTable(xml_node tbl);
};

void DocxView::Private::Paginator::placeParagraph(xml_node p)
{
    auto box = std::make_shared<ParagraphBox>(layoutParagraph(p, setup.contentWidth(), ctx));
    if (box->props.pageBreakBefore && pageHasContent)
        breakPage();
    const double paragraphLeft = setup.left + box->props.left;
    y += above && pageHasContent ? paragraphGap(*above, box->props) - above->after : box->props.before;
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
        piece.lineOffset = box->lines[size_t(from)].top;
        d.pages.back().pieces.push_back(piece);
        from = to;
    };
    addBands(*box, y, paragraphLeft);
    // Beside shapes wrapped square the paragraph is laid out again, its lines around them.
    std::vector<QRectF> around;
    for (const QRectF &side : sides)
        if (side.bottom() > y)
            around.push_back(side.translated(-setup.left, -y));
    if (!around.empty())
        box = std::make_shared<ParagraphBox>(layoutParagraphAround(p, setup.contentWidth(), ctx, around));
    std::vector<double> segmentTops(box->segments.size(), -1);
    std::vector<int> segmentPages(box->segments.size(), -1);
    for (int l = 0; l < int(box->lines.size()); ++l) {
        const ParagraphBox::Line &line = box->lines[size_t(l)];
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
            breakPage();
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
    if (segments >= 2 && box->breakAfterSegment[segments - 2] && lastSegmentEmpty)
        breakPage();
    placeAnchors(*box, segmentTops, segmentPages, paragraphLeft);
    for (const ParagraphBox::Inline &item : box->inlines)
        d.shapes.push_back(item.holder);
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
        d.shapes.push_back(anchor.holder);
    }
}

// Shapes wrapped top and bottom keep their height of the page free of text. Square, tight and
// through wrapping count as that too when the shape leaves no useful room beside it; else the
// text goes beside the shape.
void DocxView::Private::Paginator::addBands(const ParagraphBox &box, double paragraphTop, double paragraphLeft)
{
    constexpr double minimumRoom = 36; // the narrowest column of text worth setting beside a shape
    for (const Anchor &anchor : box.anchors) {
        const xml_node holder = anchor.holder;
        if (!named(holder, "wp:anchor"))
            continue;
        const bool topAndBottom = bool(holder.child("wp:wrapTopAndBottom"));
        if (!topAndBottom && !holder.child("wp:wrapSquare") && !holder.child("wp:wrapTight") && !holder.child("wp:wrapThrough"))
            continue;
        const xml_node extent = holder.child("wp:extent");
        QSizeF size(emuPoints(extent.attribute("cx").value(), 0), emuPoints(extent.attribute("cy").value(), 0));
        // A box that fits its text is as tall as the text makes it.
        if (holder.child("a:graphic").child("a:graphicData").child("wps:wsp").child("wps:bodyPr").child("a:spAutoFit")
            || holder.child("wp14:sizeRelH") || holder.child("wp14:sizeRelV")) {
            ctx.page = setup.size;
            ctx.margins = QMarginsF(setup.left, setup.top, setup.right, setup.bottom);
            layoutShape(holder, size, ctx);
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
            continue;
        if (!topAndBottom) {
            const double roomLeft = at.x() - distL - setup.left;
            const double roomRight = setup.left + setup.contentWidth() - (at.x() + size.width() + distR);
            if (qMax(roomLeft, roomRight) >= minimumRoom) {
                sides.emplace_back(QPointF(at.x() - distL, top), QPointF(at.x() + size.width() + distR, bottom));
                continue;
            }
        }
        bands.emplace_back(top, bottom);
    }
}

// A table breaks between rows; its header rows are repeated at the top of each page it goes on to.
void DocxView::Private::Paginator::placeTable(xml_node tbl)
{
    auto table = std::make_shared<TableBox>(layoutTable(tbl, setup.contentWidth(), ctx));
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
            breakPage();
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

// The numbers page-number fields show: on from the page before, or from where a section says.
void DocxView::Private::numberPages()
{
    sectionPageCounts.clear();
    for (size_t i = 0; i < pages.size(); ++i) {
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
    const QString pageColour = qs(document.document_element().child("w:background").attribute("w:color").value());
    if (pageColour.size() == 6) {
        const QColor colour(QLatin1Char('#') + pageColour);
        if (colour.isValid() && colour != Qt::white)
            out.fill(QRectF(QPointF(), setup.size), colour);
    }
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
            out.append(std::move(drawn), QPointF(page.setup.left, piece.y));
        } else if (piece.table) {
            double y = piece.y;
            for (int hr : piece.headerRows) {
                out.append(piece.table->rows[size_t(hr)].content, QPointF(page.setup.left, y));
                y += piece.table->rows[size_t(hr)].height;
            }
            for (int r = piece.from; r < piece.to; ++r) {
                out.append(piece.table->rows[size_t(r)].content, QPointF(page.setup.left, y));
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
    const QList<QRgb> table = image.colorTable();
    if (table.size() != 2 || !painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Pdf) {
        painter.drawImage(rect, image);
        return;
    }
    const bool firstDark = qGray(table[0]) < qGray(table[1]);
    const QColor dark = QColor::fromRgba(table[firstDark ? 0 : 1]);
    const QColor light = QColor::fromRgba(table[firstDark ? 1 : 0]);
    // The PDF engine draws a picture of exactly this table as a mask in the pen's colour.
    QImage mask = image.convertToFormat(QImage::Format_Mono);
    if (!firstDark)
        mask.invertPixels();
    mask.setColorTable({QColor(Qt::black).rgba(), QColor(Qt::white).rgba()});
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
    painter.setClipRect(QRectF(QPointF(0, 0), pageSize), Qt::IntersectClip);
    paintList(painter, list);
    painter.restore();
}

} // namespace

DocxView::DocxView() : d(std::make_unique<Private>()) {}
DocxView::~DocxView() = default;

bool DocxView::open(const QString &path)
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
    return openData(bytes, name);
}

bool DocxView::openData(const QByteArray &package, const QString &displayName)
{
    d->frameHead.clear();
    d->frameTail.clear();
    d->resumeY = -1;
    d->pages.clear();
    d->shapes.clear();
    d->hiddenText = xml_node();
    d->paragraphs.clear();
    d->glyphRuns = GlyphRunCache();
    d->warnings.clear();
    d->error.clear();
    d->displayName = displayName;
    if (!d->package.openData(package, displayName))
        return d->fail(d->package.errorString());
    return d->load();
}

QString DocxView::errorString() const
{
    return d->error;
}

QStringList DocxView::warnings() const
{
    QStringList list(d->warnings.begin(), d->warnings.end());
    list.sort();
    return list;
}

int DocxView::pageCount() const
{
    return int(d->pages.size());
}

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
    const Page &p = d->pages[size_t(page)];
    if (!p.painted) {
        LayoutContext ctx = d->context();
        p.painted = std::make_shared<DisplayList>(d->paint(p, ctx));
    }
    paintOnPage(painter, p.setup.size, *p.painted);
}

QImage DocxView::pageImage(int page, double dotsPerInch) const
{
    const QSizeF size = pageSize(page);
    if (size.isEmpty() || dotsPerInch <= 0)
        return QImage();
    const double scale = dotsPerInch / 72.0;
    QImage image(qMax(1, qRound(size.width() * scale)), qMax(1, qRound(size.height() * scale)), QImage::Format_RGB32);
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
    return int(d->shapes.size());
}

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
    std::counting_semaphore<> mayLayOut{1}; // the painter is done with the lane's last pages
    std::counting_semaphore<> laidOut{0};   // the lane's next pages wait to be painted
    std::counting_semaphore<> finished{0};  // the PDF is complete: the thread's fonts are no longer needed
    std::counting_semaphore<> done{0};      // the lane touches nothing of the run any more
    std::vector<std::shared_ptr<DisplayList>> lists;
    QSet<QString> warnings;
    std::unique_ptr<QThread> thread;
};

} // namespace

DocxView::PaintResult DocxView::paintPages(QPainter &painter, double dotsPerInch, const std::function<bool(int)> &nextPage,
                                           const Progress &progress) const
{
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
    if (d->document.document_element())
        d->paginate();
}

void DocxView::setShapeTextHidden(int index)
{
    const xml_node holder = index >= 0 && index < shapeCount() ? d->shapes[size_t(index)] : xml_node();
    if (holder == d->hiddenText)
        return;
    d->hiddenText = holder;
    releasePages();
}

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
    QByteArray &markup = writer.bytes;
    const qsizetype sectPr = markup.indexOf("<w:sectPr");
    const qsizetype bodyEnd = markup.indexOf("</w:body>");
    qsizetype at = sectPr >= 0 ? sectPr : bodyEnd;
    if (at < 0) {
        // An empty body is written as <w:body />.
        at = markup.indexOf("<w:body/>");
        if (at < 0)
            at = markup.indexOf("<w:body />");
        if (at < 0)
            return d->fail(QStringLiteral("В документе \"%1\" нет текста документа.").arg(displayName));
        const qsizetype close = markup.indexOf('>', at) + 1;
        markup = markup.left(at) + "<w:body></w:body>" + markup.mid(close);
        at += qsizetype(sizeof "<w:body>" - 1);
    }
    d->frameHead = markup.left(at);
    d->frameTail = markup.mid(at);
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
