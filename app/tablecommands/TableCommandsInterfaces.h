#pragma once

#include <QList>
#include <QString>

#include <optional>

class GoodsTable;

/// The system clipboard as plain text. The program implements it with QClipboard
/// (QtClipboardText), tests with a string.
class ClipboardText
{
public:
    virtual ~ClipboardText() = default;
    /// The clipboard's text, line ends as carriage return plus line feed; empty when it holds none.
    virtual QString text() const = 0;
    /// Empties the clipboard and puts one text on it.
    virtual void setText(const QString &text) = 0;
};

/// Asks how many tags to print for one row. The program shows TCrMetka_ (MetkaCopiesAsker).
class CopiesAsker
{
public:
    virtual ~CopiesAsker() = default;
    /// The number entered, or std::nullopt when the user closed the dialog with "Закрыть".
    virtual std::optional<int> askCopies() = 0;
};

/// One column header of the clipboard preview: its text and its width in pixels.
struct PreviewHeader
{
    QString text;
    int width = 100;
    bool operator==(const PreviewHeader &) const = default;
};

/// Shows the clipboard preview and lets the user move its data columns under the right headers.
/// The program shows TCrClip_ (ClipboardPreviewWindow).
class ClipboardPreview
{
public:
    virtual ~ClipboardPreview() = default;
    /// Shows the preview table modally; headers is the header list the window re-applies after
    /// every column move. The user may edit cells and move columns of preview. Returns true
    /// when the window was closed with "Вставить".
    virtual bool show(GoodsTable &preview, const QList<PreviewHeader> &headers) = 0;
};
