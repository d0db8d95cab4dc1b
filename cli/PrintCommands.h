#pragma once

#include <QStringList>
#include <QTextStream>

/// pricella-cli print --dir DIR [--template NAME] [--rows FIRST-LAST] [--firm TEXT]
/// Prints tags from DIR/db.cnn with a template of DIR/CNN (default: the first of the sorted
/// list) into "DIR/Ценники на товар Pricella.doc": the marked rows, or with --rows the given data
/// rows whether marked or not. Progress and messages go to err, the output file's path to out.
/// args are the words after "print". Returns 0 on success, 1 when the run fails, 2 for bad
/// arguments.
int runPrintCommand(const QStringList &args, QTextStream &out, QTextStream &err);

/// pricella-cli format --dir DIR [--separator ,|.] -- FIELD VALUE
/// Prints VALUE of field FIELD as the formats text DIR/formati.rtf formats it; the decimal
/// separator is the locale's unless given. Words after "--" are taken literally (VALUE may start
/// with "-"). args are the words after "format". Returns 0, or 2 for bad arguments.
int runFormatCommand(const QStringList &args, QTextStream &out, QTextStream &err);
