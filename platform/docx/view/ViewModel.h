#pragma once

// The renderer's inner model, shared by its files: resolved styles, laid-out boxes and the
// display lists pages are painted from. pugixml stays inside platform/docx.

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPen>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QTextLayout>

class QPainter;

#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class DocxPackage;

namespace docxview {

using pugi::xml_node;

constexpr double EmuPerPoint = 12700.0;
constexpr double TwipsPerPoint = 20.0;
// Text is laid out at a hundred times its size, so that whole-pixel font sizes and glyph
// positions are exact to a hundredth of a point and hinting plays no part.
constexpr double TextScale = 100.0;
constexpr double AutoSpacing = 14.0; // Word's "auto" space above and below a paragraph

bool named(xml_node node, const char *name);
bool onOff(xml_node node);
QString qs(const char *text);
/// A length given with its unit ("21cm", "595.3pt", "8.5in", "12pc"), in points; none for a bare number.
std::optional<double> unitLength(const char *text);
/// A length in EMU (12,700 a point), or with its unit, in points.
double emuPoints(const char *text, double fallbackEmu = 0);
/// A length in twentieths of a point, or with its unit.
double twips(xml_node node, const char *attribute, double fallback = 0);
/// The family our fonts give for an Office font name (their metric-compatible twins).
QString substituteFamily(const QString &family);

// --- Resolved properties -------------------------------------------------------------------

struct RunProps
{
    QString family = QStringLiteral("Times New Roman");
    double points = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool caps = false;
    bool smallCaps = false; // lower case letters as smaller capitals
    bool hidden = false;
    bool kerning = false;
    int vertAlign = 0; // 1 superscript, -1 subscript
    QColor color = Qt::black;
    QColor highlight; // invalid: none
    double spacing = 0; // extra space after each character, points
};

enum class LineRule { Auto, Exact, AtLeast };

struct TabStop
{
    double position = 0; // points from the paragraph's left edge
    int kind = 0;        // 0 left, 1 center, 2 right, 3 decimal
};

struct ParaProps
{
    int align = 0; // 0 left, 1 center, 2 right, 3 justify
    double left = 0;
    double right = 0;
    double firstLine = 0; // negative for a hanging indent
    double before = 0;
    double after = 0;
    double line = 1.0; // a multiple for Auto, points otherwise
    LineRule lineRule = LineRule::Auto;
    bool pageBreakBefore = false;
    bool contextualSpacing = false; // no space between it and a paragraph of its own style
    // Spacing "auto" (beforeAutospacing, afterAutospacing) as Word spaces web pages: 14 pt,
    // none between the items of a list nor above the document's first paragraph.
    bool autoBefore = false, autoAfter = false;
    bool listed = false; // has a list's number or bullet
    bool rtl = false; // right-to-left (w:bidi): its start, and where jc="left" puts it, is the right
    QString styleId;
    QColor shading;
    std::vector<TabStop> tabs;
    struct Rule
    {
        double width = 0; // points; 0: none
        double space = 0; // between the text and the line
        QColor color;
    };
    Rule top, bottom; // paragraph border lines
};

/// The styles part with the document defaults, resolved along basedOn chains.
class Styles
{
public:
    void load(xml_node stylesRoot, xml_node themeRoot);
    /// The paragraph's properties; a list level's (its indents and tabs) lie between the style's
    /// and the paragraph's own.
    /// A table style's paragraph and run properties stand in for those of the default paragraph
    /// style in its cells, as in Word.
    ParaProps paragraph(xml_node pPr, xml_node levelPPr = {}, xml_node tablePPr = {}) const;
    /// The list a paragraph is in and its level (w:numPr): each its own or the nearest its style
    /// chain gives, as Word takes them apart.
    struct ListRef
    {
        QString numId;   // empty when none
        int level = -1;  // -1 when neither the paragraph nor its styles name one
        QString styleId; // the paragraph's style when its chain gives the list, else empty
    };
    ListRef numberingOf(xml_node pPr) const;
    /// The list a numbering style stands for (w:numStyleLink names the style); empty when none.
    QString styleNumId(const QString &styleId) const;
    RunProps run(xml_node pPr, xml_node rPr, xml_node tableRPr = {}) const;
    /// The paragraph and run properties a table style chain gives its cells' text.
    std::pair<xml_node, xml_node> tableStyleText(const QString &styleId) const;
    /// Cell margins of a table style chain (twips as points), when the style names them.
    xml_node tableStyleProps(const QString &styleId) const;
    /// The table borders (w:tblBorders) of a table style chain, its nearest style's that has them.
    xml_node tableStyleBorders(const QString &styleId) const;
    QColor themeColor(const QString &name) const;
    /// A colour written the WordprocessingML way: w:themeColor (with w:themeTint or w:themeShade)
    /// when the theme has it, else w:color; invalid for none or "auto".
    QColor wordColor(xml_node element) const;
    /// The family of a theme font (w:asciiTheme="minorHAnsi" and the like), empty when unknown.
    QString themeFont(const char *name) const;
    double defaultTab() const { return m_defaultTab; }
    void setDefaultTab(double points) { m_defaultTab = points; }
    /// Whether the spaces after and before two paragraphs add up (w:doNotUseHTMLParagraphAutoSpacing).
    bool addsSpacing() const { return m_addsSpacing; }
    void setAddsSpacing(bool adds) { m_addsSpacing = adds; }

private:
    struct Style
    {
        QString basedOn;
        xml_node pPr;
        xml_node rPr;
        xml_node tblPr;
        QString type;
    };
    void applyStyleParagraph(const QString &id, ParaProps &props, int depth) const;
    void applyStyleRun(const QString &id, RunProps &props, int depth) const;
    /// The table properties of the nearest style of a table style chain that names child.
    xml_node nearestTableProps(const QString &styleId, const char *child) const;

