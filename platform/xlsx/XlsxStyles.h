#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

/// A font as a cell format refers to it.
struct XlsxFont
{
    QString name;
    double size = 11;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::optional<quint32> rgb; // none: the default text colour
    bool operator==(const XlsxFont &) const = default;
};

/// The styles part: number formats, fonts and cell formats. New formats are appended, so every
/// cell that refers to an existing one keeps its look.
class XlsxStyles
{
public:
    XlsxStyles();
    ~XlsxStyles();
    XlsxStyles(const XlsxStyles &) = delete;
    XlsxStyles &operator=(const XlsxStyles &) = delete;

    bool load(const QByteArray &xml, const QString &partName, QString &error);
    /// The styles of a new workbook: one font, one cell format.
    void createDefault();
    QByteArray save() const;
    bool isModified() const;

    /// The number format code of a cell format ("General" for an unknown index).
    QString numberFormatCode(int cellFormat) const;
    bool wrapText(int cellFormat) const;
    XlsxFont font(int cellFormat) const;
    /// A cell format like cellFormat but with text wrapping on or off; reuses one made before.
    int withWrapText(int cellFormat, bool wrap);
    /// A cell format like cellFormat but with the font; reuses fonts and formats made before.
    int withFont(int cellFormat, const XlsxFont &font);
    /// A cell format like cellFormat but with the number format code ("0.00"); a code that is
    /// neither built in nor in the part yet is added.
    int withNumberFormat(int cellFormat, const QString &code);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
