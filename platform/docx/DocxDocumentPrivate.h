#pragma once

// The engine's state behind the DocxDocument facade, shared by the files that implement it:
// package and parts, shapes, story text, tables, page setup, copy and paste, formatting.

#include "platform/docx/DocxDocument.h"
#include "platform/docx/DocxPackage.h"
#include "platform/docx/DocxStoryText.h"
#include "platform/docx/DocxXml.h"

#include <QFileInfo>
#include <QHash>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace docx {

struct Shape
{
    xml_node run;
    xml_node holder; // mc:AlternateContent, w:drawing or w:pict, a child of run
    int type = 0;
    QString name;
    size_t index = 0;
    // Made by copy or paste, so its markup holds none of the ids a copy must not share.
    bool idsStripped = false;
    // Line values set while the markup has no place for them, as the word processor keeps
    // them: the second colour of a line without a pattern, the transparency of a hidden line.
    // They are used when the pattern is chosen or the line shown.
    std::optional<quint32> pendingPatternColor;
    std::optional<double> pendingLineTransparency;
};

struct Selection
{
    enum Kind { Body, ShapeSelected, ShapeText };
    Kind kind = Body;
    Shape *shape = nullptr;
    qsizetype start = 0;
    qsizetype end = 0;
    bool atBodyEnd = false;
};

/// The name of the part a relationship target names, resolved against the part that holds the
/// relationship as the package format says; empty when the target leaves the package or is
/// no part name at all.
QString resolvePartName(const QString &sourcePart, const QString &target);

} // namespace docx

using docx::xml_attribute;
using docx::xml_document;
using docx::xml_node;

struct DocxDocument::Private
{
    using Shape = docx::Shape;
    using Selection = docx::Selection;
    using StoryText = docx::StoryText;

    DocxPackage package;
    QString path;
    QString error;
    bool modified = false;
    quint64 revision = 0; // counts changes, so that a window knows when to show the document again

    QString documentPart = QStringLiteral("word/document.xml");
    QString relsPart = QStringLiteral("word/_rels/document.xml.rels");
    QString settingsPart;
    xml_document document;
    xml_document settings;
    xml_document contentTypes;
    xml_document rels;
    bool documentDirty = false;
    bool settingsDirty = false;
    bool contentTypesDirty = false;
    bool relsDirty = false;

    std::vector<std::unique_ptr<Shape>> shapes; // document order
    QHash<QString, Shape *> byName;
    std::unordered_map<const void *, Shape *> byHolder;
    QHash<QString, int> nameCounters;
    long long maxDocPrId = 0;
    long long maxRelativeHeight = 0;
    int maxRelId = 0;
    int pictureSerial = 0; // the next number of a picture part added; 0 until the package was looked at
    Selection sel;
    // Body content moved out of the tree by flushFinishedContent, deflated in document order;
    // the first spilledShapes shapes lay in it.
    std::unique_ptr<DeflatedPiece> spill;
    size_t spilledShapes = 0;
    DocxContentSink *sink = nullptr; // takes the body's blocks as they are finished
    xml_node handedUpTo;             // the first body block not handed to it yet; none: the body's first
    /// The block of the body that holds the shape; none for a bad index or a shape moved out.
    xml_node bodyBlockOf(int shape) const;
    /// Moves the body's blocks before stop out of the tree into the spill (raw: as markup, not
    /// deflated), and to the sink.
    bool flushBefore(DocxDocument &doc, xml_node stop, bool raw);
    // Body content moved out as markup, in document order, when a document must be written
    // byte for byte as if it had kept it (flushContentBefore).
    std::vector<QByteArray> rawSpill;

    xml_node root() const { return document.document_element(); }
    xml_node body() const { return root().child("w:body"); }

    bool fail(const QString &message)
    {
        error = message;
        return false;
    }
    QString fileName() const { return path.isEmpty() ? QStringLiteral("Документ") : QFileInfo(path).fileName(); }
    void touch()
    {
        modified = true;
        ++revision;
        documentDirty = true;
        rowCache = {};
    }
    // The rows of the table last looked up and the cells of the row last looked up, so that
    // reading or filling a long table cell by cell stays linear. Any change but a cell's text or
    // an appended row drops it.
    struct RowCache
    {
        xml_node table;
        std::vector<xml_node> rows;
        xml_node row;
        std::vector<xml_node> cells;
    };
    RowCache rowCache;
    const std::vector<xml_node> &rowsOf(xml_node table);
    const std::vector<xml_node> &cellsOf(xml_node row);

