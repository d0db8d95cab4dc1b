#pragma once

#include "ExcelRangeImport.h"

#include <QDialog>
#include <QList>

#include <memory>

class QCheckBox;
class QComboBox;
class QPushButton;
class QScrollArea;
class TMyStaticText;
class XlsxSheetWindow;

/// "Импорт данных из файла Excel": a three-step wizard over the visible workbook. Step 0: the
/// user selects a range in the sheet window; step 1: each field takes one of the selected
/// columns; step 2: the rows are copied into the goods table and the window closes.
class TImpXLS_ : public QDialog
{
    Q_OBJECT
public:
    TImpXLS_(const QString &workbook, const TableCallbacks *callbacks, QWidget *parent = nullptr);
    ~TImpXLS_() override;

    int step() const;
    /// "Продолжить" and "Возврат".
    void next();
    void back();

    const QList<QCheckBox *> &fieldBoxes() const { return m_boxes; }
    const QList<QComboBox *> &columnLists() const { return m_lists; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *nextButton() const { return m_next; }
    /// "Сопоставить по заголовкам" on the field step: ticks every field named like a cell of the
    /// selection's first row with that column and copies from the row below; enabled when some
    /// field matches.
    QPushButton *matchButton() const { return m_match; }
    void matchHeaders();
    XlsxSheetWindow *sheetWindow() const { return m_sheet.get(); }
    QStringList instruction() const;
    /// Why the workbook did not open (Russian, naming the file); empty when it did.
    QString openError() const { return m_openError; }
    /// The instruction panel, for the check that its text shows whole.
    const TMyStaticText *instructionPanel() const { return m_text; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    void showInstruction(const QString &text);
    void runStep();
    bool buildLists();
    void removeLists();
    void runImport();
    void closeExcel();
    void placeWindows();
    void showMatchButton(bool shown);

    ExcelRangeImport m_import;
    bool m_excelOpened = false;
    QString m_openError;
    QComboBox *m_steps = nullptr;
    TMyStaticText *m_text = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_match = nullptr;
    QWidget *m_rows = nullptr;
    QList<QCheckBox *> m_boxes;
    QList<QComboBox *> m_lists;
    std::unique_ptr<XlsxSheetWindow> m_sheet;
};