    QHash<QString, Style> m_styles;
    // Pages are laid out on several threads at once.
    mutable QMutex m_cacheLock;
    mutable QHash<QString, ParaProps> m_paragraphCache;
    mutable QHash<QString, RunProps> m_runCache;
    xml_node m_defaultPPr;
    xml_node m_defaultRPr;
    QString m_defaultParagraphStyle;
    QHash<QString, QColor> m_theme;
    QHash<QString, QString> m_themeFonts;
    double m_defaultTab = 36;
    bool m_addsSpacing = false;
};

/// The labels of numbered paragraphs (numbering.xml), counted through the body in document order
/// once, when the document is read; read by every thread after that.
class Numbering
{
public:
    struct Label
    {
        QString text;   // "1.", "a)", a bullet
        QString suffix; // a tab, a space or nothing
        int align = 0;  // 0 from the indent, 1 centred on it, 2 ending at it
        xml_node pPr;   // the level's indents and tabs
        xml_node rPr;   // the label's own run properties
    };
    void load(xml_node numberingRoot, const Styles &styles, xml_node body);
    const Label *label(xml_node p) const;

private:
    std::unordered_map<const void *, Label> m_labels; // by paragraph node
};

/// Footnotes and endnotes: their stories and the marks of the body's references to them, counted
/// through the body once when the document is read.
class Notes
{
public:
    struct Note
    {
        xml_node story; // w:footnote or w:endnote
        QString mark;   // "1", "ii"; empty for a note with a mark of its own
        bool endnote = false;
    };
    void load(xml_node footnotes, xml_node endnotes, xml_node settings, xml_node body);
    /// The note a w:footnoteReference or w:endnoteReference of the body refers to.
    const Note *note(xml_node reference) const;
    /// Endnotes in the order of their references, for the end of the document.
    const std::vector<const Note *> &endnotes() const { return m_endnotes; }
    /// The line Word draws above a page's footnotes.
    xml_node separator() const { return m_separator; }

private:
    std::unordered_map<const void *, Note> m_byReference;
    std::vector<const Note *> m_endnotes;
    xml_node m_separator;
};

void applyParagraphProps(ParaProps &props, xml_node pPr);
/// The space between two paragraphs, one above the other: as LibreOffice spaces Word's
/// paragraphs, the larger of the upper one's space after and the lower one's space before, not
/// their sum unless the document asks for it (adds); none of a paragraph's own space next to one
/// of its style when it says so.
double paragraphGap(const ParaProps &above, const ParaProps &below, bool adds = false);
void applyRunProps(RunProps &props, xml_node rPr, const Styles *styles);
QColor hexColor(const char *text, const QColor &fallback);

// --- Display list ----------------------------------------------------------------------------

/// Paints a picture at its place, in points, instead of the picture's bytes (a barcode as vectors),
/// and leaves the painter as it found it.
using PicturePainter = std::function<void(QPainter &painter, const QRectF &target)>;

struct DrawItem
{
    enum Kind { Text, Fill, Stroke, Line, Image, ClipBegin, ClipEnd, Transform, TransformEnd, Group, Painted, Glyphs };
    Kind kind = Fill;
    QRectF rect;
    QPointF at;
    std::shared_ptr<QTextLayout> text;
    QBrush brush;
    QPen pen;
    QLineF line;
    QImage image;
    bool ellipse = false;
    double radius = 0;
    double rotation = 0;
    bool flipH = false, flipV = false; // for Transform: mirrored about the centre of rect, after rotation
    int lineIndex = -1; // for Text: the one line of the layout to draw, -1 for all
    bool kept = false;  // for Text: the layout is the paragraph cache's, drawn again and again
    std::shared_ptr<const struct DisplayList> group; // for Group: drawn moved by at
    std::shared_ptr<const PicturePainter> painter; // for Painted: draws itself into rect
    std::shared_ptr<const QList<QGlyphRun>> glyphs; // for Glyphs: at their own size, moved by at, in pen's colour
};

struct DisplayList
{
    std::vector<DrawItem> items;
    /// Adds other as one group moved by offset; nothing is copied.
    void append(DisplayList &&other, QPointF offset);
    void append(const std::shared_ptr<const DisplayList> &other, QPointF offset);
    void fill(const QRectF &rect, const QBrush &brush);
    void stroke(const QRectF &rect, const QPen &pen);
    void image(const QRectF &rect, const QImage &picture);
    void line(const QLineF &line, const QPen &pen);
};

/// What flattening keeps from page to page on one thread: the glyph runs of the layouts that the
/// paragraph cache keeps (the labels every tag repeats), and fonts at their own size.
class GlyphRunCache
{
public:
    struct Runs
    {
        std::shared_ptr<QTextLayout> layout; // holds the key's address
        std::optional<QColor> colour;        // none: not of one plain colour, drawn as a layout
        std::shared_ptr<const QList<QGlyphRun>> runs;
    };
    const Runs *find(const QTextLayout *layout, int lineIndex) const;
    const Runs &insert(int lineIndex, Runs runs);
    /// The font at its own size for one laid out at TextScale times it.
    QRawFont scaled(const QRawFont &font);

private:
    QHash<QPair<quintptr, int>, Runs> m_runs;
    QHash<QRawFont, QRawFont> m_fonts;
};

/// The list drawn the same with its groups opened at their offsets and its text of one plain
/// colour as glyph runs at their own size (ViewGlyphs.cpp): a PDF page gets far less written for
/// it. Made on the thread that laid the text out, with that thread's cache.
DisplayList flattened(const DisplayList &list, GlyphRunCache &cache);


// --- Context shared while laying out ---------------------------------------------------------

struct Anchor
{
    xml_node holder; // wp:anchor or wp:inline
    int segment = 0; // page-break segment of the paragraph it stands in
    int position = 0; // character position in that segment
};

class Pictures;

struct LayoutContext
{
    const Styles *styles = nullptr;
    const Numbering *numbering = nullptr;
    const Notes *notes = nullptr;
    QString noteMark; // of the note being laid out, for its own mark (w:footnoteRef)
    xml_node tablePPr, tableRPr; // of the style of the table being laid out
    Pictures *pictures = nullptr;
    QSet<QString> *warnings = nullptr;
    QHash<QString, QTextCharFormat> *formats = nullptr; // run formats made so far, by their properties
    QHash<QByteArray, std::shared_ptr<const struct ParagraphBox>> *paragraphs = nullptr; // by markup and width
    const QHash<QString, std::shared_ptr<const PicturePainter>> *picturePainters = nullptr; // by relationship id
    int depth = 0;
    // The page being painted, for page-number fields; 0 while the pages are laid out.
    int pageNumber = 0;
    int pageCount = 0;
    int sectionPages = 0;
    bool *pageCountRead = nullptr; // set when a field showed pageCount or sectionPages
    bool gridlines = false; // the on-screen grid of borderless tables, never printed
    bool outdentTables = false; // older documents: a table's text lines up with the text around it
    double linePitch = 0; // the section's line grid the body's lines snap to; 0: none
    // The page floating shapes stand on, for sizes given as shares of it; empty when not known.
    QSizeF page;
    QMarginsF margins;
};

/// One paragraph laid out to a width: its lines (in one text layout per page-break segment),
/// and the anchors and inline shapes it holds.
struct ParagraphBox
{
    struct Line
    {
        int segment = 0;
        double top = 0;    // from the paragraph's top, points
        double height = 0;
        int from = 0;
        int length = 0;
        bool sameRow = false; // goes on beside the line before, on the other side of a shape
    };
    ParaProps props;
    std::vector<std::shared_ptr<QTextLayout>> segments;
    std::vector<Line> lines;
    std::vector<Anchor> anchors;
    struct NoteReference
    {
        const Notes::Note *note = nullptr;
        int segment = 0;
        int position = 0;
    };
    std::vector<NoteReference> footnotes; // referred to from its text: they go to the foot of its page
    struct Inline
    {
        xml_node holder;
        int segment = 0;
        int position = 0;
        QSizeF size;
        // Where it stands, from the paragraph's top left: measured when the paragraph is laid out,
        // on the thread whose fonts the layout uses.
        double x = 0;
        double baseline = 0;
    };
    std::vector<Inline> inlines;
    std::vector<bool> breakAfterSegment; // a page break ends the segment
    double height = 0; // spacing before and after included
    double width = 0;  // the width it was laid out to
    bool kept = false; // the paragraph cache holds it
};

ParagraphBox layoutParagraph(xml_node p, double width, LayoutContext &context);
/// The same, its lines kept clear of the given areas (floating shapes wrapped square), in the
/// paragraph's own points: x from its area's left, y from the top of its first line.
ParagraphBox layoutParagraphAround(xml_node p, double width, LayoutContext &context, const std::vector<QRectF> &around);
/// The stretches of [from, to) that the areas crossing the band from top to bottom leave free,
/// left to right.
std::vector<std::pair<double, double>> freeStretches(double from, double to, double top, double bottom,
                                                    const std::vector<QRectF> &areas);
/// Paints lines [from, to) of a laid-out paragraph at origin (the paragraph's top left) and
/// returns the display list; lineOffset moves the lines up (the part on earlier pages).
void paintParagraph(const ParagraphBox &box, int from, int to, double lineOffset, DisplayList &out,
                    LayoutContext &context);

/// A table laid out to the width available; rows keep their own display lists so that a body
/// table can break between rows.
struct TableBox
{
    struct Row
    {
        double height = 0;
        bool header = false;
        std::shared_ptr<const DisplayList> content; // from the row's top left
    };
    double left = 0; // from the container's left edge
    double width = 0;
    std::vector<Row> rows;
    double height() const;
};

TableBox layoutTable(xml_node tbl, double width, LayoutContext &context);

/// The block-level children of a story (paragraphs and tables), content controls opened.
std::vector<xml_node> blockChildren(xml_node story);
/// The blocks of a story's children from first on.
std::vector<xml_node> blockChildrenFrom(xml_node first);

/// Blocks of a story (w:txbxContent or a cell) stacked top to bottom into a display list.
/// With anchors given, the story's anchored shapes are left to the caller (holder and the top of
/// its paragraph), to place them on the page.
double layoutStory(xml_node story, double width, DisplayList &out, LayoutContext &context,
                   std::vector<std::pair<xml_node, double>> *anchors = nullptr);

/// A shape from its wp:anchor or wp:inline, drawn with its top left at (0, 0).
DisplayList layoutShape(xml_node holder, QSizeF &size, LayoutContext &context);

/// Rewrites shapes that exist only as VML (a w:pict of a run) as DrawingML anchors, so that
/// they are laid out and painted like the others.
void convertVmlShapes(xml_node root);
/// The same for a story that comes in pieces: the shapes of the children of root from first on,
/// with the shape types of the pieces before.
class VmlShapes
{
public:
    VmlShapes();
    ~VmlShapes();
    void convert(xml_node root, xml_node first);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

/// Pictures of the package, read once each while they fit in the cache's budget; a document of
/// thousands of different pictures (a barcode on every tag) reads the older ones again.
class Pictures
{
public:
    Pictures(const DocxPackage &package, xml_node relationships, const QString &partFolder);
    /// Adds the relationships of another part (a header, a footer), their ids given a prefix.
    void addPart(xml_node relationships, const QString &partFolder, const QString &prefix);
    /// The picture a relationship id names; a null image (and a warning) when it cannot be read.
    QImage picture(const QString &relationshipId, QSet<QString> *warnings);

private:
    const DocxPackage &m_package;
    QHash<QString, QString> m_targets;
    QMutex m_lock; // the package is read by one thread at a time
    QCache<QString, QImage> m_cache{64 * 1024}; // cost in kilobytes
    QString m_folder;
};

/// Resolves a relationship target against the folder of its source part; empty when it leaves
/// the package.
QString resolvePartName(const QString &folder, const QString &target);
/// Whether the package holds custom XML parts that content controls may be bound to.
bool hasCustomXml(const DocxPackage &package);
/// Content controls bound to the package's custom XML (w:dataBinding) show the value bound, as
/// Word shows them on opening: plain-text controls only.
void bindContentControls(xml_node root, const DocxPackage &package);

} // namespace docxview
