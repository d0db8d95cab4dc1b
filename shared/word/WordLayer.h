#pragma once

#include <QString>
#include <QVariant>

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
/// Find and replace match case and work across run boundaries. With a shape selected (or the
/// selection in a shape) they act on that shape's text only, otherwise on the body text.
bool WordFind(const QString &text);
bool WordFindWrapped(const QString &text);
/// True when the replacement ran, whether or not the text occurred.
bool WordReplaceAll(const QString &findText, const QString &replacement);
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
bool WordPlaceShape(const ShapeRef &shape, double left, double top, double width, double height);
bool WordSelectionInFrame();

// Additions for tests and for the document window.
/// The text of a frame (paragraphs end in '\r'), empty on failure.
QString WordShapeText(const ShapeRef &shape);
