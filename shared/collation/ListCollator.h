#pragma once

#include <QCollator>
#include <QLocale>

/// The order of a sorted list box: the user's locale, letter case ignored, digits compared as
/// text (10, 100, 9). Latin names come before Cyrillic ones in every locale, as in a Windows
/// list box and in `ls`.
inline QCollator ListCollator(const QLocale &locale = QLocale())
{
    // The C locale has no collation: its sort keys are the bare code units, letter case and all.
    // The general Unicode order is the nearest to what such a user expects. The Cyrillic
    // locales' own collations differ from it only in putting their script before Latin.
    const bool general = locale.language() == QLocale::C || locale.script() == QLocale::CyrillicScript;
    QCollator collator(general ? QLocale(QLocale::English, QLocale::UnitedStates) : locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    return collator;
}
