#pragma once

#include "platform/barcode/Barcode.h"

#include <QString>

class DocxDocument;

/// Where a barcode goes in a template: a cell (1-based) of the first table of the tag frame.
struct BarcodePlacement
{
    QString field;
    BarcodeType type = BarcodeType::Ean13;
    int row = 1;
    int column = 1;
};

/// Puts a barcode picture named "Штрихкод FIELD [TYPE]" into a cell of the first table of the
/// frame (a shape index of doc), showing a sample of the type until a print run draws the
/// row's value. The picture gets the type's usual size, made smaller to fit the cell.
/// False, with *error in Russian, when the frame, its table or the cell is missing; *note says
/// what the user should know of a picture that had to shrink below a readable size.
bool insertTemplateBarcode(DocxDocument &doc, int frame, const BarcodePlacement &placement, QString *error,
                           QString *note = nullptr);

/// The designer's "Вставить штрихкод": the same picture at the selection of the word
/// processor's active document, which must lie in the tag frame (shape 1); sized as above to
/// the frame's width. False, with *error in Russian, when it cannot be put there.
bool insertBarcodeAtSelection(const QString &field, BarcodeType type, QString *error, QString *note = nullptr);

/// The same for a template file: its first shape is the tag frame; the file is saved.
bool insertTemplateBarcode(const QString &templatePath, const BarcodePlacement &placement, QString *error,
                           QString *note = nullptr);
