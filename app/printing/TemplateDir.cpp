#include "TemplateDir.h"

#include "platform/shell/ProgramDir.h"
#include "shared/collation/ListCollator.h"

#include <QDir>

#include <algorithm>

namespace TemplateDir {

QString path()
{
    return ProgramDir::subdirectory(QStringLiteral("CNN"));
}

QStringList namesIn(const QString &directory)
{
    if (directory.isEmpty())
        return {};
    QStringList names;
    for (const QFileInfo &info : QDir(directory).entryInfoList(QDir::Files | QDir::Readable | QDir::Hidden)) {
        // ".DOC" counts as well; ".docx" and "name.doc.bak" do not.
        if (info.fileName().endsWith(QLatin1String(".doc"), Qt::CaseInsensitive))
            names.append(info.fileName());
    }
    // Sorted as a list box sorts: the user's locale order, letter case ignored.
    const QCollator collator = ListCollator();
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return names;
}

QStringList names()
{
    return namesIn(path());
}

QString templatePath(const QString &name)
{
    const QString dir = path();
    if (dir.isEmpty())
        return QString();
    return dir + QLatin1Char('/') + name;
}

QString outputPath()
{
    return ProgramDir::file(QStringLiteral("Ценники на товар Pricella.doc"));
}

} // namespace TemplateDir
