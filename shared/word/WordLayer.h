#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class DocxContentSink;

/// The page setup that the print run copies from a template to the printed document.
/// Lengths are in points. The caller owns the record; it starts all zero and false.
struct PageSetupRecord
{
    bool LineNumbering = false;
    qint32 Orientation = 0;
    double TopMargin = 0;
    double BottomMargin = 0;
    double LeftMargin = 0;
    double RightMargin = 0;
    double Gutter = 0;
    double HeaderDistance = 0;
    double FooterDistance = 0;
    double PageWidth = 0;
    double PageHeight = 0;
    qint32 FirstPageTray = 0;
    qint32 OtherPagesTray = 0;
    qint32 SectionStart = 0;
    bool OddAndEvenPagesHeaderFooter = false;
    bool DifferentFirstPageHeaderFooter = false;
    qint32 VerticalAlignment = 0;
    bool SuppressEndnotes = false;
    bool MirrorMargins = false;
    bool operator==(const PageSetupRecord &) const = default;
};

/// A shape of the active document, by its 1-based position or by its name.
struct ShapeRef
{
    ShapeRef(int position) : position(position) {}
    ShapeRef(const QString &name) : position(0), name(name) {}
    ShapeRef(const char *) = delete;
    int position; // 0 when the shape is named
    QString name;
};

/// A picture in a frame's text: its name, description and title, and its size in points.
struct WordPicture
{
    QString name;
    QString description;
    QString title;
    double width = 0;
    double height = 0;
};

/// Shape type of a text box, the frame of a tag.
constexpr int WordFrameType = 17;

// The word-processing layer. Each deliverable holds one connection to the in-process document
// engine; every operation acts on the active document and its selection, and reports success as
// a flag (or an empty text or zero). No operation lets an error escape.

bool WordStart();
/// True from the start of WordStart until a start fails.
bool WordStarted();
/// Shows or hides the document window when a window host is installed (WordWindowHost.h);
/// without one the flag is only recorded.
bool WordSetVisible(bool visible);
bool WordNewDocument();
bool WordOpenDocument(const QString &path);
/// Writes the .docx format whatever the extension; a failed save keeps the old file.
bool WordSaveAs(const QString &path);
bool WordSave();
bool WordIsSaved();
/// Without an answer a changed document is closed without saving (nobody can be asked).
bool WordCloseDocument();
bool WordCloseDocument(bool saveChanges);
bool WordQuit();
/// The message of the last failed operation, for logs of the command-line tool and for tests.
QString WordLastError();

bool WordReadPageSetup(PageSetupRecord &record);
bool WordWritePageSetup(const PageSetupRecord &record);
bool WordSetLeftTopMargins(double left, double top);
bool WordUsableArea(double &width, double &height);

bool WordInsertDocumentText(const QString &text, bool atEnd);
bool WordSelectionToStart();
bool WordSelectionToEnd();
bool WordNewPage();
/// Moves the pages before the one being made out of memory; they are written as they are when
/// the document is saved and cannot be changed any more.
bool WordFlushFinishedPages();
/// The same for the pages before the one holding the shape, once they are finished.
bool WordFlushPagesBefore(const ShapeRef &shape);
/// The active document's finished content goes to sink as well (nullptr: no more), so that its
/// pages are painted while it is made; WordHandOverContent gives the sink the rest at the end.
bool WordSetContentSink(DocxContentSink *sink);
/// Gives the sink the blocks before the one holding the shape: they are finished.
bool WordHandOverContentBefore(const ShapeRef &shape);
bool WordHandOverContent();
/// Find and replace match case and work across run boundaries. With a shape selected (or the
/// selection in a shape) they act on that shape's text only, otherwise on the body text.
bool WordFind(const QString &text);
bool WordFindWrapped(const QString &text);
/// True when the replacement ran, whether or not the text occurred.
bool WordReplaceAll(const QString &findText, const QString &replacement);
/// Replaces findTexts[i] by replacements[i] for every i in one pass over the text, as a wildcard
/// replacement of their alternatives would: replaced text is not searched again. A findText
/// listed in onceTexts leaves its replacement at its first occurrence and removes the others.
/// found, when given, gets how often each findText occurred.
bool WordReplaceEach(const QStringList &findTexts, const QStringList &replacements,
                     const QStringList &onceTexts = {}, QList<int> *found = nullptr);
/// With a whole shape selected the text goes in front of the shape's text. The new text ends up selected.
bool WordSetSelectedText(const QString &text);
bool WordTypeText(const QString &text);
bool WordInsertDateTime(const QString &format, bool asField);

/// Tables are counted in the story of the selection: the body, or the selected shape's text.
/// index is the new table's position there; WordSetCellText and WordAddTableRow use the same story.
bool WordAddTable(int rows, int columns, int &index);
bool WordAddTableInFrame(const ShapeRef &shape, int rows, int columns, int &index);
bool WordSetCellText(int table, int row, int column, const QString &text);
bool WordAddTableRow(int table);
bool WordClearFrameTableBorders(const ShapeRef &shape, int table);
/// The on-screen grid of borderless tables in the document window (never printed).
bool WordShowGridlines(bool on);
/// The page setup dialog of the document window, modal; false without a window host.
bool WordShowPageSetupDialog();

