/*
 * Drives the DOCX editing window with synthetic mouse and key events and checks the result in the
 * document's markup, story text, geometry or saved package. Most cases open a fixture through
 * Shown, turn page points into widget pixels, send input to the page area and then read the
 * DocxDocument that the window edits. Two cases go through the Word layer's free functions, which
 * share one process-wide session and so end with WordQuit. The rest exercise the page setup
 * dialog, the rendered gridlines and the text box model directly. Shapes count from 0 in the
 * document and from 1 in the Word layer.
 */
#include "platform/barcode/BarcodeTestSupport.h"
#include "platform/docx/DocxDocument.h"
#include "platform/docx/DocxPackage.h"
#include "platform/docx/view/DocxEditWindow.h"
#include "shared/word/WordWindow.h"
#include "platform/docx/view/DocxPageSetupDialog.h"
#include "platform/docx/view/DocxTextBoxModel.h"
#include "platform/docx/view/DocxView.h"
#include "shared/word/WordLayer.h"
#include "shared/word/WordWindowHost.h"
#include "support/qtprinters.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

QString fixture(const char *name)
{
    return QStringLiteral(FIXTURES_DIR "/") + QString::fromLatin1(name);
}

// Reads the main document part out of a package held in memory. A package that can't be opened and
// a missing part both give an empty array, so callers need a check that fails on empty input, such
// as the ASSERT_GT on the run's start further down.
QByteArray documentXml(const QByteArray &package)
{
    DocxPackage zip;
    if (!zip.openData(package, QStringLiteral("test.docx")))
        return {};
    return zip.read(QStringLiteral("word/document.xml")).value_or(QByteArray());
}

// A file that can't be opened reads as empty, the same as a file of no length.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The w:tc elements of a frame's text, in document order.
QList<QByteArray> cells(const QByteArray &markup)
{
    QList<QByteArray> found;
    // The lazy match ends at the first closing tag, so this suits tables without nested tables.
    // The dot doesn't match a line break, so a cell has to stand on one line, and the opening tag
    // has to be free of attributes.
    static const QRegularExpression cell(QStringLiteral("<w:tc>.*?</w:tc>"));
    const QString text = QString::fromUtf8(markup);
    for (const QRegularExpressionMatch &m : cell.globalMatch(text))
        found << m.captured(0).toUtf8();
    return found;
}

