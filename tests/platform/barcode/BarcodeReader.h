#pragma once

// Reading barcodes back from pictures with zbarimg (Debian zbar-tools), as a scanner would.

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

inline bool barcodeReaderInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty();
}

/// "EAN-13:4006381333931" and the like, one per symbol found in the picture files, sorted.
inline QStringList readBarcodes(const QStringList &pictures)
{
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), QStringList{QStringLiteral("-q")} + pictures);
    if (!zbar.waitForFinished(60000)) {
        zbar.kill();
        zbar.waitForFinished();
        return {};
    }
    QStringList found = QString::fromUtf8(zbar.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    found.sort();
    return found;
}
