#pragma once

#include <QStringList>
#include <QTextStream>

/// pricella-cli sheets [--dir DIR]
/// Lists the catalogue of label sheets (DIR/labelsheets.txt, or the one beside the program), a
/// line per sheet, TAB-separated: name, paper, width mm, height mm, across, down, left margin
/// mm, top margin mm, horizontal pitch mm, vertical pitch mm. Lines of the file that are no
/// sheet are named on err. Returns 0, 1 when the catalogue cannot be read, 2 for bad arguments.
int runSheetsCommand(const QStringList &args, QTextStream &out, QTextStream &err);
