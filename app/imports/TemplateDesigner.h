#pragma once

#include <QString>

#include <functional>

class GoodsTable;
class Prompts;

/// The designer's field list: the names of the goods table's field columns, column 1 to the
/// last, each ended by CR LF; the empty text for a table without field columns.
QString DesignerFieldList(const GoodsTable &table);

/// Binds TagTools for one call of its designer export NewEditCenEx with the template path and
/// the field list, with the caller disabled (setCallerEnabled(false), then true) while the
/// designer is open. A library or export that is missing, or a text the library cannot be given
/// in Windows-1251, is said through the prompts; false then, and nothing was called.
bool RunTemplateDesigner(const QString &templatePath, const QString &fieldList, Prompts &prompts,
                         const std::function<void(bool enabled)> &setCallerEnabled);
