#pragma once

#include <QStringList>
#include <QTextStream>

/// "table dump --dir DIR" and "table load --dir DIR FILE": the goods table as UTF-8 text with
/// tabs between cells, the header row first and the marks column first.
int runTableCommand(const QStringList &args, QTextStream &out, QTextStream &err);

/// The tab-separated text of a whole table.
class GoodsTable;
QString TableToText(const GoodsTable &table);
/// Parses tab-separated text of a whole table into it; false and *error on malformed text.
bool TableFromText(const QString &text, GoodsTable &table, QString *error);
