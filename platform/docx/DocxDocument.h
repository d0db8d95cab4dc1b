#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class DocxContentSink;

/// Shape types as the word processor's object model numbers them.
namespace DocxShapeType {
constexpr int AutoShape = 1;
constexpr int Group = 6;
constexpr int Line = 9;
constexpr int Picture = 13;
constexpr int TextBox = 17;
} // namespace DocxShapeType

/// Position and size of a shape in points. Left and Top are measured against whatever the shape
/// is positioned against (page, margin, column, paragraph); the engine never changes that.
struct DocxShapeGeometry
{
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool operator==(const DocxShapeGeometry &) const = default;
};

/// A shape taken out of a document, with the parts it refers to (pictures and the like), ready
/// to be pasted into another document. This is the engine's own clipboard content; the system
/// clipboard is never touched.
struct DocxShapeClip
{
    struct Part
    {
        QString relationshipId;
        QString relationshipType;
        QString partName;    // inside the source package, e.g. "word/media/image1.png"
        QString contentType;
        QByteArray data;
        QString externalTarget; // set instead of data for a link outside the package
    };
    struct Namespace
    {
        QString prefix;
        QString uri;
    };
    QByteArray runXml; // one w:r holding the shape
    QString relationshipsPrefix;
    QList<Namespace> namespaces;
    QList<Part> parts;
    int type = 0;
    QString name;
    bool isEmpty() const { return runXml.isEmpty(); }
};

/// Character formatting. A member left empty keeps what the text has.
struct DocxTextFormat
{
    std::optional<QString> font;
    std::optional<double> points;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<bool> strike;
    std::optional<quint32> color; // 0xRRGGBB
    bool operator==(const DocxTextFormat &) const = default;
};

/// A picture in the text of a text box: its name, description and title as the word processor
/// keeps them (wp:docPr), and its size in points.
struct DocxPicture
{
    QString name;
    QString description;
    QString title;
    double width = 0;
    double height = 0;
};

/// One text to replace in a story. With onlyFirst the first occurrence takes the replacement and
/// every later one is removed.
struct DocxReplacement
{
    QString text;
    QString replacement;
    bool onlyFirst = false;
};

enum class DocxAlignment { Left, Center, Right, Justify };
enum class DocxVerticalAlignment { Top, Center, Bottom };

/// A border line of a table cell.
struct DocxBorder
{
    double points = 0.5; // 0: no line
    quint32 color = 0;   // 0xRRGGBB
    bool operator==(const DocxBorder &) const = default;
};

/// What fills a shape.
struct DocxFill
{
    enum Kind { None, Solid, PresetTexture, UserTexture, Picture, Other };
    Kind kind = None;
    quint32 color = 0; // 0xRRGGBB of a solid fill
    int preset = 0;    // 1 to 24 for a preset texture
    bool operator==(const DocxFill &) const = default;
};

/// The border line of a shape. Style, dash and pattern are numbered as the word processor's
/// object model numbers them: style 1 to 5 (single, thin-thin, thin-thick, thick-thin,
/// thick between thin), dash 1 to 8 (solid, square dot, round dot, dash, dash dot,
/// dash dot dot, long dash, long dash dot), pattern 1 to 48, 0 for a line of one colour.
struct DocxLine
{
    bool visible = false;
    int style = 1;
    int dash = 1;
    int pattern = 0;
    std::optional<quint32> color;        // 0xRRGGBB; empty when the theme gives it
    std::optional<quint32> patternColor; // the second colour of a patterned line
    double weight = 0.75;                // points
    double transparency = 0;             // 0 opaque to 1 clear
    bool operator==(const DocxLine &) const = default;
};

