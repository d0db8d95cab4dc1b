#pragma once

// What the cups-pdf queue of CupsTestQueue printed: the PDF of a job, its first page as a picture,
// and how alike two pages' ink is.

#include "tests/support/CupsTestQueue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>

// How alike two pages' ink is, from -1 to 1: the correlation of their ink over small blocks, so
// that the printer's own way of drawing glyphs and hairlines does not count.
inline double inkCorrelation(const QImage &a, const QImage &b)
{
    const QSize blocks(a.width() / 4, a.height() / 4);
    const QImage x = a.convertToFormat(QImage::Format_Grayscale8).scaled(blocks, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage y = b.convertToFormat(QImage::Format_Grayscale8).scaled(blocks, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    const double n = double(blocks.width()) * blocks.height();
    for (int row = 0; row < blocks.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        for (int col = 0; col < blocks.width(); ++col) {
            const double u = 255 - p[col], v = 255 - q[col];
            sx += u;
            sy += v;
            sxx += u * u;
            syy += v * v;
            sxy += u * v;
        }
    }
    const double cov = sxy / n - sx / n * sy / n;
    const double varX = sxx / n - sx / n * sx / n, varY = syy / n - sy / n * sy / n;
    return varX > 0 && varY > 0 ? cov / std::sqrt(varX * varY) : 0;
}

inline QDir printedFolder()
{
    return QDir(QDir::home().filePath(QStringLiteral("PDF")));
}

// The PDF the queue writes for the job of that name sent after the files before were there,
// once complete; empty when none came. Tests run side by side, each with a queue of its own.
inline QString waitForPrintedPdf(const QString &queue, const QString &job, const QStringList &before)
{
    const QDir out = printedFolder();
    QString landed;
    QElapsedTimer waited;
    waited.start();
    while (landed.isEmpty() && waited.elapsed() < 60000) {
        for (const QString &name : out.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time))
            if (!before.contains(name) && name.contains(job)) {
                landed = out.filePath(name);
                break;
            }
        QThread::msleep(200);
    }
    if (landed.isEmpty())
        return landed;
    // The printer writes the file while the job runs: wait for the queue to be empty and the
    // file to stop growing (a loaded machine takes its time).
    qint64 size = -1;
    while (waited.elapsed() < 120000) {
        QString jobs;
        CupsTestQueue::run(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue}, &jobs);
        const qint64 now = QFileInfo(landed).size();
        if (jobs.trimmed().isEmpty() && now > 0 && now == size)
            break;
        size = now;
        QThread::msleep(500);
    }
    return landed;
}

// The first page the queue printed, at 40 dots per inch: the queue turns text into outlines, so
// pages are compared as pictures.
inline QImage printedPage(const QString &landed)
{
    QTemporaryDir dir;
    if (CupsTestQueue::run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), landed, dir.filePath(QStringLiteral("page"))})
        != 0)
        return QImage();
    return QImage(dir.filePath(QStringLiteral("page.png")));
}
