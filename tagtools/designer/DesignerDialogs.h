#pragma once

#include <QString>

#include <optional>
#include <vector>

class QWidget;
struct LabelSheet;

/// The questions, messages and standard dialogs of the designer windows. The windows show them
/// through WindowDialogs; tests answer them.
class DesignerDialogs
{
public:
    virtual ~DesignerDialogs() = default;
    /// A message with one OK button.
    virtual void message(const QString &caption, const QString &text) = 0;
    /// A Yes/No question; true on Yes.
    virtual bool question(const QString &caption, const QString &text) = 0;
    /// The path a new template is saved under, given the proposed one (the name dialog).
    virtual QString templatePath(const QString &proposedPath) = 0;
    /// A colour as 0x00BBGGRR, std::nullopt when the dialog was cancelled.
    virtual std::optional<quint32> colour() = 0;
    /// A picture file's path, empty when the dialog was cancelled.
    virtual QString picture() = 0;
    /// The name of the sheet of labels chosen from the catalogue, empty when cancelled.
    virtual QString labelSheet(const std::vector<LabelSheet> & /*sheets*/) { return {}; }
};

/// The designer's dialogs as message boxes, the name dialog, the colour dialog and the picture
/// open dialog with its preview, each over the owner.
class WindowDialogs : public DesignerDialogs
{
public:
    explicit WindowDialogs(QWidget *owner) : m_owner(owner) {}
    void message(const QString &caption, const QString &text) override;
    bool question(const QString &caption, const QString &text) override;
    QString templatePath(const QString &proposedPath) override;
    std::optional<quint32> colour() override;
    QString picture() override;
    QString labelSheet(const std::vector<LabelSheet> &sheets) override;

private:
    QWidget *m_owner;
};
