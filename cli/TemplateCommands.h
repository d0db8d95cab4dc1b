#pragma once

#include <QStringList>
#include <QTextStream>

/// pricella-cli template new|field|set|show --dir DIR ...: the template designer's operations
/// on the templates of DIR/CNN without windows (see usage()).
int runTemplateCommand(QStringList args, QTextStream &out, QTextStream &err);
