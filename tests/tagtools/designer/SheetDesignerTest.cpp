#include "tagtools/designer/CrCNN.h"
#include "tagtools/designer/CrCNNex.h"
#include "tagtools/designer/CrSheet.h"

#include "platform/shell/ProgramDir.h"
#include "shared/labelsheets/LabelSheets.h"
#include "shared/word/WordLayer.h"
#include "support/qtprinters.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Answers at once instead of opening modal dialogs, which would block the test. The defaults
// decline, except that a proposed template path is accepted unchanged.
struct SheetDialogs : DesignerDialogs
{
    void message(const QString &caption, const QString &text) override { messages << caption + QLatin1Char('|') + text; }
    bool question(const QString &, const QString &) override { return false; }
    QString templatePath(const QString &proposedPath) override
    {
        proposals << proposedPath;
        return proposedPath;
    }
    std::optional<quint32> colour() override { return std::nullopt; }
    QString picture() override { return {}; }
    QString labelSheet(const std::vector<LabelSheet> &sheets) override
    {
        offered = int(sheets.size());
        return sheet;
    }

    QStringList messages;
    QStringList proposals;
    // The answer labelSheet() gives; empty, as at the start, stands for a cancelled choice.
    QString sheet;
    int offered = 0;
};

class SheetDesignerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The default locale is process-wide. Russian makes the comma the decimal separator that
        // the "6,35" check relies on; TearDown puts back the C locale.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        ProgramDir::setOverride(m_dir.path());
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("CNN"))));
        ASSERT_TRUE(QFile::copy(QStringLiteral(DIST_DIR "/labelsheets.txt"), m_dir.filePath(QStringLiteral("labelsheets.txt"))));
        ASSERT_TRUE(m_catalogue.load(m_dir.filePath(QStringLiteral("labelsheets.txt"))));
    }
    void TearDown() override
    {
        // The window goes first, while the program folder and locale it was made under still
        // apply.
        m_window.reset();
        ProgramDir::setOverride(QString());
        QLocale::setDefault(QLocale::c());
    }
    TCrCNNex_ &open()
    {
        m_window = std::make_unique<TCrCNNex_>();
        auto dialogs = std::make_unique<SheetDialogs>();
        m_dialogs = dialogs.get();
        m_window->setDialogs(std::move(dialogs));
        m_window->show();
        return *m_window;
    }

    QTemporaryDir m_dir;
    LabelSheets m_catalogue;
    std::unique_ptr<TCrCNNex_> m_window;
    // Not owned: the window holds the object after setDialogs(), so this pointer is good only
    // while that window lives. A further open() replaces both.
    SheetDialogs *m_dialogs = nullptr;
};

// Filtering hides rows and leaves them in the table, so hidden ones are skipped here. Names come
// in row order, which makes the comparisons check the order too.
QStringList shownSheets(const TCrSheet_ &dialog)
{
    QStringList names;
    for (int row = 0; row < dialog.sheetTable()->rowCount(); ++row) {
        if (!dialog.sheetTable()->isRowHidden(row))
            names << dialog.sheetTable()->item(row, 0)->text();
    }
    return names;
}

} // namespace

