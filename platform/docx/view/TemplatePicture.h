#pragma once

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QWidget>

#include <utility>

/// A picture of a template's tag (its first shape) beside the template list, drawn up to the
/// tag's true size, optionally with texts of the tag replaced (a row's values in place of its
/// fields). Pictures are made again only when the file or the texts change; a template that
/// cannot be read shows a plain frame saying "нет изображения".
class TemplatePicture : public QWidget
{
    Q_OBJECT
public:
    /// Text of the tag to find, and what shows in its place.
    using Filling = QList<std::pair<QString, QString>>;

    explicit TemplatePicture(QWidget *parent = nullptr);

    /// Shows the template at path with the filling; an empty path clears the picture.
    void showTemplate(const QString &path, const Filling &filling = {});
    /// The picture shown now; null when "нет изображения" is shown.
    QImage picture() const { return m_picture; }
    /// The tag's size on the screen at its true size; the largest the widget grows to.
    QSize trueSize() const;
    /// A bound below the true size, for a place that has less room.
    void setLargestSize(const QSize &size);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(80, 60); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Kept
    {
        QDateTime modified;
        qint64 size = 0;
        Filling filling;
        QImage picture;
    };
    QHash<QString, Kept> m_kept;
    QImage m_picture;
    QString m_path;
    QSize m_largest = QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
};
