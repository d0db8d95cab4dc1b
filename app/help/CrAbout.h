#pragma once

#include "shared/help/HelpLinks.h"

#include <QDialog>

/// "О программе": the about box with the program's name, version and the maker's web address,
/// which opens in the browser when clicked.
class TCrAbout_ : public QDialog
{
    Q_OBJECT
public:
    explicit TCrAbout_(const HelpLinks &links, QWidget *parent = nullptr);
};
