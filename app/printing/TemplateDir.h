#pragma once

#include <QString>
#include <QStringList>

/// The tag templates: the "*.doc" files of the directory "CNN" under the program directory.
namespace TemplateDir {

/// The template directory, created when missing; the empty text when it cannot be created.
QString path();
/// The template file names (without the directory), sorted; empty when there are none.
QStringList names();
/// The names of the "*.doc" files of a directory, sorted without regard to case.
QStringList namesIn(const QString &directory);
/// The path of a template of the list: the directory, "/" and the name; empty without a directory.
QString templatePath(const QString &name);
/// The entry a refilled list keeps selected: the previous name while it is still listed,
/// otherwise the first entry; empty for an empty list.
QString keptSelection(const QStringList &names, const QString &previous);

/// The print run's output document in the program directory, replaced by every run.
QString outputPath();

} // namespace TemplateDir
