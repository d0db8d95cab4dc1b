#pragma once

#include "DesignerDialogs.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QToolButton;

/// What the simple and the extended designer window share: the word processor started with the
/// window and quit when it closes, the template opened on showing, "Создать новый шаблон", the
/// help button, the field list and the closing question. Both stay above other windows, except
/// while a colour or picture dialog of theirs is open.
class DesignerWindow : public QDialog
{
    Q_OBJECT
public:
    static const QString Caption;

    explicit DesignerWindow(QWidget *parent = nullptr);
    ~DesignerWindow() override;

    /// False when the word processor could not be started: the message was shown and the
    /// window must not be opened.
    bool started() const { return m_started; }
    void setTemplatePath(const QString &path) { m_templatePath = path; }
    QString templatePath() const { return m_templatePath; }
    /// Replaces the entries of the field list.
    void setFieldList(const QStringList &fields);
    QComboBox *fieldList() const { return m_fieldList; }
    QToolButton *helpButton() const { return m_helpButton; }
    /// Tests answer the window's questions and dialogs.
    void setDialogs(std::unique_ptr<DesignerDialogs> dialogs) { m_dialogs = std::move(dialogs); }

    /// "Создать новый шаблон".
    void CreateNewTemplate();
    /// "Создать новый шаблон" → "По листу этикеток…": a template for a sheet of the catalogue.
    void CreateSheetTemplate();
    /// The template help window, modally.
    void ShowHelp();

    /// Every way the window ends goes through the closing question.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    /// Enter belongs to the field it is typed in, or to the focused button: never to a button
    /// the dialog picked as its default ("Создать новый шаблон").
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    /// Coming back from the document window, where the frame may have been moved or resized.
    void changeEvent(QEvent *event) override;

    DesignerDialogs &dialogs() { return *m_dialogs; }
    /// The extended window reads the frame into its controls.
    virtual void frameChanged() {}
    /// "Установите курсор в область рамки ценника!"
    void sayCursorOutsideFrame();
    QToolButton *makeHelpButton(QWidget *parent);
    /// The arrow beside "Создать новый шаблон" with its menu: an empty template or one for a
    /// sheet of labels.
    QToolButton *makeNewTemplateMenu(QWidget *parent);
    /// Runs a dialog with the window an ordinary one, so that the dialog is not hidden under it.
    template <typename Dialog>
    auto withoutStayingOnTop(Dialog dialog)
    {
        setStaysOnTop(false);
        auto result = dialog();
        setStaysOnTop(true);
        return result;
    }

    QComboBox *m_fieldList = nullptr;

private:
    void setStaysOnTop(bool on);
    void placeBesideTheDocument();
    void openTemplate();
    /// The closing sequence over every open document; false when a save failed and the window stays.
    bool finish();

    std::unique_ptr<DesignerDialogs> m_dialogs;
    QString m_templatePath;
    QToolButton *m_helpButton = nullptr;
    bool m_started = false;
    bool m_shown = false;
    bool m_finished = false;
};
