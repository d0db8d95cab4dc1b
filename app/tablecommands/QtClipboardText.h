#pragma once

#include "app/tablecommands/TableCommandsInterfaces.h"

/// ClipboardText over the system clipboard (QGuiApplication::clipboard()).
class QtClipboardText : public ClipboardText
{
public:
    /// The clipboard text with every bare line feed made a carriage return plus line feed.
    QString text() const override;
    void setText(const QString &text) override;

    /// Programs on Linux end copied lines with a bare line feed; the table commands split rows
    /// at carriage return plus line feed, as a Windows clipboard delivers them. A lone carriage
    /// return is left as it is.
    static QString WithCrLf(const QString &text);
};