/// Typed characters as the keyboard sends them, Cyrillic included.
void typeInto(QWidget *widget, const QString &text)
{
    // The key code is unknown and the character travels in the event's text, so the widget has to
    // insert from the text. sendEvent delivers synchronously: when the loop ends, the edits are
    // already in the document. A character outside the basic plane would arrive as two separate
    // halves.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

/// Shows a document in a window and clicks with the window's own geometry.
struct Shown
{
    DocxDocument doc;
    TDocxEditWindow window;

    // Waits until the window is exposed, because clicks are computed from its real layout. False
    // means that either the document didn't open or the window didn't appear in time.
    bool open(const QString &path)
    {
        if (!doc.open(path))
            return false;
        window.setDocument(&doc);
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    // The shape's box in page points. The page number is dropped, while at() always maps to page
    // 0, so a click based on this box lands correctly just for shapes on the first page.
    QRectF frame(int shape = 0) const
    {
        int page = -1;
        QRectF box;
        window.view().shapeBox(shape, page, box);
        return box;
    }
    // Turns points on the first page into a pixel of the page area, with the window's own mapping,
    // so tests don't depend on zoom or screen resolution.
    QPoint at(QPointF points) const { return window.pagePoint(0, points); }
    void click(QPointF points, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(window.pageArea(), Qt::LeftButton, modifiers, at(points));
    }
    void type(const QString &text) { typeInto(window.pageArea(), text); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(window.pageArea(), key, modifiers); }
};

// The designer layout: a 100 x 80 pt frame at 10/10 on the page, 5 columns of 20 pt, no insets.
// Row 2 holds "Цена" | "<Цена>" over three columns | "руб."; row 4 is empty, row 5 one cell.
QPointF designerCell(int row, int column)
{
    const double rowTops[] = {14, 28, 40, 49, 57};
    return QPointF(10 + column * 20 + 6, rowTops[row]);
}

} // namespace

TEST(DocxEditWindowTest, TypingIntoACellWritesItsMarkupAndMarksTheDocumentChanged)
{
    Shown s;
    ASSERT_TRUE(s.open(fixture("tag_designer_layout.docx")));
    const QByteArray before = s.doc.shapeTextMarkup(0);
    s.click(designerCell(1, 0)); // "Цена"
    ASSERT_TRUE(s.window.editingText());
    s.key(Qt::Key_End);
    // "Цена" grows to "Цена ок", Backspace leaves "Цена о", and the last key makes it "Цена о!".
    s.type(QStringLiteral(" ок"));
    s.key(Qt::Key_Backspace);
    s.type(QStringLiteral("!"));
    EXPECT_TRUE(s.doc.isModified());
    const QList<QByteArray> was = cells(before);
    const QList<QByteArray> now = cells(s.doc.shapeTextMarkup(0));
    ASSERT_EQ(was.size(), now.size());
    // Only the cell typed into changed; it keeps its properties and its run's format.
    int changed = 0;
    for (int i = 0; i < was.size(); ++i) {
        if (was[i] == now[i])
            continue;
        ++changed;
        EXPECT_TRUE(QString::fromUtf8(now[i]).contains(QStringLiteral("Цена о!"))) << now[i].toStdString();
        // Compares what stands before the cell's first paragraph, which is where the cell's
        // properties are.
        EXPECT_EQ(was[i].left(was[i].indexOf("<w:p>")), now[i].left(now[i].indexOf("<w:p>")));
    }
    EXPECT_EQ(changed, 1);
    // In the story text a paragraph ends in a carriage return, so this also proves that "!" is the
    // last character of its paragraph.
    EXPECT_TRUE(s.doc.shapeText(0).contains(QStringLiteral("Цена о!\r")));

    // Enter splits the paragraph; Delete joins it again.
    s.key(Qt::Key_Left);
    // The caret stands before "!", so Enter moves "!" into a paragraph of its own with the caret
    // at its start. Left then steps back over the paragraph mark to the end of "Цена о", where
    // Delete removes that mark.
    s.key(Qt::Key_Return);
    EXPECT_TRUE(s.doc.shapeText(0).contains(QStringLiteral("Цена о\r!\r")));
    s.key(Qt::Key_Left);
    s.key(Qt::Key_Delete);
    EXPECT_TRUE(s.doc.shapeText(0).contains(QStringLiteral("Цена о!\r")));
}

TEST(DocxEditWindowTest, TabMovesBetweenCellsAndShiftArrowsSelect)
{
    Shown s;
    ASSERT_TRUE(s.open(fixture("tag_designer_layout.docx")));
    s.click(designerCell(1, 0));
    s.key(Qt::Key_Tab); // selects "<Цена>" in the next cell
    s.type(QStringLiteral("99"));
    s.key(Qt::Key_Tab);
    // Tab has selected "руб."; Home drops the selection and goes to its start. Two Shift+Right
    // select "ру", which the typed "Р" replaces, leaving "Рб.".
    s.key(Qt::Key_Home);
    s.key(Qt::Key_Right, Qt::ShiftModifier);
    s.key(Qt::Key_Right, Qt::ShiftModifier);
    s.type(QStringLiteral("Р"));
    const QString text = s.doc.shapeText(0);
    EXPECT_TRUE(text.contains(QStringLiteral("Цена\r99\rРб.\r"))) << text.toStdString();
}

// Keyboard only: Enter puts the caret into the tag's first cell, Tab walks the cells, and the
// tool bar's buttons are in the Tab order.
TEST(DocxEditWindowTest, TheKeyboardReachesTheCellsAndTheToolBar)
{
    Shown s;
    ASSERT_TRUE(s.open(fixture("tag_designer_layout.docx")));
    EXPECT_FALSE(s.window.editingText());
    // Outside text editing Enter puts the caret into the first cell; once editing, the same key
    // splits a paragraph, so the check before it matters.
    s.key(Qt::Key_Return);
    ASSERT_TRUE(s.window.editingText());
    s.key(Qt::Key_Tab);
    s.type(QStringLiteral("99"));
    EXPECT_TRUE(s.doc.shapeText(0).contains(QStringLiteral("99"))) << s.doc.shapeText(0).toStdString();
    // Tests the Tab bit of the focus policy, which policies such as StrongFocus also contain. The
    // search covers nested children, so buttons inside tool bars are counted.
    int reachable = 0;
    for (QToolButton *button : s.window.findChildren<QToolButton *>())
        reachable += button->focusPolicy() & Qt::TabFocus ? 1 : 0;
    EXPECT_GE(reachable, 10);
}

TEST(DocxEditWindowTest, UndoAndRedoTakeBackEditsAndTheSavedStateFollowsSaving)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tag.doc"));
    // Saving writes back to the opened path, so the test works on a copy and leaves the fixture as
    // it is. The directory is declared before the window and outlives it.
    ASSERT_TRUE(QFile::copy(fixture("tag_designer_layout.docx"), path));
    Shown s;
    ASSERT_TRUE(s.open(path));
    EXPECT_FALSE(s.doc.isModified());
    const QByteArray before = s.doc.shapeTextMarkup(0);
    s.click(designerCell(1, 0));
    s.key(Qt::Key_End);
    s.type(QStringLiteral("абв"));
    const QByteArray typed = s.doc.shapeTextMarkup(0);
    ASSERT_NE(typed, before);
    // Typing in a row is one step.
    ASSERT_TRUE(s.window.undo());
    // One undo takes back all three letters, since the whole markup equals the state before the
    // first of them.
    EXPECT_EQ(s.doc.shapeTextMarkup(0), before);
    ASSERT_TRUE(s.window.redo());
    EXPECT_EQ(s.doc.shapeTextMarkup(0), typed);
    // The shortcut goes to the window and not to the page area, and must reach the same history as
    // undo().
    QTest::keyClick(&s.window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.doc.shapeTextMarkup(0), before);

    // Undo leaves the caret in the text, so typing goes on without another click. It also makes
    // the document differ from the file before it is saved.
    s.type(QStringLiteral("x"));
    EXPECT_TRUE(s.doc.isModified());
    ASSERT_TRUE(s.window.save());
    EXPECT_FALSE(s.doc.isModified());
    // A second document reads the file from disk, so the comparison covers what was really written
    // and not the state in memory.
    DocxDocument reread;
    ASSERT_TRUE(reread.open(path));
    EXPECT_EQ(reread.shapeText(0), s.doc.shapeText(0));
}

