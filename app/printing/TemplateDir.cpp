#include "TemplateDir.h"

#include "platform/shell/ProgramDir.h"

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
    QStringList names = QDir(directory).entryList({QStringLiteral("*.doc")}, QDir::Files | QDir::Readable);
    // The filter also matches ".DOC"; it must not match ".docx" or a "name.doc.bak".
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString &n) { return !n.endsWith(QLatin1String(".doc"), Qt::CaseInsensitive); }),
                names.end());
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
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

QString keptSelection(const QStringList &names, const QString &previous)
{
    if (names.isEmpty())
        return QString();
    return names.contains(previous) ? previous : names.first();
}

QString outputPath()
{
    return ProgramDir::file(QStringLiteral("Ценники на товар Pricella.doc"));
}

} // namespace TemplateDir