    /// Limits that keep a hostile shape from multiplying itself through a print run.
    static constexpr int MaxShapeNameLength = 255;
    static constexpr int MaxAttributeBytes = 1024 * 1024;

    bool parsePart(const QString &part, xml_document &doc, bool required);
    /// What is absurd in the markup (a shape name or an attribute too long), empty when nothing.
    QString absurdValueIn(xml_node markup) const;
    bool load(const QByteArray &bytes);
    /// Writes the main part into the package, with the content moved out in its place.
    bool writeDocumentPart();
    void noteSections();
    void reset();
    void readRelationships();
    QString relationshipsPrefix() const;

    // Shapes.
    void scanShapes(xml_node root);
    Shape *registerShape(xml_node run, xml_node holder, size_t at);
    void renumberFrom(size_t at);
    Shape *shapeAt(int index) const
    {
        return index >= 0 && size_t(index) < shapes.size() ? shapes[size_t(index)].get() : nullptr;
    }
    QString uniqueName(const QString &wanted);
    void dropFallback(Shape *shape);
    xml_node lastBodyParagraph();
    xml_node selectionParagraph();
    xml_node newShapeRun(xml_node paragraph);
    size_t orderPositionFor(xml_node run) const;
    Shape *lastShapeIn(xml_node node) const;
    /// Gives a copied run its own name and ids; stripIds false when its markup has none to strip.
    void prepareCopy(xml_node run, const QString &name, bool stripIds = true);
    bool setExtent(Shape *shape, bool width, double points);
    bool setPosition(Shape *shape, bool horizontal, double points);

    // Text.
    xml_node storyOf(const Selection &s);
    xml_node editableStory(Selection &s);
    qsizetype bodyEnd(const StoryText &text) const { return std::max<qsizetype>(0, text.text.size() - 1); }
    void resolveSelection(const StoryText &text);
    qsizetype replaceRange(xml_node story, qsizetype start, qsizetype end, const QString &text);
    /// The same with the story's current reading, saving a second pass over its markup.
    qsizetype replaceRange(xml_node story, const StoryText &content, qsizetype start, qsizetype end,
                           const QString &text);
    struct Edit
    {
        qsizetype start = 0;
        qsizetype length = 0;
        const QString *replacement = nullptr; // as stored
    };
    /// Makes the edits (ascending, apart), each inside the w:t of piece, in one pass; false when
    /// the element no longer holds them.
    bool replaceInTextElement(const docx::Piece &piece, const std::vector<Edit> &edits);
    qsizetype insertLines(xml_node story, qsizetype pos, const QString &text, xml_node format);
    /// The selection's story made editable, with the selected text removed and the selection
    /// an insertion point in the text: where a field or a picture goes.
    xml_node clearSelectionForInsert();
    xml_node insertDateField(xml_node story, qsizetype pos, const QString &instruction, const QString &result);

    // Page setup.
    xml_node sectPr();
    xml_node settingsRoot(bool create);

    // Pictures: checks the size and declares the namespaces their markup uses.
    bool checkPictureMarkup(double width, double height);

    // Parts and relationships.
    QString contentTypeOf(const QString &partName) const;
    void addContentType(const QString &partName, const QString &contentType);
    QString addRelationship(const QString &type, const QString &target, bool external);
    QString uniquePartName(const QString &wanted) const;
    /// The part a relationship target of the main part names; empty when it leaves the package.
    QString partOfTarget(const QString &target) const;

    // Tables.
    std::vector<xml_node> tablesOf(xml_node story) const;
    xml_node table(int index);
    /// The w:tc at a 1-based row and column, null (and error) when there is none.
    xml_node cell(int table, int row, int column);
    /// Makes the selected shape's text editable before a table in it changes.
    void editSelectedShape();

    // Fill and line.
    /// The wps:spPr of a DrawingML shape about to change, its VML copy dropped; null (and
    /// error) for a bad index or a shape without DrawingML properties.
    xml_node editableShapeProperties(int index);
    /// Adds a picture to the package with its content type and relationship; returns the id.
    QString addPicturePart(const QByteArray &data, const QString &partName, const QString &contentType);
    /// Removes a picture relationship that nothing refers to any more, and its part when no
    /// other relationship names it.
    void dropPictureIfUnused(const QString &relationshipId);

    // Formatting.
    bool applyTextFormat(xml_node story, qsizetype start, qsizetype end, bool whole, const DocxTextFormat &format);
    double storyWidthTwips(xml_node story);
};