TEST(DocxEditWindowTest, FormattingTheSelectionWritesOnlyWhatChanged)
{
    Shown s;
    ASSERT_TRUE(s.open(fixture("tag_designer_layout.docx")));
    s.click(designerCell(1, 0));
    s.key(Qt::Key_Home);
    // Home and then Shift+End select the cell's whole line, so bold applies to all of its text;
    // Ctrl+E centres the paragraph.
    s.key(Qt::Key_End, Qt::ShiftModifier);
    s.key(Qt::Key_B, Qt::ControlModifier);
    s.key(Qt::Key_E, Qt::ControlModifier);
    // Index 1 is the "Цена" cell in document order. value() gives an empty array when there are
    // fewer cells, so the checks fail instead of reading past the list.
    const QString cell = QString::fromUtf8(cells(s.doc.shapeTextMarkup(0)).value(1));
    EXPECT_TRUE(cell.contains(QStringLiteral("<w:jc w:val=\"center\"/>"))) << cell.toStdString();
    EXPECT_TRUE(cell.contains(QStringLiteral("<w:b/>"))) << cell.toStdString();
    // Run sizes are in half-points: 10 means 5 pt. Bold must be added beside the size, not replace
    // the run's properties.
    EXPECT_TRUE(cell.contains(QStringLiteral("<w:sz w:val=\"10\"/>"))) << cell.toStdString(); // its 5 pt kept
}

TEST(DocxEditWindowTest, UntouchedShapesAndParagraphsKeepTheirMarkupByteForByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("two.docx"));
    {
        DocxDocument doc;
        ASSERT_TRUE(doc.open(fixture("tag_merged.docx")));
        // The byte check below takes the last drawing in the body as the second frame, so the copy
        // has to come after the original.
        doc.selectBodyEnd();
        const int copy = doc.duplicateShape(0);
        ASSERT_GE(copy, 0);
        // Moves the copy away from the original, so that the click further down meets the first
        // frame alone.
        ASSERT_TRUE(doc.setShapeTop(copy, 200));
        ASSERT_TRUE(doc.saveAs(path));
    }
    const QByteArray xmlBefore = documentXml(fileBytes(path));
    Shown s;
    ASSERT_TRUE(s.open(path));
    const QRectF frame = s.frame(0);
    s.click(frame.topLeft() + QPointF(10, 30)); // the price cell
    ASSERT_TRUE(s.window.editingText());
    s.type(QStringLiteral("7"));
    ASSERT_TRUE(s.window.save());
    const QByteArray xmlAfter = documentXml(fileBytes(path));
    ASSERT_NE(xmlBefore, xmlAfter);

    // The second frame, from its run to the end of the body, is the same bytes.
    const qsizetype nameAt = xmlBefore.lastIndexOf("<wp:docPr");
    // Searches backwards from the last drawing's name to the run that holds it. Everything from
    // there to the end of the part belongs to the copy or follows it.
    const qsizetype start = xmlBefore.lastIndexOf("<w:r>", nameAt);
    ASSERT_GT(start, 0);
    const QByteArray tail = xmlBefore.mid(start);
    // The edit makes the text before the second frame longer and shifts its offset, so the tail is
    // compared from the end and not at a fixed position.
    EXPECT_TRUE(xmlAfter.endsWith(tail));
    // Inside the edited frame (its drawing's copy of the text) the cells not typed into are unchanged.
    const auto firstText = [](const QByteArray &xml) {
        // Takes the first text box content in the part, which is one copy of the first frame's
        // text.
        const qsizetype from = xml.indexOf("<w:txbxContent");
        return xml.mid(from, xml.indexOf("</w:txbxContent>", from) - from);
    };
    const QList<QByteArray> was = cells(firstText(xmlBefore));
    const QList<QByteArray> now = cells(firstText(xmlAfter));
    ASSERT_EQ(was.size(), now.size());
    int same = 0;
    for (int i = 0; i < was.size(); ++i)
        same += was[i] == now[i];
    // Exactly one cell may differ, the one typed into. A rewrite of the whole table that altered
    // any other cell's bytes would fail here.
    EXPECT_EQ(same, was.size() - 1);
}

