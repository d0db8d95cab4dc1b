#include "TemplateList.h"

#include <QCollator>
#include <QDir>

#include <algorithm>

QStringList TemplateNames(const QString &directory)
{
    const QDir dir(directory);
    QStringList names;
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Readable | QDir::Hidden)) {
        if (info.fileName().endsWith(QLatin1String(".doc"), Qt::CaseInsensitive))
            names.append(info.fileName());
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return names;
}

int TemplateIndexAfterRefill(int previousIndex, int count)
{
    if (count == 0)
        return -1;
    if (previousIndex < 0)
        return 0;
    return std::min(previousIndex, count - 1);
}

int TemplateIndexByName(const QStringList &names, const QString &name)
{
    if (names.isEmpty())
        return -1;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return 0;
}
