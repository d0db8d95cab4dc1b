#pragma once

#include "shared/help/HelpLinks.h"

#include <QString>

class QWidget;

// The commands of the "Помощь" menu. The shell calls do not examine their outcome and show
// no message, as the browser or mail program reports its own troubles.

/// The addresses in force: the defaults overridden by links.txt in the program directory.
HelpLinks CurrentHelpLinks();

/// "Инструкция пользователю (коротко)": the short instructions window, modal.
void ShowShortInstructions(QWidget *parent);
/// "Инструкция пользователю (подробно)": opens programDir/help/hguide.htm in the browser.
/// A missing guide does nothing visible; returns whether the shell was asked.
bool OpenGuide(const QString &programDir);
/// "Задать вопрос автору": a new message to the e-mail address.
void MailToAuthor(const HelpLinks &links = CurrentHelpLinks());
/// "Получить новую версию программы": the product's page for new versions.
void OpenNewVersionPage(const HelpLinks &links = CurrentHelpLinks());
/// "О программе": the about box, modal.
void ShowAbout(QWidget *parent, const HelpLinks &links = CurrentHelpLinks());