TEST(DocxEditWindowTest, DraggingTheFrameEdgeMovesItAndAHandleResizesIt)
{
    Shown s;
    ASSERT_TRUE(s.open(fixture("tag_designer_layout.docx")));
    DocxShapeGeometry g0;
    ASSERT_TRUE(s.doc.shapeGeometry(0, g0));
    const QRectF frame = s.frame(0);
    QWidget *area = s.window.pageArea();
    // Pixels per point. At zoom 1 and 96 dpi it is 96 / 72 = 1.333, so a drag of 30 px moves the
    // frame 22.5 pt and 15 px moves it 11.25 pt.
    const double ppp = s.window.zoom() * area->logicalDpiX() / 72.0;
    // Grip the top edge and drag 30 px right and 15 px down.
    const QPoint grip = s.at(QPointF(frame.center().x(), frame.top()));
    QTest::mousePress(area, Qt::LeftButton, {}, grip);
    // The drag goes through a midpoint, so the result has to follow the whole way from the press
    // and not just the last step: measured from the midpoint it would be about half as far.
    QTest::mouseMove(area, grip + QPoint(15, 8));
    QTest::mouseMove(area, grip + QPoint(30, 15));
    QTest::mouseRelease(area, Qt::LeftButton, {}, grip + QPoint(30, 15));
    DocxShapeGeometry g1;
    ASSERT_TRUE(s.doc.shapeGeometry(0, g1));
    // The tolerance of 0.2 pt leaves room for rounding to whole pixels and to the units the
    // document stores.
    EXPECT_NEAR(g1.left - g0.left, 30 / ppp, 0.2);
    EXPECT_NEAR(g1.top - g0.top, 15 / ppp, 0.2);
    EXPECT_NEAR(g1.width, g0.width, 0.01);
    EXPECT_EQ(s.window.selectedShape(), 0);

    // The bottom right handle makes it larger; undo puts it back.
    const QRectF moved = s.frame(0);
    // The corner is computed from the frame's box after the move; the old box would miss the
    // handle.
    const QPoint corner = s.at(moved.bottomRight());
    QTest::mousePress(area, Qt::LeftButton, {}, corner);
    QTest::mouseMove(area, corner + QPoint(20, 10));
    QTest::mouseRelease(area, Qt::LeftButton, {}, corner + QPoint(20, 10));
    DocxShapeGeometry g2;
    ASSERT_TRUE(s.doc.shapeGeometry(0, g2));
    EXPECT_NEAR(g2.width - g1.width, 20 / ppp, 0.2);
    EXPECT_NEAR(g2.height - g1.height, 10 / ppp, 0.2);
    EXPECT_NEAR(g2.left, g1.left, 0.01);
    // Two undos for two drags: a drag is one step however many mouse moves it took. The first
    // restores the size, the second the position.
    ASSERT_TRUE(s.window.undo());
    ASSERT_TRUE(s.window.undo());
    DocxShapeGeometry g3;
    ASSERT_TRUE(s.doc.shapeGeometry(0, g3));
    EXPECT_NEAR(g3.left, g0.left, 0.01);
    EXPECT_NEAR(g3.height, g0.height, 0.01);
}

TEST(DocxEditWindowTest, MergingAndSplittingCellsWritesSpansAndMerges)
{
    Shown s;
    ASSERT_TRUE(s.open(fixture("tag_designer_layout.docx")));
    // Row 4 is plain cells; merge two across, then two down at the right.
    s.click(designerCell(3, 0));
    // Shift+click extends the selection from the clicked cell to this one, which gives mergeCells
    // its range.
    s.click(designerCell(3, 1), Qt::ShiftModifier);
    ASSERT_TRUE(s.window.mergeCells());
    QString markup = QString::fromUtf8(s.doc.shapeTextMarkup(0));
    const QStringList rows = markup.split(QStringLiteral("<w:tr>"));
    // Splitting at the row tag gives the text before the first row plus five rows, so six parts,
    // and index 4 is the fourth row.
    ASSERT_EQ(rows.size(), 6);
    EXPECT_TRUE(rows[4].contains(QStringLiteral("<w:gridSpan w:val=\"2\"/>"))) << rows[4].toStdString();
    // Five cells less the one swallowed by the span. Merging across removes a cell element, while
    // merging down keeps the covered cell and marks it.
    EXPECT_EQ(rows[4].count(QStringLiteral("<w:tc>")), 4);

    s.click(designerCell(2, 4));
    s.click(designerCell(3, 4), Qt::ShiftModifier);
    ASSERT_TRUE(s.window.mergeCells());
    markup = QString::fromUtf8(s.doc.shapeTextMarkup(0));
    // The upper cell starts the vertical merge and the covered cell below continues it with an
    // element that has no value.
    EXPECT_TRUE(markup.contains(QStringLiteral("<w:vMerge w:val=\"restart\"/>"))) << markup.toStdString();
    EXPECT_TRUE(markup.contains(QStringLiteral("<w:vMerge/>")));
    // Each story paragraph still ends in one mark: a covered cell holds an empty paragraph.
    EXPECT_EQ(s.doc.shapeText(0).count(QLatin1Char('\r')), QString(markup).count(QStringLiteral("<w:p>"))
                                                                + QString(markup).count(QStringLiteral("<w:p/>")));
    // Works on the cell left selected by the merge, with no click between. Just the vertical merge
    // is checked as gone.
    ASSERT_TRUE(s.window.splitCell());
    markup = QString::fromUtf8(s.doc.shapeTextMarkup(0));
    EXPECT_FALSE(markup.contains(QStringLiteral("vMerge")));
}

