#pragma once

#include <QMainWindow>
#include <QPointF>

#include <memory>

class DocxDocument;
class DocxView;
class QComboBox;
class QAction;

/// The visible word processor: the pages of a document at true size and a zoom, its frames
/// moved and resized with the mouse, a text box's text edited in place (cursor, selection,
/// table cells, character and paragraph formatting, merged cells), undo, save and page setup.
/// The document belongs to the Word layer; the window shows and edits it.
class QToolBar;

class TDocxEditWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit TDocxEditWindow(QWidget *parent = nullptr);
    ~TDocxEditWindow() override;

    /// Null shows an empty desk (no document open).
    void setDocument(DocxDocument *document);
    DocxDocument *document() const;
    /// Shows the document again after it was changed elsewhere (the Word layer's operations).
    void documentChanged();
    void setGridlines(bool on);
    bool gridlines() const;
    /// 1.0 shows a point as a point on the screen.
    void setZoom(double zoom);
    double zoom() const;

    /// Saves to the document's file; a new document asks for a name first.
    bool save();
    void showPageSetupDialog();
    bool undo();
    bool redo();
    /// Merges the selected cells of the frame's table into one.
    bool mergeCells();
    /// Splits a merged cell under the cursor back into single cells.
    bool splitCell();

    /// The shape (its index in the document) that is selected or whose text is edited, -1 none.
    int selectedShape() const;
    bool editingText() const;
    /// Where a point of a page (in points) lies on the page area (tests click with it).
    QPoint pagePoint(int page, QPointF points) const;
    QWidget *pageArea() const;
    const DocxView &view() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createDocumentBar();
    void addZoomBox(QToolBar *bar);
    void createFormatBar();
    void addFontBoxes(QToolBar *bar);
    void addStyleToggles(QToolBar *bar);
    void addColourAction(QToolBar *bar);
    void addAlignmentToggles(QToolBar *bar);
    void addCellActions(QToolBar *bar);
    void reachByTab(QToolBar *bar);
    void createPageArea();
    void startCaretBlink();
    /// The designed size where the screen has room, else the available area.
    void placeOnScreen();

    struct Private;
    std::unique_ptr<Private> d;
    friend class DocxPagesWidget;
};