bool WordAddFrame(double left, double top, double width, double height, QString &name);
bool WordSelectShape(const ShapeRef &shape);
QString WordShapeName(const ShapeRef &shape);
/// Shape type of the shape, 0 on failure (17 for a text box).
int WordShapeType(const ShapeRef &shape);
/// Number of shapes of the active document, 0 on failure.
int WordShapeCount();
/// Copies to the engine's own clipboard; the system clipboard is not touched.
bool WordCopyShape(const ShapeRef &shape, double &left, double &top);
bool WordPasteFrame(double left, double top, QString &name);
/// Copies are anchored in the paragraph where the selection ends: after WordNewPage and
/// WordSelectionToEnd, on the new page.
bool WordDuplicateShape(QString &name, double left, double top, double width, double height);
bool WordInsertFrameText(const ShapeRef &shape, const QString &text, bool atEnd);
bool WordShapeGeometry(const ShapeRef &shape, double &left, double &top, double &width, double &height);
bool WordSetShapeGeometry(const ShapeRef &shape, double left, double top, double width, double height);
/// The shape's left and top count from the page margins from now on, not from the page edge.
bool WordSetShapeAgainstMargins(const ShapeRef &shape);
bool WordPlaceShape(const ShapeRef &shape, double left, double top, double width, double height);
bool WordSelectionInFrame();
/// The pictures in a frame's text, in document order.
bool WordFramePictures(const ShapeRef &shape, QList<WordPicture> &pictures);
/// Adds a PNG picture to the active document; handle then shows it (WordSetFramePicture).
bool WordAddPicture(const QByteArray &png, QString &handle);
/// Shows the picture of a handle as the picture-th (1-based) picture of a frame's text.
bool WordSetFramePicture(const ShapeRef &shape, int picture, const QString &handle);
/// The picture of a handle at the selection, as a character of the text, width by height points.
bool WordInsertPicture(const QString &handle, double width, double height, const QString &name);

// Fill and border line of a frame. Each is for frames only: any other shape gives false and is
// left as it was, and so does a value out of range. Colours are 0x00BBGGRR, as the colour
// dialog gives them. A read that fails leaves its output as it was.
bool WordSetFillColor(const ShapeRef &shape, quint32 colour);
/// One of the 24 preset textures (1 Papyrus ... 24 MediumWood), drawn by the engine.
bool WordSetFillPresetTexture(const ShapeRef &shape, int texture);
/// 1 for a preset texture, 2 for a texture from a file; false when the fill is no texture.
bool WordFillTextureType(const ShapeRef &shape, int &value);
/// The preset texture (1 to 24) of the fill; false when the fill is no preset texture.
bool WordFillPresetTexture(const ShapeRef &shape, int &texture);
/// A PNG, JPEG, GIF or BMP file embedded in the document and tiled at its own size.
bool WordSetFillUserTexture(const ShapeRef &shape, const QString &path);
/// A PNG, JPEG, GIF or BMP file embedded in the document and stretched over the frame.
bool WordSetFillPicture(const ShapeRef &shape, const QString &path);
bool WordSetLineVisible(const ShapeRef &shape, bool visible);
bool WordLineVisible(const ShapeRef &shape, bool &visible);
/// 1 single, 2 thin-thin, 3 thin-thick, 4 thick-thin, 5 thick between thin.
bool WordSetLineStyle(const ShapeRef &shape, int style);
bool WordLineStyle(const ShapeRef &shape, int &style);
/// 1 solid, 2 square dot, 3 round dot, 4 dash, 5 dash dot, 6 dash dot dot, 7 long dash,
/// 8 long dash dot.
bool WordSetLineDashStyle(const ShapeRef &shape, int dash);
bool WordLineDashStyle(const ShapeRef &shape, int &dash);
/// 1 to 48 in the order of the pattern list; the read fails for a line of one colour.
bool WordSetLinePattern(const ShapeRef &shape, int pattern);
bool WordLinePattern(const ShapeRef &shape, int &pattern);
/// The line's colour, or the first colour of a patterned line; shows a hidden line.
bool WordSetLineColor(const ShapeRef &shape, quint32 colour);
/// The second colour of a patterned line; false for a line without a pattern.
bool WordSetLinePatternColor(const ShapeRef &shape, quint32 colour);
bool WordSetLineWeight(const ShapeRef &shape, double points);
bool WordLineWeight(const ShapeRef &shape, double &points);
/// Below 0 or not a number is taken as 0, above 1 as 1. False for a hidden line.
bool WordSetLineTransparency(const ShapeRef &shape, double value);
bool WordLineTransparency(const ShapeRef &shape, double &value);

// Additions for tests and for the document window.
/// The text of a frame (paragraphs end in '\r'), empty on failure.
QString WordShapeText(const ShapeRef &shape);
/// Open documents, 0 before WordStart and after WordQuit.
int WordDocumentCount();
/// What fills a frame: 0 nothing, 1 a colour (then colour is its 0x00BBGGRR), 2 a preset texture,
/// 3 a texture from a file, 4 a picture, 5 another fill; -1 on failure.
int WordFillKind(const ShapeRef &shape, quint32 &colour);
/// The colour of a frame's line as 0x00BBGGRR; false when the theme gives it or on failure.
bool WordLineColor(const ShapeRef &shape, quint32 &colour);
/// The file of the active document, empty for one never saved or on failure.
QString WordDocumentPath();
/// Tables of the selection's story (the body, or the selected shape's text), as WordSetCellText counts them.
int WordTableCount();
int WordTableRowCount(int table);
int WordTableCellCount(int table, int row);
/// The text of a cell without its end mark (paragraphs end in '\r'), empty on failure.
QString WordCellText(int table, int row, int column);
