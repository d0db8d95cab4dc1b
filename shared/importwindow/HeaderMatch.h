#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

/// What a field name and a column header are compared by: lower case, no spaces, "ё" as "е".
QString HeaderKey(const QString &text);

/// "Сопоставить по заголовкам": for every field whose name matches one of headers, the pair
/// (field index, index of the first such header), in the fields' order. A field with an empty
/// key matches nothing.
std::vector<std::pair<int, int>> MatchFieldsToHeaders(const QStringList &fields, const QStringList &headers);