TEST(DocxEditWindowTest, PageSetupDialogWritesPaperOrientationAndMargins)
{
    DocxDocument doc;
    ASSERT_TRUE(doc.open(fixture("tag_designer_layout.docx")));
    TDocxPageSetupDialog dialog(doc);
    EXPECT_TRUE(dialog.paperBox()->currentText().startsWith(QStringLiteral("A4")));
    // Index 1 is landscape: the paper stays A4, but its sides change places and the width becomes
    // 29.7 cm.
    dialog.orientationBox()->setCurrentIndex(1);
    EXPECT_NEAR(dialog.widthBox()->value(), 29.7, 0.01);
    dialog.marginBox(0)->setValue(1.5);
    dialog.marginBox(2)->setValue(2);
    ASSERT_TRUE(dialog.apply());
    // The dialog works in centimetres and the document in points, 72 / 2.54 to the centimetre: 1.5
    // cm is 42.5 pt, 2 cm is 56.7 pt and 29.7 cm is 841.9 pt.
    EXPECT_NEAR(doc.pageValue(DocxPageField::TopMargin), 1.5 * 72 / 2.54, 0.05);
    EXPECT_NEAR(doc.pageValue(DocxPageField::LeftMargin), 2 * 72 / 2.54, 0.05);
    EXPECT_NEAR(doc.pageValue(DocxPageField::PageWidth), 841.9, 0.1);
    EXPECT_EQ(doc.pageValue(DocxPageField::Orientation), 1);

    // A size of one's own; margins that leave no room are refused with the document unchanged.
    TDocxPageSetupDialog custom(doc);
    custom.widthBox()->setValue(8);
    EXPECT_EQ(custom.paperBox()->currentText(), QStringLiteral("Другой размер"));
    // The two margins add up to 5 + 3 = 8 cm, the whole width of the paper, so nothing is left for
    // text.
    custom.marginBox(2)->setValue(5);
    custom.marginBox(3)->setValue(3);
    // A refused apply() shows a modal message box that would block the test. The timer is set
    // beforehand and fires inside the box's own event loop, where it finds the box and closes it.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("QMessageBox"))
                w->close();
    });
    EXPECT_FALSE(custom.apply());
    EXPECT_NEAR(doc.pageValue(DocxPageField::PageWidth), 841.9, 0.1);
}

TEST(DocxEditWindowTest, WordLayerDrivesTheWindowAndTypesAtItsCursor)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tag.doc"));
    ASSERT_TRUE(QFile::copy(fixture("tag_designer_layout.docx"), path));
    // The window host has to be installed before the session starts and is asked to show its
    // window.
    InstallWordWindow();
    ASSERT_TRUE(WordStart());
    ASSERT_TRUE(WordSetVisible(true));
    TDocxEditWindow *window = WordWindow();
    ASSERT_TRUE(window && window->isVisible());
    ASSERT_TRUE(WordOpenDocument(path));
    ASSERT_TRUE(WordShowGridlines(true));
    EXPECT_TRUE(window->gridlines());
    ASSERT_TRUE(window->document());
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("tag.doc")));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    // In the body, outside the frame, the cursor is in no frame.
    QTest::mouseClick(window->pageArea(), Qt::LeftButton, {}, window->pagePoint(0, QPointF(300, 300)));
    EXPECT_FALSE(WordSelectionInFrame());
    // In the cell after "Цена", at its end.
    QTest::mouseClick(window->pageArea(), Qt::LeftButton, {}, window->pagePoint(0, designerCell(1, 0)));
    QTest::keyClick(window->pageArea(), Qt::Key_End);
    EXPECT_TRUE(WordSelectionInFrame());
    ASSERT_TRUE(WordTypeText(QStringLiteral("<Код>")));
    // The layer's shape 1 is the document's shape 0, and the text lands where the mouse and End
    // left the caret, so window and layer share one cursor.
    EXPECT_TRUE(WordShapeText(1).contains(QStringLiteral("Цена<Код>\r"))) << WordShapeText(1).toStdString();
    EXPECT_FALSE(WordIsSaved());
    // What the layer typed is undone in the window like typing.
    ASSERT_TRUE(window->undo());
    EXPECT_TRUE(WordShapeText(1).contains(QStringLiteral("Цена\r")));
    ASSERT_TRUE(WordInsertDateTime(QStringLiteral("HH:mm"), true));
    // The markup must hold a TIME instruction, so what goes in is a field and not just the digits
    // of the clock.
    EXPECT_TRUE(QString::fromUtf8(window->document()->shapeTextMarkup(0)).contains(QStringLiteral("TIME")));
    ASSERT_TRUE(WordSave());
    EXPECT_TRUE(WordIsSaved());
    ASSERT_TRUE(WordCloseDocument(false));
    // Closing the document detaches it from the window but leaves the window standing; quitting
    // then hides it. The window pointer is still used after that.
    EXPECT_EQ(window->document(), nullptr);
    ASSERT_TRUE(WordQuit());
    EXPECT_FALSE(window->isVisible());
}

