#pragma once

#include <QFrame>
#include <QStringList>

#include <functional>

/// Breaks one text line for a control width pieces wide: a line narrower than the width stays
/// whole; a longer one breaks only at blanks, each blank staying at the end of its piece, taking
/// the longest piece that is narrower than the width. When no piece fits, the piece runs to the
/// first blank; a text without blanks stays whole however wide. measure gives a text's width.
QStringList BreakLines(const QString &line, int width,
                       const std::function<int(const QString &)> &measure);

/// The word-wrapping multi-line label of the help texts: each entry of LCaption is a paragraph,
/// drawn from the top with the control's font, broken at blanks to the control's width, one
/// font height per drawn line; what does not fit below is cut off. White, sunken and centred by
/// default, as a panel is; the help windows ask for left alignment and no bevel.
class TMyStaticText : public QFrame
{
    Q_OBJECT
public:
    explicit TMyStaticText(QWidget *parent = nullptr);

    QStringList LCaption() const { return m_lines; }
    /// Copies the lines and repaints.
    void setLCaption(const QStringList &lines);

    /// Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter.
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    /// The sunken bevel; off draws no frame.
    void setBevel(bool sunken);
    void setBackground(const QColor &color);

    /// The lines as they are drawn at the current width and font.
    QStringList DrawnLines() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_lines;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
};
