#pragma once

#include <QString>
#include <QStringList>

/// The tag templates: the "*.doc" files of the directory "CNN" under the program directory.
namespace TemplateDir {

/// The template directory, created when missing; the empty text when it cannot be created.
QString path();
/// The template file names (without the directory), sorted; empty when there are none.
QStringList names();
/// The names of the "*.doc" files of a directory (letter case ignored), sorted as a list box
/// sorts: locale order, letter case ignored.
QStringList namesIn(const QString &directory);
/// The path of a template of the list: the directory, "/" and the name; empty without a directory.
QString templatePath(const QString &name);

/// The print run's output document in the program directory, replaced by every run.
QString outputPath();

} // namespace TemplateDir
