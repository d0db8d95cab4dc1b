#pragma once

#include <QString>
#include <QStringList>

/// How core code talks to the user without knowing about windows: the windows answer with
/// message boxes and input dialogs, tests and the command-line tool with scripted answers.
class Prompts
{
public:
    virtual ~Prompts() = default;
    /// A Yes/No question with the caption "Внимание!"; true on Yes.
    virtual bool confirm(const QString &text) = 0;
    /// A message with the caption "Внимание!" and one OK button.
    virtual void inform(const QString &text) = 0;
    /// An input box; returns false on Cancel and leaves text unchanged.
    virtual bool askText(const QString &title, const QString &prompt, QString &text) = 0;
};

/// Answers every question the same way and records what was said; for tests and batch jobs.
class ScriptedPrompts : public Prompts
{
public:
    bool confirm(const QString &text) override
    {
        questions.append(text);
        return confirmAnswer;
    }
    void inform(const QString &text) override { messages.append(text); }
    bool askText(const QString &title, const QString &prompt, QString &text) override
    {
        questions.append(title + QLatin1Char('|') + prompt);
        if (!textAnswered)
            return false;
        text = textAnswer;
        return true;
    }

    bool confirmAnswer = true;
    bool textAnswered = true;
    QString textAnswer;
    QStringList questions;
    QStringList messages;
};
