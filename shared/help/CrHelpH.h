#pragma once

#include <QDialog>

class TMyStaticText;

/// "Как создать/редактировать шаблон ценника...": how to build a tag template. Shown by the short
/// instructions of the program and by the template designer of TagTools.
class TCrHelpH_ : public QDialog
{
    Q_OBJECT
public:
    explicit TCrHelpH_(QWidget *parent = nullptr);

    /// The five paragraphs, one per line of the label.
    static QStringList Paragraphs();

private:
    void fitText();

    TMyStaticText *m_text = nullptr;
};

/// Creates the template help window, shows it modally and destroys it.
void ShowTemplateHelp(QWidget *parent);
