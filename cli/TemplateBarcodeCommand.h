#pragma once

#include <QStringList>
#include <QTextStream>

/// pricella-cli template barcode --dir DIR NAME --field FIELD [--type EAN13|EAN8|Code128|QR] --cell ROW,COL
/// Puts a barcode picture of field FIELD into cell ROW,COL (from 1) of the tag frame's table of
/// template DIR/CNN/NAME and saves the template; print runs draw each row's barcode there.
/// args are the words after "template barcode". Returns 0, 1 when the template cannot be
/// changed, 2 for bad arguments.
int runTemplateBarcodeCommand(const QStringList &args, QTextStream &out, QTextStream &err);
