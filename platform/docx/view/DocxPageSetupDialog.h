#pragma once

#include <QDialog>

class DocxDocument;
class QComboBox;
class QDoubleSpinBox;

/// The page setup of a document: paper (a list of sizes or a size of one's own), orientation
/// and the four margins, in centimetres. OK writes what changed into the document's section.
class TDocxPageSetupDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TDocxPageSetupDialog(DocxDocument &document, QWidget *parent = nullptr);

    QComboBox *paperBox() const { return m_paper; }
    QComboBox *orientationBox() const { return m_orientation; }
    QDoubleSpinBox *widthBox() const { return m_width; }
    QDoubleSpinBox *heightBox() const { return m_height; }
    /// Top, bottom, left, right.
    QDoubleSpinBox *marginBox(int side) const { return m_margins[side]; }

    /// Checks the values and writes them; false (with a message shown) when they do not fit.
    bool apply();
    void accept() override;

private:
    void paperChosen();
    void orientationChosen();
    void sizeEdited();

    DocxDocument &m_document;
    QComboBox *m_paper = nullptr;
    QComboBox *m_orientation = nullptr;
    QDoubleSpinBox *m_width = nullptr;
    QDoubleSpinBox *m_height = nullptr;
    QDoubleSpinBox *m_margins[4] = {};
    bool m_updating = false;
};