/// Page setup values of the document's (last) section, as the word processor's PageSetup object
/// names them. Lengths are in points.
enum class DocxPageField {
    BottomMargin,
    DifferentFirstPageHeaderFooter,
    FirstPageTray,
    FooterDistance,
    Gutter,
    HeaderDistance,
    LeftMargin,
    LineNumbering,
    MirrorMargins,
    OddAndEvenPagesHeaderFooter,
    Orientation,
    OtherPagesTray,
    PageHeight,
    PageWidth,
    RightMargin,
    SectionStart,
    SuppressEndnotes,
    TopMargin,
    VerticalAlignment,
};

/// A word-processing document (.docx content, any file extension) with a selection, as the
/// Word layer drives it: shapes, the text of the body and of text boxes, tables and page setup.
///
/// Shapes are addressed by their 0-based index in document order. The selection is either a
/// range of the body's text, a selected shape, or a range of a text box's text. Find, replace
/// and insertion match text across run boundaries; new text takes the formatting of the first
/// character it replaces. Every part and element the engine does not touch is saved as read.
class DocxDocument
{
public:
    DocxDocument();
    ~DocxDocument();
    DocxDocument(const DocxDocument &) = delete;
    DocxDocument &operator=(const DocxDocument &) = delete;

    /// Makes an empty A4 portrait document built from scratch.
    void createNew();
    /// Opens a package; a legacy binary Word file or an OpenDocument text is converted through
    /// LibreOffice first.
    /// On failure returns false and sets errorString() (Russian, naming the file).
    bool open(const QString &path);
    /// Saves to the path the document was opened from or last saved to.
    bool save();
    /// Writes beside the target first and renames, so a failed save keeps the old file.
    bool saveAs(const QString &path);
    /// The document as the bytes of a package.
    QByteArray toBytes();
    /// Moves the body content before its last paragraph out of the tree, compressed, to be
    /// written where it stood when the document is saved: a long run of pages keeps only the
    /// page being made in memory. What was moved out can no longer be read or changed; its
    /// shapes keep their numbers and names but no longer take part in anything.
    bool flushFinishedContent();
    /// The same for the content before the body block that holds the shape, kept as markup so
    /// that the saved part is byte for byte that of a document that kept it: a run that placed
    /// every tag first moves each page out of the tree once its tags are filled.
    bool flushContentBefore(int shape);
    /// From now on the content that flushFinishedContent moves out goes to sink as well, and
    /// handOverContent gives it the rest; nullptr stops that. The sink must outlive its use.
    void setContentSink(DocxContentSink *sink);
    /// Gives the content sink the body's blocks not given yet that stand before the block holding
    /// the shape (they are finished), leaving them in place. False without a sink, for a bad
    /// index, or when the sink stops.
    bool handOverContentBefore(int shape);
    /// Gives the content sink the body's blocks not given yet, as the last ones; nothing is
    /// moved out. False without a sink or when the sink stops.
    bool handOverContent();
    /// The document as a package whose body holds only its section properties: the styles,
    /// settings, relationships and pictures into which a content sink's blocks go.
    QByteArray framePackage() const;
    QString path() const;
    bool isModified() const;
    /// Grows with every change of the content, so that a window can tell when to show it again.
    quint64 revision() const;
    QString errorString() const;

    // Page setup of the last section.
    double pageValue(DocxPageField field) const;
    /// Refuses values outside what the format allows (returns false, sets errorString()).
    bool setPageValue(DocxPageField field, double value);