TEST(DocxEditWindowTest, ANewTemplateMadeThroughTheLayerTakesTextPastedIntoACell)
{
    InstallWordWindow();
    ASSERT_TRUE(WordStart());
    ASSERT_TRUE(WordSetVisible(true));
    ASSERT_TRUE(WordNewDocument());
    ASSERT_TRUE(WordSetLeftTopMargins(0, 0));
    QString name;
    int table = 0;
    ASSERT_TRUE(WordAddFrame(10, 10, 100, 80, name));
    ASSERT_TRUE(WordAddTableInFrame(name, 5, 5, table));
    ASSERT_TRUE(WordClearFrameTableBorders(name, table));
    ASSERT_TRUE(WordShowGridlines(true));
    TDocxEditWindow *window = WordWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Новый документ")));
    int page = -1;
    QRectF frame;
    ASSERT_TRUE(window->view().shapeBox(0, page, frame));
    // Second row, second column: past the text inset, one fifth of the width in.
    const QPointF inCell = frame.topLeft() + QPointF(7.2 + (frame.width() - 14.4) * 0.3, 3.6 + 16);
    QTest::mouseClick(window->pageArea(), Qt::LeftButton, {}, window->pagePoint(0, inCell));
    ASSERT_TRUE(window->editingText());
    QApplication::clipboard()->setText(QStringLiteral("Цена\r\nруб."));
    QTest::keyClick(window->pageArea(), Qt::Key_V, Qt::ControlModifier);
    DocxDocument *doc = window->document();
    // cellText reads from the selected shape, hence this step. Its table, row and column count
    // from 1, and the Windows line break in the clipboard has to become a single paragraph mark.
    ASSERT_TRUE(doc->selectShape(0));
    EXPECT_EQ(doc->cellText(1, 2, 2), QStringLiteral("Цена\rруб.")) << doc->shapeText(0).toStdString();
    EXPECT_FALSE(WordIsSaved());
    ASSERT_TRUE(WordQuit());
}

TEST(DocxEditWindowTest, WithoutAWindowHostThePageSetupDialogIsRefused)
{
    // The command-line tool has no windows: the layer says so instead of pretending.
    WordSetWindowHost(nullptr);
    ASSERT_TRUE(WordStart());
    ASSERT_TRUE(WordNewDocument());
    EXPECT_FALSE(WordShowPageSetupDialog());
    // Making the session visible still succeeds without a host, so callers can't take this result
    // as proof of a window.
    EXPECT_TRUE(WordSetVisible(true));
    ASSERT_TRUE(WordQuit());
}

TEST(DocxEditWindowTest, GridlinesShowOnScreenOnlyForBorderlessTables)
{
    // Both views load the same bytes and differ in the gridline setting alone, so a pixel that
    // differs comes from the grid.
    DocxView plain, grid;
    const QByteArray bytes = fileBytes(fixture("tag_designer_layout.docx"));
    ASSERT_TRUE(plain.openData(bytes, QStringLiteral("a.docx")));
    ASSERT_TRUE(grid.openData(bytes, QStringLiteral("a.docx")));
    grid.setTableGridlines(true);
    const QImage without = plain.pageImage(0, 96);
    const QImage with = grid.pageImage(0, 96);
    EXPECT_NE(without, with);
    // The grid is drawn inside the frame only, in its own colour.
    int gridPixels = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y)) {
                ++gridPixels;
                // The frame ends at 110 pt, about 147 px at 96 dpi. The limit is 115 pt, which
                // integer division makes 153 px.
                EXPECT_LT(x, 115 * 96 / 72);
            }
    // Guards against a grid of a few stray pixels that would pass the position check.
    EXPECT_GT(gridPixels, 50);
}

namespace {

// Returns the first stretch from open to close with both markers included: for "a[x]b" with "["
// and "]" it is "[x]". If either marker is missing the result is empty, which the caller uses to
// tell two forms of a run apart.
QByteArray between(const QByteArray &text, const QByteArray &open, const QByteArray &close)
{
    const qsizetype start = text.indexOf(open);
    const qsizetype end = start < 0 ? -1 : text.indexOf(close, start);
    return end < 0 ? QByteArray() : text.mid(start, end + close.size() - start);
}

/// The barcode template: a 150 x 100 pt frame whose table holds "<Наименование>" over an
/// EAN-13 barcode picture alone in the second row's cell.
bool saveFrameWithBarcode(const QString &path)
{
    return saveBarcodeTemplate(path, 150, 100, BarcodePlacement{QStringLiteral("Код"), BarcodeType::Ean13, 2, 1});
}

} // namespace

