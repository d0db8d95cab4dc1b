/*
 * Pairs table fields with file columns by comparing simplified forms of their names, built by
 * HeaderKey for both sides.
 */
#include "HeaderMatch.h"

QString HeaderKey(const QString &text)
{
    QString key;
    // "Учёт Товара" becomes "учеттовара".
    for (const QChar c : text.toLower()) {
        if (!c.isSpace())
            key.append(c == u'ё' ? u'е' : c);
    }
    return key;
}

std::vector<std::pair<int, int>> MatchFieldsToHeaders(const QStringList &fields, const QStringList &headers)
{
    QStringList keys;
    keys.reserve(headers.size());
    for (const QString &header : headers)
        keys.append(HeaderKey(header));
    std::vector<std::pair<int, int>> matches;
    for (qsizetype n = 0; n < fields.size(); ++n) {
        const QString key = HeaderKey(fields[n]);
        if (key.isEmpty())
            continue;
        // Keys must be equal as a whole. Columns are not used up, so two fields with the same key
        // get the same column.
        if (const qsizetype column = keys.indexOf(key); column >= 0)
            matches.emplace_back(int(n), int(column));
    }
    return matches;
}
