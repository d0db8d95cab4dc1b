#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

/// The name dialog of a new template, "Введите имя файла шаблона ценника.": the proposed name in
/// an edit, "OK" takes what was typed, "По умолчанию" keeps the proposal, Esc (or closing) makes
/// no template.
class TCrCNNName_ : public QDialog
{
    Q_OBJECT
public:
    TCrCNNName_(const QString &directory, const QString &proposedName, QWidget *parent = nullptr);

    /// The file name chosen: the typed one (".doc" added when missing) after "OK", the proposal
    /// after "По умолчанию", empty when the dialog was cancelled.
    QString name() const;
    QLineEdit *edit() const { return m_edit; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *defaultButton() const { return m_default; }
    /// Asked before "OK" replaces a template that exists; a message box unless set (tests).
    void setReplaceQuestion(std::function<bool(const QString &fileName)> ask) { m_askReplace = std::move(ask); }

    void accept() override;

private:
    void updateOkButton();

    QString m_directory;
    QString m_proposed;
    bool m_proposalChosen = false;
    QLineEdit *m_edit = nullptr;
    QLabel *m_problem = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_default = nullptr;
    std::function<bool(const QString &)> m_askReplace;
};

/// The full path a new template is saved under: the directory, "/" and the name of the name
/// dialog, which opens with the proposal NewTemplateName of the directory; empty when the user
/// cancelled it.
QString ProposeTemplateName(const QString &directory, QWidget *parent = nullptr);
