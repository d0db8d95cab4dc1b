#pragma once

#include <QStringList>
#include <QTextStream>

/// pricella-cli render FILE OUT.pdf [--png PREFIX --dpi N]: lays a document out with our own
/// renderer and writes its pages as PDF (and, asked, as PNG pictures). Needs a QGuiApplication.
int runRenderCommand(const QStringList &args, QTextStream &out, QTextStream &err);
