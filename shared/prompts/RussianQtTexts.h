#pragma once

#include <memory>

class QTranslator;

/// Qt's own texts in Russian (buttons, the file, colour, font and print dialogs) for as long as
/// the object lives: Qt's translation from its translations folder, and the few texts that
/// translation lacks (the file dialog's "Folder"). Installs nothing when the application has
/// them already, so a library called by the program leaves the program's translation alone.
class RussianQtTexts
{
public:
    RussianQtTexts();
    ~RussianQtTexts();
    RussianQtTexts(const RussianQtTexts &) = delete;
    RussianQtTexts &operator=(const RussianQtTexts &) = delete;

    /// Whether Qt's translation file was found and loaded (by this object or an earlier one).
    static bool loaded();

private:
    std::unique_ptr<QTranslator> m_qt;
    std::unique_ptr<QTranslator> m_missing;
};
