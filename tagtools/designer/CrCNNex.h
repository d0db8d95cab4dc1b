#pragma once

#include "DesignerWindow.h"
#include "TemplateDesign.h"
#include "shared/word/WordLayer.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

/// A pair of arrow buttons that step a value up and down, as a spin button beside an edit.
class SpinArrows : public QWidget
{
public:
    /// A focusable pair takes Tab and the Up and Down keys: for a value with no field to type in.
    explicit SpinArrows(QWidget *parent = nullptr, bool focusable = false);
    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *m_up;
    QToolButton *m_down;
};

/// The extended designer window of NewEditCenEx: the top part (a new template, the help and
/// "Настройка шаблона", which unfolds the tabs) and the tabs that insert fields and dates and set
/// the tag's size, spacing, background and border line. Every control acts at once on the
/// frame of the active document; the window keeps no value of its own.
class TCrCNNex_ : public DesignerWindow
{
    Q_OBJECT
public:
    static constexpr int FoldedHeight = 65;
    static constexpr int UnfoldedHeight = 375;

    explicit TCrCNNex_(QWidget *parent = nullptr);

    QPushButton *newTemplateButton() const { return m_newTemplate; }
    QCheckBox *settingsBox() const { return m_settings; }
    QTabWidget *tabs() const { return m_tabs; }
    /// The field tab's column of controls; a further control goes in front of its last item, the stretch.
    QVBoxLayout *fieldTabLayout() const { return m_fieldTabLayout; }
    QPushButton *insertFieldButton() const { return m_insertField; }
    QComboBox *barcodeTypeList() const { return m_barcodeTypes; }
    QPushButton *insertBarcodeButton() const { return m_insertBarcode; }
    QCheckBox *dateBox() const { return m_dateBox; }
    QWidget *datePanel() const { return m_datePanel; }
    QComboBox *dateFormats() const { return m_dateFormats; }
    QCheckBox *autoUpdateBox() const { return m_autoUpdate; }
    QPushButton *insertDateButton() const { return m_insertDate; }
    QPushButton *pageSetupButton() const { return m_pageSetup; }
    /// "Лист этикеток: NAME" on the size tab, shown while the template fits a catalogue sheet.
    QLabel *sheetLabel() const { return m_sheetLabel; }
    QLineEdit *valueEdit(TemplateDesign::FrameValue which) const { return m_edits[size_t(which)]; }
    SpinArrows *valueSpin(TemplateDesign::FrameValue which) const { return m_spins[size_t(which)]; }
    // "Фон ценника".
    QPushButton *fillColourButton() const { return m_fillColour; }
    QComboBox *textureList() const { return m_textures; }
    QPushButton *textureFileButton() const { return m_textureFile; }
    QPushButton *pictureFileButton() const { return m_pictureFile; }
    // "Линия границы ценника".
    QCheckBox *lineVisibleBox() const { return m_lineVisible; }
    QPushButton *lineColourButton() const { return m_lineColour; }
    SpinArrows *lineWeightSpin() const { return m_lineWeight; }
    SpinArrows *lineDensitySpin() const { return m_lineDensity; }
    QComboBox *patternList() const { return m_patterns; }
    QPushButton *patternColourButton() const { return m_patternColour; }
    QComboBox *lineStyleList() const { return m_lineStyles; }
    QComboBox *dashStyleList() const { return m_dashStyles; }

    /// "Вставить поле в ценник".
    void InsertField();
    /// "Вставить штрихкод": a barcode picture of the chosen field and type at the cursor.
    void InsertBarcode();
    /// "Вставить" of the date panel.
    void InsertDateTime();
    /// Shows the tabs (375 pixels inside) or only the top part (65 pixels).
    void setUnfolded(bool unfolded);

protected:
    void frameChanged() override;

private:
    QWidget *createFieldTab();
    QWidget *createSizeTab();
    QWidget *createFillTab();
    QWidget *createLineTab();
    /// A list whose position + 1 is the value it sets.
    QComboBox *valueList(const QStringList &names, QWidget *parent, bool (*apply)(const ShapeRef &, int));
    /// The colour dialog with the window an ordinary one; the colour goes to the frame on OK.
    void chooseColour(bool (*apply)(const ShapeRef &, quint32));
    /// The picture dialog likewise, the current directory kept; a file the frame cannot take is said.
    void choosePicture(bool (*apply)(const ShapeRef &, const QString &));
    void spinLineWeight(bool up);
    void spinLineDensity(bool up);
    void clickLineVisible();
    void showLineValues();
    QWidget *createValueRow(TemplateDesign::FrameValue which, const QString &label, QWidget *parent);
    void spin(TemplateDesign::FrameValue which, bool up);
    void typed(TemplateDesign::FrameValue which, const QString &text);
    void showValue(TemplateDesign::FrameValue which, std::optional<double> points);
    void showSheet();

    QPushButton *m_newTemplate = nullptr;
    QCheckBox *m_settings = nullptr;
    QTabWidget *m_tabs = nullptr;
    QVBoxLayout *m_fieldTabLayout = nullptr;
    QPushButton *m_insertField = nullptr;
    QComboBox *m_barcodeTypes = nullptr;
    QPushButton *m_insertBarcode = nullptr;
    QCheckBox *m_dateBox = nullptr;
    QWidget *m_datePanel = nullptr;
    QComboBox *m_dateFormats = nullptr;
    QCheckBox *m_autoUpdate = nullptr;
    QPushButton *m_insertDate = nullptr;
    QPushButton *m_pageSetup = nullptr;
    QLabel *m_sheetLabel = nullptr;
    std::array<QLineEdit *, 4> m_edits{};
    std::array<SpinArrows *, 4> m_spins{};
    QList<QWidget *> m_frameControls;
    int m_width = 380;
    QPushButton *m_fillColour = nullptr;
    QComboBox *m_textures = nullptr;
    QPushButton *m_textureFile = nullptr;
    QPushButton *m_pictureFile = nullptr;
    QCheckBox *m_lineVisible = nullptr;
    QPushButton *m_lineColour = nullptr;
    SpinArrows *m_lineWeight = nullptr;
    QLabel *m_lineWeightText = nullptr;
    SpinArrows *m_lineDensity = nullptr;
    QLabel *m_lineDensityText = nullptr;
    QComboBox *m_patterns = nullptr;
    QPushButton *m_patternColour = nullptr;
    QComboBox *m_lineStyles = nullptr;
    QComboBox *m_dashStyles = nullptr;
};
