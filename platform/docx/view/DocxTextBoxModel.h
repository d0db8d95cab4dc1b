#pragma once

#include <QByteArray>
#include <QImage>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class QTextDocument;

/// A text box's text (its w:txbxContent: paragraphs and tables with merged cells) as a
/// QTextDocument to be edited in place, and written back as markup. Paragraphs, rows and cells
/// the editing left alone are written back as they were read; a changed paragraph keeps its
/// paragraph properties and each run its own run properties, with only what was changed set.
/// Positions map to the engine's story offsets (each paragraph ends in one character; a
/// picture, one character here, counts none there).
class DocxTextBoxModel
{
public:
    /// Layout units per point: text is laid out at four times its size, for exact positions.
    static constexpr double Scale = 4;

    DocxTextBoxModel();
    ~DocxTextBoxModel();
    DocxTextBoxModel(const DocxTextBoxModel &) = delete;
    DocxTextBoxModel &operator=(const DocxTextBoxModel &) = delete;

    /// The package's styles and theme parts, for what the text inherits.
    void setStyles(const QByteArray &styles, const QByteArray &theme);
    /// Where the pictures of the text come from: the image a relationship id of the document
    /// part names, null when it cannot be read. Inline pictures show at their size and are
    /// written back as they were read.
    void setPictures(std::function<QImage(const QString &relationshipId)> pictures);
    /// Reads the markup laid out in a frame of the given size and text insets, in points.
    /// False (errorString() says why) for text the editor cannot hold, such as nested tables.
    bool load(const QByteArray &markup, QSizeF frame, QMarginsF insets, bool gridlines);
    QString errorString() const;
    QTextDocument *document() const;

    QByteArray markup() const;
    /// The engine's story offset of a document position, and back.
    qsizetype storyOffset(int position) const;
    int documentPosition(qsizetype offset) const;
    /// Pads rows to their least height after the text changed; true when it changed padding.
    bool fitRows();

    /// The Office font name of a character format (the document shows its metric twin).
    static QString fontName(const class QTextCharFormat &format);
    /// A character format change that names an Office font.
    static void setFontName(QTextCharFormat &format, const QString &officeName);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
