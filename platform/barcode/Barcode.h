#pragma once

#include <QByteArray>
#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QPainter;
class QRectF;

enum class BarcodeType { Ean13, Ean8, Code128, Qr };

/// A picture of a template that stands for a barcode: the print run draws, in its place and at
/// its size, the barcode of the row's value of the field.
struct BarcodeSlot
{
    QString field;
    BarcodeType type = BarcodeType::Ean13;
    bool operator==(const BarcodeSlot &) const = default;
};

/// Barcode names, checks and pictures. Pictures are 1-bit PNG files drawn at printer resolution
/// with whole pixels per module, so that every output (our view, PDF, printers, LibreOffice)
/// shows bars of the same width.
namespace Barcode {

/// The first word of a barcode picture's name: "Штрихкод".
QString namePrefix();
/// "EAN13", "EAN8", "Code128", "QR", as a picture's name ends.
QString typeName(BarcodeType type);
QStringList typeNames();
/// The type a name's last word gives, case aside; std::nullopt for none.
std::optional<BarcodeType> typeFromName(const QString &word);

/// "Штрихкод FIELD" with " TYPE" for any type but EAN-13.
QString pictureName(const QString &field, BarcodeType type);
/// The slot a picture's name describes: "Штрихкод", a field name (which may hold blanks) and
/// optionally a type; std::nullopt for any other name.
std::optional<BarcodeSlot> parsePictureName(const QString &name);

/// The text that goes into the symbol: EAN values get their check digit (12 or 7 digits) or
/// have it checked (13 or 8). Empty, with *error in Russian, for a value that cannot be encoded.
QString encodableValue(BarcodeType type, const QString &value, QString *error);

/// A barcode as the picture shows it, in the picture's pixels: rectangles painted in order
/// (dark ones, and light ones that clear), then the digits, one glyph each, at their baselines.
struct Drawing
{
    struct Rect
    {
        QRect rect;
        bool dark = true;
    };
    struct Glyph
    {
        QChar character;
        QPointF baseline; // left end of the baseline
    };
    struct Text
    {
        int pixelSize = 0;
        std::vector<Glyph> glyphs;
    };
    QSize size;
    std::vector<Rect> rects;
    std::vector<Text> texts;
};

/// The drawing of the barcode for a place of width by height points; std::nullopt, with *error
/// in Russian, for a value that cannot be encoded. Digits need a QGuiApplication (fonts);
/// without one there are only bars.
std::optional<Drawing> drawing(BarcodeType type, const QString &value, double widthPoints, double heightPoints,
                               QString *error);
/// The drawing as a 1-bit PNG at DotsPerInch.
QByteArray picture(const Drawing &drawing);
/// The same barcode as vectors: bars as rectangles and digits as text, the picture's pixels
/// stretched over target as the picture would be, on white.
void paint(QPainter &painter, const QRectF &target, const Drawing &drawing);

/// The picture of the barcode for a place of width by height points. Empty, with *error in
/// Russian, for a value that cannot be encoded. Digits under the bars need a QGuiApplication
/// (fonts); without one only the bars are drawn.
QByteArray picture(BarcodeType type, const QString &value, double widthPoints, double heightPoints, QString *error);

/// A transparent picture for a tag whose value cannot be encoded.
QByteArray emptyPicture();

/// A sample barcode of the type, shown in a template in place of the row's value.
QString sampleValue(BarcodeType type);
/// A sensible size in points of a barcode of the type on a tag.
QSizeF defaultSize(BarcodeType type);

/// Resolution of the pictures, dots per inch.
constexpr double DotsPerInch = 300;

} // namespace Barcode
