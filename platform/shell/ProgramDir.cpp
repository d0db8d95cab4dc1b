#include "ProgramDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

QString &overrideDir()
{
    static QString dir;
    return dir;
}

bool isWritableDir(const QString &dir)
{
    QTemporaryFile probe(dir + QStringLiteral("/.pricella-write-test-XXXXXX"));
    return probe.open();
}

// Programs and libraries run from the installed folder; a user's copy of them would only go
// stale after an upgrade.
bool isProgram(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArrayLiteral("\x7f" "ELF");
}

// Copies what is not there yet; never overwrites the user's own files.
void seed(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else if (!QFileInfo::exists(target) && !isProgram(source))
            QFile::copy(source, target);
    }
}

} // namespace

namespace ProgramDir {

QString resolve(const QString &executableDir, const QString &userDir)
{
    if (isWritableDir(executableDir))
        return executableDir;
    seed(executableDir, userDir);
    return userDir;
}

// The import libraries carry their own copy of this module; the application object is what
// they share with the program, so an override set by the program reaches them through it.
constexpr char SharedProperty[] = "pricellaProgramDir";

QString path()
{
    if (!overrideDir().isEmpty())
        return overrideDir();
    if (QCoreApplication *app = QCoreApplication::instance()) {
        const QString shared = app->property(SharedProperty).toString();
        if (!shared.isEmpty())
            return shared;
    }
    static const QString resolved = [] {
        const QString exeDir = QCoreApplication::applicationDirPath();
        const QString userDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                + QStringLiteral("/pricella");
        return resolve(exeDir, userDir);
    }();
    return resolved;
}

void setOverride(const QString &dir)
{
    overrideDir() = dir.isEmpty() ? QString() : QDir(dir).absolutePath();
    if (QCoreApplication *app = QCoreApplication::instance())
        app->setProperty(SharedProperty, overrideDir());
}

QString file(const QString &name)
{
    return path() + QLatin1Char('/') + name;
}

QString subdirectory(const QString &name)
{
    const QString dir = file(name);
    if (!QDir().mkpath(dir))
        return QString();
    return dir;
}

} // namespace ProgramDir
