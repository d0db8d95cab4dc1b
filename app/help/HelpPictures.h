#pragma once

#include <QPixmap>

/// Small drawn pictures of the main window's mark, copies and find buttons, as the short
/// instructions show them beside their lines, and the picture of the about box.
enum class HelpPicture { Find, Copies, SetMarks, ClearMarks, InvertMarks, Tag };

/// 24 by 24 pixels, the Tag picture 65 by 66.
QPixmap DrawHelpPicture(HelpPicture picture);