// A barcode inserted into a frame's cell leaves the frame editable: text typed beside the
// picture lands on its sides, the picture's run is written back byte for byte, Backspace removes
// it and undo brings it back.
TEST(DocxEditWindowTest, AFrameWithABarcodePictureIsEditedAroundThePicture)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("barcode.docx"));
    ASSERT_TRUE(saveFrameWithBarcode(path));
    Shown s;
    ASSERT_TRUE(s.open(path));
    const QByteArray before = s.doc.shapeTextMarkup(0);
    // The picture's run may carry run properties or start with the drawing at once, so the form
    // with properties is tried first. The name check below confirms that the barcode's run was
    // taken.
    const QByteArray pictureRun = between(before, "<w:r><w:rPr>", "</w:drawing></w:r>").isEmpty()
        ? between(before, "<w:r><w:drawing>", "</w:drawing></w:r>")
        : between(before, "<w:r><w:rPr>", "</w:drawing></w:r>");
    ASSERT_TRUE(pictureRun.contains("Штрихкод Код")) << before.toStdString();
    const QList<QByteArray> was = cells(before);
    ASSERT_EQ(was.size(), 2);

    // The first cell: the picture's paragraph stays as it was.
    const QRectF frame = s.frame(0);
    s.click(frame.topLeft() + QPointF(30, 6));
    ASSERT_TRUE(s.window.editingText()) << s.window.statusBar()->findChild<QLabel *>()->text().toStdString();
    s.key(Qt::Key_End);
    s.type(QStringLiteral(" сорт"));
    QList<QByteArray> now = cells(s.doc.shapeTextMarkup(0));
    ASSERT_EQ(now.size(), 2);
    EXPECT_TRUE(QString::fromUtf8(now[0]).contains(QStringLiteral("&lt;Наименование&gt; сорт"))
                || QString::fromUtf8(now[0]).contains(QStringLiteral("<Наименование> сорт")))
        << now[0].toStdString();
    EXPECT_EQ(now[1], was[1]);

    // The picture's cell, right of the picture (row 2 lies between 14 and 60 pt): before and after it.
    s.click(frame.topLeft() + QPointF(120, 35));
    // Home stands before the picture and End after it, so the two words fall on either side of its
    // run.
    s.key(Qt::Key_Home);
    s.type(QStringLiteral("До"));
    s.key(Qt::Key_End);
    s.type(QStringLiteral("После"));
    const QByteArray typed = s.doc.shapeTextMarkup(0);
    now = cells(typed);
    ASSERT_EQ(now.size(), 2);
    // The run is searched as exact bytes, so any rewriting of the drawing or its relationship id
    // would fail here.
    const qsizetype runAt = now[1].indexOf(pictureRun);
    ASSERT_GE(runAt, 0) << now[1].toStdString();
    EXPECT_GT(runAt, now[1].indexOf(QStringLiteral("До").toUtf8()));
    EXPECT_LT(runAt, now[1].indexOf(QStringLiteral("После").toUtf8()));
    // The words touch in the story text because the picture counts as no character there, although
    // the caret steps over it as one.
    EXPECT_TRUE(s.doc.shapeText(0).contains(QStringLiteral("ДоПосле")));
    ASSERT_TRUE(s.window.save());

    // Saved: the picture is still there by its name and its relationship still names its part.
    {
        DocxDocument reopened;
        ASSERT_TRUE(reopened.open(path));
        const QList<DocxPicture> pictures = reopened.shapePictures(0);
        ASSERT_EQ(pictures.size(), 1);
        EXPECT_TRUE(pictures[0].name.startsWith(QStringLiteral("Штрихкод Код")));
        EXPECT_TRUE(reopened.shapeTextMarkup(0).contains(pictureRun));
        DocxPackage zip;
        ASSERT_TRUE(zip.openData(fileBytes(path), path));
        // Follows the picture as a reader of the file would: the id in the run leads to a
        // relationship, whose target is relative to the word folder and must name a part in the
        // package. A lost link would leave the run intact but the picture unreadable.
        const QString id = QRegularExpression(QStringLiteral("r:embed=\"([^\"]+)\""))
                               .match(QString::fromUtf8(pictureRun))
                               .captured(1);
        ASSERT_FALSE(id.isEmpty());
        const QString rels = QString::fromUtf8(zip.read(QStringLiteral("word/_rels/document.xml.rels")).value_or(QByteArray()));
        const QRegularExpressionMatch relation
            = QRegularExpression(QStringLiteral("<Relationship [^>]*Id=\"%1\"[^>]*>").arg(id)).match(rels);
        ASSERT_TRUE(relation.hasMatch()) << rels.toStdString();
        const QString target
            = QRegularExpression(QStringLiteral("Target=\"([^\"]+)\"")).match(relation.captured(0)).captured(1);
        EXPECT_TRUE(zip.contains(QStringLiteral("word/") + target)) << target.toStdString();
    }

    // Backspace after the picture removes its run; undo brings it back as it was.
    s.key(Qt::Key_End);
    // Five steps left pass the five letters of "После" and leave the caret directly behind the
    // picture.
    for (int i = 0; i < 5; ++i)
        s.key(Qt::Key_Left);
    s.key(Qt::Key_Backspace);
    const QByteArray deleted = s.doc.shapeTextMarkup(0);
    EXPECT_FALSE(deleted.contains("<w:drawing>")) << deleted.toStdString();
    EXPECT_TRUE(s.doc.shapePictures(0).isEmpty());
    EXPECT_TRUE(s.doc.shapeText(0).contains(QStringLiteral("ДоПосле")));
    ASSERT_TRUE(s.window.undo());
    EXPECT_EQ(s.doc.shapeTextMarkup(0), typed);
    ASSERT_TRUE(s.window.redo());
    EXPECT_FALSE(s.doc.shapeTextMarkup(0).contains("<w:drawing>"));
    // Puts the picture back, since the steps below need it in the cell.
    ASSERT_TRUE(s.window.undo());

    // Bold over text and picture: the picture's run takes the format, its drawing stays as it was.
    const QByteArray drawing = between(pictureRun, "<w:drawing>", "</w:drawing>");
    s.click(frame.topLeft() + QPointF(120, 35));
    s.key(Qt::Key_Home);
    s.key(Qt::Key_End, Qt::ShiftModifier);
    s.key(Qt::Key_B, Qt::ControlModifier);
    const QByteArray bold = cells(s.doc.shapeTextMarkup(0)).value(1);
    const qsizetype drawingAt = bold.indexOf(drawing);
    ASSERT_GT(drawingAt, 0) << bold.toStdString();
    // The new properties must stand right before the drawing, which shows that the picture's own
    // run became bold and not just the text runs around it.
    EXPECT_TRUE(bold.left(drawingAt).endsWith("<w:rPr><w:b/><w:bCs/></w:rPr>")) << bold.toStdString();
    ASSERT_TRUE(s.window.undo());
    EXPECT_EQ(s.doc.shapeTextMarkup(0), typed);

    // Delete before the picture removes it too.
    s.click(frame.topLeft() + QPointF(120, 35));
    s.key(Qt::Key_Home);
    // Two steps right pass "До", so the caret is directly before the picture.
    s.key(Qt::Key_Right);
    s.key(Qt::Key_Right);
    s.key(Qt::Key_Delete);
    EXPECT_FALSE(s.doc.shapeTextMarkup(0).contains("<w:drawing>"));
    EXPECT_TRUE(s.doc.shapeText(0).contains(QStringLiteral("ДоПосле")));
}

