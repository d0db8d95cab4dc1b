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

/// The same for a template file: its first shape is the tag frame; the file is saved.
bool insertTemplateBarcode(const QString &templatePath, const BarcodePlacement &placement, QString *error,
                           QString *note = nullptr);
