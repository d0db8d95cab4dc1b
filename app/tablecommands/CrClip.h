#pragma once

#include "app/tablecommands/TableCommandsInterfaces.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class GoodsTable;
class TMyStringGridCNN;
class QLabel;
class QPushButton;

/// The clipboard preview: the copied cells under the goods table's saved field names. The user
/// drags data columns under the right headers (the headers stay where they are, only the data
/// moves; Ctrl+Shift+Left/Right does the same from the keyboard) and may edit cells, then
/// confirms with "Вставить". It opens maximised.
class TCrClip_ : public QDialog
{
    Q_OBJECT
public:
    /// Shows preview; headers are applied again after every column move.
    TCrClip_(GoodsTable &preview, QList<PreviewHeader> headers, QWidget *parent = nullptr);

    TMyStringGridCNN *grid() const { return m_grid; }
    QPushButton *pasteButton() const { return m_paste; }
    QPushButton *cancelButton() const { return m_cancel; }

    static QString InstructionText();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restoreHeaders();
    void moveCurrentColumn(int step);

    GoodsTable &m_preview;
    QList<PreviewHeader> m_headers;
    TMyStringGridCNN *m_grid;
    QLabel *m_instruction;
    QPushButton *m_paste;
    QPushButton *m_cancel;
};

/// ClipboardPreview shown as TCrClip_, maximised and modal over the given window.
class ClipboardPreviewWindow : public ClipboardPreview
{
public:
    explicit ClipboardPreviewWindow(QWidget *owner = nullptr) : m_owner(owner) {}
    bool show(GoodsTable &preview, const QList<PreviewHeader> &headers) override;

private:
    QPointer<QWidget> m_owner;
};
