#pragma once

#include <QCollator>
#include <QLocale>

/// The order of a sorted list box: the user's locale, letter case ignored, digits compared as
/// text (10, 100, 9).
inline QCollator ListCollator(const QLocale &locale = QLocale())
{
    // The C locale has no collation: its sort keys are the bare code units, letter case and all.
    // The general Unicode order is the nearest to what such a user expects.
    QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                       : locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    return collator;
}