TEST_F(SheetDesignerTest, SheetDialogFindsSheetsByNameOrSizeFromTheKeyboard)
{
    TCrSheet_ dialog(m_catalogue.sheets());
    dialog.show();
    EXPECT_EQ(dialog.sheetName(), m_catalogue.sheets().front().name);
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    // No widget has focus when the platform doesn't activate the test window; the second condition
    // accepts that case.
    EXPECT_TRUE(dialog.searchEdit()->hasFocus() || !QApplication::focusWidget());

    // None of the four names contains "70x3", so this search has to match on something other than
    // the name column. The first row still shown becomes the selected one.
    QTest::keyClicks(dialog.searchEdit(), QStringLiteral("70x3"));
    EXPECT_EQ(shownSheets(dialog),
              QStringList({QStringLiteral("Avery Zweckform 3422"), QStringLiteral("Avery Zweckform 3474"),
                           QStringLiteral("Avery Zweckform 3475"), QStringLiteral("Avery Zweckform 3664")}));
    EXPECT_EQ(dialog.sheetName(), QStringLiteral("Avery Zweckform 3422"));
    // Down in the search line moves through the sheets shown.
    QTest::keyClick(dialog.searchEdit(), Qt::Key_Down);
    EXPECT_EQ(dialog.sheetName(), QStringLiteral("Avery Zweckform 3474"));

    dialog.searchEdit()->clear();
    // Lower case typed on purpose: the search must find "L7160" regardless of case.
    QTest::keyClicks(dialog.searchEdit(), QStringLiteral("l7160"));
    EXPECT_EQ(shownSheets(dialog), QStringList({QStringLiteral("Avery L7160")}));
    EXPECT_EQ(dialog.sheetName(), QStringLiteral("Avery L7160"));

    dialog.searchEdit()->clear();
    // With no row left the selection must go as well, otherwise OK could accept a sheet that is no
    // longer shown.
    QTest::keyClicks(dialog.searchEdit(), QStringLiteral("zzz"));
    EXPECT_TRUE(shownSheets(dialog).isEmpty());
    EXPECT_TRUE(dialog.sheetName().isEmpty());
    EXPECT_FALSE(dialog.okButton()->isEnabled());
}

TEST_F(SheetDesignerTest, TemplateFromASheetShowsItsSheetUntilTheSizeChanges)
{
    TCrCNNex_ &w = open();
    // isVisible() is true only if all parents are visible too. The box is opened and the tab
    // chosen first, so that the check below tells about the label itself.
    w.settingsBox()->setChecked(true);
    w.tabs()->setCurrentIndex(1);
    EXPECT_FALSE(w.sheetLabel()->isVisible());

    // Cancelled: nothing is made.
    w.CreateSheetTemplate();
    EXPECT_EQ(m_dialogs->offered, int(m_catalogue.sheets().size()));
    EXPECT_TRUE(m_dialogs->proposals.isEmpty());
    EXPECT_EQ(WordDocumentCount(), 0);

    m_dialogs->sheet = QStringLiteral("Avery L7160");
    w.CreateSheetTemplate();
    // Exactly one proposal after two calls: the cancelled one ended before a path was asked for.
    ASSERT_EQ(m_dialogs->proposals.size(), 1);
    EXPECT_TRUE(m_dialogs->messages.isEmpty()) << m_dialogs->messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFile::exists(m_dialogs->proposals.first()));
    EXPECT_TRUE(w.sheetLabel()->isVisible());
    EXPECT_EQ(w.sheetLabel()->text(), QStringLiteral("Лист этикеток: Avery L7160"));
    EXPECT_EQ(w.valueEdit(TemplateDesign::FrameValue::Width)->text(), QStringLiteral("6,35"));

    // One step up and one step down restore the width. The label comes back, so its visibility
    // follows the current size and isn't lost for good at the first edit.
    w.valueSpin(TemplateDesign::FrameValue::Width)->upButton()->click();
    EXPECT_FALSE(w.sheetLabel()->isVisible());
    w.valueSpin(TemplateDesign::FrameValue::Width)->downButton()->click();
    EXPECT_TRUE(w.sheetLabel()->isVisible());

    // Pictures are written only when the variable names a folder. This block stays last because it
    // folds the settings box of the window under test.
    const QString folder = qEnvironmentVariable("PRICELLA_SCREENSHOTS");
    if (!folder.isEmpty()) {
        w.grab().save(folder + QStringLiteral("/designer-sheet.png"));
        TCrSheet_ dialog(m_catalogue.sheets());
        dialog.show();
        dialog.grab().save(folder + QStringLiteral("/sheet-dialog.png"));
        TCrCNN_ simple;
        simple.show();
        simple.grab().save(folder + QStringLiteral("/designer-simple.png"));
        w.settingsBox()->setChecked(false);
        w.grab().save(folder + QStringLiteral("/designer-folded.png"));
    }
}