// Only pictures standing in the line are characters of the text; floating ones and shapes keep
// the frame's text out of the editor. An inline one's size is its extent's.
TEST(DocxEditWindowTest, InlinePicturesLoadAtTheirSizeAndFloatingOnesAreRefused)
{
    const auto markup = [](const char *holder) {
        return QByteArray("<w:txbxContent><w:p><w:r><w:t>a</w:t></w:r><w:r><w:drawing>") + holder
            + "</w:drawing></w:r></w:p></w:txbxContent>";
    };
    // Extents are in EMU, 12700 to the point: 254000 is 20 pt and 508000 is 40 pt.
    const QByteArray inlined = markup("<wp:inline><wp:extent cx=\"254000\" cy=\"508000\"/></wp:inline>");
    DocxTextBoxModel model;
    ASSERT_TRUE(model.load(inlined, QSizeF(100, 50), QMarginsF(), false)) << model.errorString().toStdString();
    EXPECT_EQ(model.document()->toPlainText(), QStringLiteral("a") + QChar(QChar::ObjectReplacementCharacter));
    // Loading and writing back without an edit must reproduce the input exactly.
    EXPECT_EQ(model.markup(), inlined);
    // The picture counts no character in the engine's text: the end of the line is offset 1.
    EXPECT_EQ(model.storyOffset(2), 1);
    EXPECT_EQ(model.documentPosition(1), 1);
    const double height = model.document()->documentLayout()->blockBoundingRect(model.document()->begin()).height();
    EXPECT_GE(height, 40 * DocxTextBoxModel::Scale); // a 20 x 40 pt picture in the line
    // The line may be somewhat taller than the picture, but less than 8 pt, so the picture sets
    // its height and isn't counted twice.
    EXPECT_LT(height, 48 * DocxTextBoxModel::Scale);

    for (const char *holder : {"<wp:anchor><wp:extent cx=\"254000\" cy=\"127000\"/></wp:anchor>", ""}) {
        // A fresh model for each holder, so the error text comes from this load and not from an
        // earlier one.
        DocxTextBoxModel refused;
        EXPECT_FALSE(refused.load(markup(holder), QSizeF(100, 50), QMarginsF(), false)) << holder;
        EXPECT_TRUE(refused.errorString().contains(QStringLiteral("плавающие рисунки"))) << holder;
    }
}

TEST(DocxEditWindowTest, ScreenshotsOfTheWindowAndTheDialog)
{
    // Without the variable the test is skipped, so ordinary runs write no pictures. The folder has
    // to exist already, because saving an image doesn't create it.
    const QString folder = qEnvironmentVariable("PRICELLA_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set PRICELLA_SCREENSHOTS to a folder to look at the window";
    Shown s;
    ASSERT_TRUE(s.open(fixture("tag_merged.docx")));
    s.window.setGridlines(true);
    s.window.setZoom(2);
    s.window.grab().save(folder + QStringLiteral("/edit-window.png"));
    {
        Shown designer;
        ASSERT_TRUE(designer.open(fixture("tag_designer_layout.docx")));
        designer.window.setGridlines(true);
        designer.window.setZoom(3);
        designer.window.grab().save(folder + QStringLiteral("/designer.png"));
    }
    const QRectF frame = s.frame(0);
    s.click(frame.topLeft() + QPointF(10, 30));
    s.key(Qt::Key_End);
    // Selects the last two characters, so that the picture shows a selection as well as the caret.
    s.key(Qt::Key_Left, Qt::ShiftModifier);
    s.key(Qt::Key_Left, Qt::ShiftModifier);
    s.window.grab().save(folder + QStringLiteral("/edit-window-editing.png"));
    s.window.resize(520, 400);
    s.window.grab().save(folder + QStringLiteral("/edit-window-small.png"));
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("barcode.docx"));
        ASSERT_TRUE(saveFrameWithBarcode(path));
        Shown barcode;
        ASSERT_TRUE(barcode.open(path));
        barcode.window.setZoom(2);
        barcode.window.grab().save(folder + QStringLiteral("/edit-window-barcode-shown.png"));
        const QRectF box = barcode.frame(0);
        barcode.click(box.topLeft() + QPointF(120, 35));
        barcode.key(Qt::Key_End);
        barcode.type(QStringLiteral("шт."));
        barcode.window.grab().save(folder + QStringLiteral("/edit-window-barcode.png"));
    }
    TDocxPageSetupDialog dialog(s.doc);
    // Shown without its own event loop, so that the test goes on and can grab it; the document in
    // s has to outlive the dialog.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.grab().save(folder + QStringLiteral("/page-setup.png"));
}
