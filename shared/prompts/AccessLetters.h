#pragma once

class QString;
class QWidget;

/// Gives every button, check box and radio button of a window, and every label with a buddy
/// (the labels of a form layout get their fields as buddies), an access letter when its caption
/// has none: the first letter of a word not taken yet in that window, else any free letter.
/// Letters written into captions are kept. Runs again each time the window is shown, for
/// controls added meanwhile (fields named after a table's columns).
void GiveAccessLetters(QWidget *window);

/// A caption without its access letter mark ("&Отмена" reads "Отмена").
QString WithoutAccessLetter(const QString &caption);
