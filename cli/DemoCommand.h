#pragma once

#include <QStringList>
#include <QTextStream>

/// "demo --dir DIR": what the program does, without windows, on a program directory: the goods
/// table, a formatted price, and a print run of the marked rows into the tag document.
int runDemoCommand(const QStringList &args, QTextStream &out, QTextStream &err);
