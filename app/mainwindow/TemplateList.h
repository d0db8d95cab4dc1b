#pragma once

#include <QString>
#include <QStringList>

/// The entry to select after a refill: the same position as before, else the first entry;
/// -1 for an empty list.
int TemplateIndexAfterRefill(int previousIndex, int count);

/// The entry whose name equals the name without regard to case, else the first; -1 when empty.
int TemplateIndexByName(const QStringList &names, const QString &name);
