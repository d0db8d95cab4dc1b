#pragma once

#include <QStringList>
#include <QTextStream>

/// pricella-cli mark-changed --dir DIR
/// Marks "+" the rows of DIR/db.cnn changed since their last printed tag (the print history
/// DIR/printed.sqlite) or never printed, empties the other marks and saves the table. Says
/// "Изменились: N" on out, messages on err. Returns 0, 1 when the table or the history cannot
/// be read or the table saved, 2 for bad arguments.
int runMarkChangedCommand(const QStringList &args, QTextStream &out, QTextStream &err);