    // Shapes.
    int shapeCount() const;
    /// -1 when no shape has the name.
    int shapeIndex(const QString &name) const;
    QString shapeName(int index) const;
    /// 0 for a bad index.
    int shapeType(int index) const;
    bool shapeGeometry(int index, DocxShapeGeometry &geometry) const;
    bool setShapeLeft(int index, double points);
    bool setShapeTop(int index, double points);
    bool setShapeWidth(int index, double points);
    bool setShapeHeight(int index, double points);
    /// Measures the shape's position from the page margins instead of the page edge, the
    /// offsets kept: copies placed by a print run then follow the margins.
    bool setShapeAgainstMargins(int index);
    /// A copy of the shape with a new unique id and name, anchored where the selection ends.
    /// Returns the new shape's index, -1 on failure.
    int duplicateShape(int index);
    /// Removes the shape (and its run when nothing else is in it). The selection, when it was
    /// on the shape, goes to the end of the body.
    bool removeShape(int index);
    DocxShapeClip copyShape(int index) const;
    /// Anchors the clip where the selection ends and selects it. Returns its index, -1 on failure.
    int pasteShape(const DocxShapeClip &clip);
    /// A new text box positioned against the page, with one empty paragraph. Returns its index.
    int addTextBox(double left, double top, double width, double height);
    QString shapeText(int index) const;

    // Pictures in text boxes.
    /// The pictures in the shape's text, in document order; empty for a shape without text.
    QList<DocxPicture> shapePictures(int index) const;
    /// Adds a picture file (extension "png" or "jpeg") to the document and returns the handle
    /// that shows it; empty on failure. Each call adds a part: callers reuse handles of equal pictures.
    QString addPicture(const QByteArray &data, const QString &extension);
    /// Shows the picture of a handle in the picture-th (0-based) picture of the shape's text,
    /// keeping that picture's place, size and name.
    bool setShapePicture(int index, int picture, const QString &handle);
    /// A picture of width by height points, named name, anchored as a character in a cell of a
    /// table of the selection's story: in the cell's paragraph when the cell is empty, otherwise
    /// in a new paragraph after its text.
    bool insertCellPicture(int table, int row, int column, const QString &handle, double width, double height,
                           const QString &name);
    /// The same picture at the selection (replacing selected text), as a character of its text.
    bool insertPicture(const QString &handle, double width, double height, const QString &name);
    /// The width of a cell in points, 0 when the cell gives none.
    double cellWidth(int table, int row, int column) const;

    // Selection.
    void selectBodyStart();
    void selectBodyEnd();
    bool selectShape(int index);
    /// Index of the shape the selection lies in or is, -1 when it lies in the body.
    int selectionShape() const;
    /// The selected text; empty for a selected shape.
    QString selectedText() const;
    /// A range (an insertion point when start equals end) of a shape's text, counted as
    /// shapeText counts: each paragraph, also in a table cell, ends in '\r'.
    bool selectShapeText(int index, qsizetype start, qsizetype end);
    /// The selection's range in its story; false for a selected shape.
    bool selectionRange(qsizetype &start, qsizetype &end) const;

    // The text of a text box as markup, for editing it in place.
    /// The shape's w:txbxContent element; empty when it is no text box.
    QByteArray shapeTextMarkup(int index) const;
    /// Replaces the shape's text by a w:txbxContent element (its VML copy is dropped). Refused
    /// when the markup does not parse or the old or new text holds shapes of its own.
    bool setShapeTextMarkup(int index, const QByteArray &markup);

    // Text.
    QString bodyText() const;
    /// Searches forward from the end of the selection; with wrap, again from the start of the
    /// story. A selected shape's text is searched alone. Selects what it finds.
    bool find(const QString &text, bool wrap);
    /// Replaces every occurrence in the body, or in the selected shape's text only.
    /// Returns the number of replacements, -1 on failure.
    int replaceAll(const QString &text, const QString &replacement);
    /// Replaces several texts in one reading of the same story. Replacement text is not searched
    /// again; where occurrences overlap the earlier entry wins. Returns the occurrences replaced
    /// of each entry, empty on failure.
    std::vector<int> replaceEach(const std::vector<DocxReplacement> &replacements);
    /// Replaces the selection (or inserts at an insertion point); with a shape selected, inserts
    /// at the start of its text. The new text ends up selected.
    bool setSelectedText(const QString &text);
    bool insertBodyText(const QString &text, bool atEnd);
    bool insertShapeText(int index, const QString &text, bool atEnd);
    /// Inserts a DATE field with the given picture, or the date as plain text, at the selection.
    bool insertDateTime(const QString &format, bool asField, const QDateTime &now);
    /// Ends the paragraph at the end of the body with a page break and starts a new one there.
    bool newPage();

    // Tables of the story the selection lies in (the body, or the selected shape's text).
    int tableCount() const;
    /// Adds a table at the selection. Returns its 1-based index in the story, 0 on failure.
    int addTable(int rows, int columns);
    bool setCellText(int table, int row, int column, const QString &text);
    QString cellText(int table, int row, int column) const;
    /// Rows of a table, 0 when there is no such table.
    int tableRowCount(int table) const;
    /// Cells of a 1-based row, 0 when there is no such row.
    int tableCellCount(int table, int row) const;
    bool addTableRow(int table);
    bool clearTableBorders(int table);
    /// Width of a column, in points; its cells get the same width.
    bool setColumnWidth(int table, int column, double points);
    /// The least height of a row, in points; a row grows with its text.
    bool setRowHeight(int table, int row, double points);
    /// Left and right inner margins of every cell of the table, in points.
    bool setCellMargins(int table, double left, double right);
    bool setCellVerticalAlignment(int table, int row, int column, DocxVerticalAlignment alignment);
    /// The four border lines of a cell.
    bool setCellBorders(int table, int row, int column, const DocxBorder &border);
    /// Background colour of a cell (0xRRGGBB); std::nullopt removes it.
    bool setCellShading(int table, int row, int column, std::optional<quint32> color);

    // Formatting. Text set later into a formatted cell or at a formatted place takes that format.
    /// Character formatting of the selected text, or of all text of a selected shape.
    bool setSelectionFormat(const DocxTextFormat &format);
    /// Alignment of the paragraphs the selection touches, or of all of a selected shape.
    bool setSelectionAlignment(DocxAlignment alignment);
    bool setCellFormat(int table, int row, int column, const DocxTextFormat &format);
    bool setCellAlignment(int table, int row, int column, DocxAlignment alignment);
    /// The four inner margins of a text box, in points.
    bool setShapeTextInsets(int index, double points);
    /// Weight (points) and colour (0xRRGGBB) of a shape's border line.
    bool setShapeLine(int index, double points, quint32 color);

    // Fill and border line of a DrawingML shape. A change drops the shape's VML copy; a value
    // out of range fails (errorString()) and changes nothing.
    bool shapeFill(int index, DocxFill &fill) const;
    /// The bytes of the picture of a picture or texture fill; std::nullopt (and errorString())
    /// when the shape has none or it cannot be read.
    std::optional<QByteArray> shapeFillPicture(int index) const;
    bool setShapeFillColor(int index, quint32 color);
    /// A preset texture (1 to 24) drawn as a tile; png is its picture.
    bool setShapeFillPresetTexture(int index, int texture, const QByteArray &png);
    /// A PNG, JPEG, GIF or BMP picture embedded in the document, tiled at its own size as a
    /// texture or stretched over the shape. The caller checks that it decodes.
    bool setShapeFillPicture(int index, const QByteArray &picture, bool tiled);
    bool shapeLine(int index, DocxLine &line) const;
    bool setShapeLineVisible(int index, bool visible);
    bool setShapeLineStyle(int index, int style);
    bool setShapeLineDash(int index, int dash);
    bool setShapeLinePattern(int index, int pattern);
    bool setShapeLineColor(int index, quint32 color);
    /// Fails for a line that has no pattern: the colour would have nowhere to stay.
    bool setShapeLinePatternColor(int index, quint32 color);
    bool setShapeLineWeight(int index, double points);
    bool setShapeLineTransparency(int index, double transparency);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

/// Word's date-picture format ("dd.MM.yyyy", "d MMMM yyyy г.", "HH:mm") applied to a date.
QString formatWordDate(const QString &picture, const QDateTime &when);
