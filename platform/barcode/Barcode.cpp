#include "Barcode.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// zint draws one module as two units of its vector output.
constexpr double UnitsPerModule = 2;
// Bars no shorter than this (units) whatever the picture's shape; below it a reader fails.
constexpr double MinBarUnits = 20;
constexpr int MaxPicturePixels = 10000;
constexpr int MaxCode128Length = 80;
constexpr int MaxQrBytes = 1000;

struct SymbolDeleter
{
    void operator()(zint_symbol *symbol) const { ZBarcode_Delete(symbol); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

bool allDigits(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// The EAN check digit of the digits before it: weights 3 and 1 from the right.
int eanCheckDigit(const QString &digits)
{
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const int digit = digits[digits.size() - 1 - i].unicode() - '0';
        sum += digit * (i % 2 == 0 ? 3 : 1);
    }
    return (10 - sum % 10) % 10;
}

QString eanValue(const QString &value, int length, const QString &typeText, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return QString();
    };
    if (!allDigits(value) || (value.size() != length - 1 && value.size() != length))
        return fail(QStringLiteral("для %1 нужно %2 или %3 цифр, а задано \"%4\"")
                        .arg(typeText)
                        .arg(length - 1)
                        .arg(length)
                        .arg(value.left(40)));
    const QString body = value.left(length - 1);
    const QChar check = QChar(QLatin1Char(char('0' + eanCheckDigit(body))));
    if (value.size() == length && value.back() != check)
        return fail(QStringLiteral("в \"%1\" неверная контрольная цифра: должна быть %2").arg(value, check));
    return body + check;
}

bool guiAvailable()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

Symbol encode(BarcodeType type, const QByteArray &data, float height, bool text, QString *error)
{
    Symbol symbol(ZBarcode_Create());
    if (!symbol) {
        if (error)
            *error = QStringLiteral("не хватает памяти");
        return {};
    }
    switch (type) {
    case BarcodeType::Ean13:
    case BarcodeType::Ean8:
        // The value carries its check digit already; its length tells EAN-8 from EAN-13.
        symbol->symbology = BARCODE_EANX_CHK;
        break;
    case BarcodeType::Code128:
        symbol->symbology = BARCODE_CODE128;
        break;
    case BarcodeType::Qr:
        symbol->symbology = BARCODE_QRCODE;
        break;
    }
    symbol->input_mode = UNICODE_MODE;
    // Cyrillic and the like go into a QR code as UTF-8, flagged so that readers know it.
    if (type == BarcodeType::Qr && std::any_of(data.begin(), data.end(), [](char c) { return uchar(c) >= 0x80; }))
        symbol->eci = 26;
    symbol->output_options = BARCODE_QUIET_ZONES;
    symbol->show_hrt = text ? 1 : 0;
    if (height > 0)
        symbol->height = height;
    const int result = ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const uchar *>(data.constData()),
                                                         int(data.size()), 0);
    if (result >= ZINT_ERROR || !symbol->vector) {
        if (error)
            *error = QStringLiteral("значение нельзя записать этим штрихкодом (%1)").arg(QString::fromUtf8(symbol->errtxt));
        return {};
    }
    return symbol;
}

// Bits x0..x1-1 of a row of a 1-bit picture, most significant bit first.
void fillSpan(uchar *line, int x0, int x1, bool on)
{
    for (int x = x0; x < x1;) {
        if (x % 8 == 0 && x + 8 <= x1) {
            line[x / 8] = on ? 0xff : 0x00;
            x += 8;
            continue;
        }
        const uchar bit = uchar(0x80 >> (x % 8));
        line[x / 8] = on ? uchar(line[x / 8] | bit) : uchar(line[x / 8] & ~bit);
        ++x;
    }
}

void drawText(QImage &image, const zint_vector_string &string, double ox, double oy, double scale)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(string.text), string.length);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(std::max(1, int(std::lround(string.fsize * scale))));
    QFontMetricsF metrics(font);
    // The text keeps to the width zint leaves for it between the guard bars.
    const double room = string.width > 0 ? string.width * scale : metrics.horizontalAdvance(text);
    if (metrics.horizontalAdvance(text) > room && room > 0) {
        font.setPixelSize(std::max(1, int(font.pixelSize() * room / metrics.horizontalAdvance(text))));
        metrics = QFontMetricsF(font);
    }
    const double width = metrics.horizontalAdvance(text);
    const double x = (ox + string.x) * scale;
    const double left = string.halign == 1 ? x : string.halign == 2 ? x - width : x - width / 2;
    const double baseline = (oy + string.y) * scale;
    const QRect box = QRectF(left, baseline - metrics.ascent(), width, metrics.ascent() + metrics.descent())
                          .toAlignedRect()
                          .intersected(image.rect());
    if (box.isEmpty())
        return;
    QImage strip(box.size(), QImage::Format_Grayscale8);
    strip.fill(255);
    {
        QPainter painter(&strip);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(left - box.left(), baseline - box.top()), text);
    }
    for (int y = 0; y < strip.height(); ++y) {
        const uchar *gray = strip.constScanLine(y);
        uchar *line = image.scanLine(box.top() + y);
        for (int x = 0; x < strip.width(); ++x) {
            if (gray[x] < 128)
                fillSpan(line, box.left() + x, box.left() + x + 1, true);
        }
    }
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

namespace Barcode {

QString namePrefix()
{
    return QStringLiteral("Штрихкод");
}

QString typeName(BarcodeType type)
{
    switch (type) {
    case BarcodeType::Ean13:
        return QStringLiteral("EAN13");
    case BarcodeType::Ean8:
        return QStringLiteral("EAN8");
    case BarcodeType::Code128:
        return QStringLiteral("Code128");
    case BarcodeType::Qr:
        return QStringLiteral("QR");
    }
    return {};
}

QStringList typeNames()
{
    return {typeName(BarcodeType::Ean13), typeName(BarcodeType::Ean8), typeName(BarcodeType::Code128),
            typeName(BarcodeType::Qr)};
}

std::optional<BarcodeType> typeFromName(const QString &word)
{
    for (BarcodeType type : {BarcodeType::Ean13, BarcodeType::Ean8, BarcodeType::Code128, BarcodeType::Qr}) {
        if (word.compare(typeName(type), Qt::CaseInsensitive) == 0)
            return type;
    }
    // "EAN-13" as people write it.
    QString plain = word;
    plain.remove(QLatin1Char('-'));
    if (plain != word)
        return typeFromName(plain);
    return std::nullopt;
}

QString pictureName(const QString &field, BarcodeType type)
{
    QString name = namePrefix() + QLatin1Char(' ') + field;
    if (type != BarcodeType::Ean13)
        name += QLatin1Char(' ') + typeName(type);
    return name;
}

std::optional<BarcodeSlot> parsePictureName(const QString &name)
{
    const QString text = name.simplified();
    const QString prefix = namePrefix() + QLatin1Char(' ');
    if (!text.startsWith(prefix, Qt::CaseInsensitive))
        return std::nullopt;
    BarcodeSlot slot;
    slot.field = text.mid(prefix.size());
    const qsizetype space = slot.field.lastIndexOf(QLatin1Char(' '));
    if (space > 0) {
        if (const std::optional<BarcodeType> type = typeFromName(slot.field.mid(space + 1))) {
            slot.type = *type;
            slot.field = slot.field.left(space);
        }
    }
    if (slot.field.isEmpty())
        return std::nullopt;
    return slot;
}

QString encodableValue(BarcodeType type, const QString &givenValue, QString *error)
{
    const QString value = givenValue.trimmed();
    if (value.isEmpty()) {
        if (error)
            *error = QStringLiteral("значение пустое");
        return {};
    }
    switch (type) {
    case BarcodeType::Ean13:
        return eanValue(value, 13, QStringLiteral("EAN-13"), error);
    case BarcodeType::Ean8:
        return eanValue(value, 8, QStringLiteral("EAN-8"), error);
    case BarcodeType::Code128: {
        const bool printable = std::all_of(value.begin(), value.end(), [](QChar c) {
            return (c.unicode() >= 0x20 && c.unicode() <= 0x7e) || (c.unicode() >= 0xa0 && c.unicode() <= 0xff);
        });
        if (!printable) {
            if (error)
                *error = QStringLiteral("в Code128 можно записать только латинские буквы, цифры и знаки, а задано \"%1\"")
                             .arg(value.left(40));
            return {};
        }
        if (value.size() > MaxCode128Length) {
            if (error)
                *error = QStringLiteral("для Code128 значение длиннее %1 знаков").arg(MaxCode128Length);
            return {};
        }
        return value;
    }
    case BarcodeType::Qr:
        if (value.toUtf8().size() > MaxQrBytes) {
            if (error)
                *error = QStringLiteral("для QR-кода значение длиннее %1 байт").arg(MaxQrBytes);
            return {};
        }
        return value;
    }
    return {};
}

QByteArray picture(BarcodeType type, const QString &givenValue, double widthPoints, double heightPoints, QString *error)
{
    const QString value = encodableValue(type, givenValue, error);
    if (value.isEmpty())
        return {};
    if (!(widthPoints > 0) || !(heightPoints > 0)) {
        if (error)
            *error = QStringLiteral("у рисунка штрихкода нет размера");
        return {};
    }
    const QByteArray data = value.toUtf8();
    const bool linear = type != BarcodeType::Qr;
    const bool text = linear && guiAvailable();
    const double aspect = heightPoints / widthPoints;

    Symbol symbol = encode(type, data, 0, text, error);
    if (!symbol)
        return {};
    if (linear) {
        // Bars as tall as the picture leaves room for beside the digits under them.
        const double width = symbol->vector->width;
        const double textUnits = symbol->vector->height - symbol->height * UnitsPerModule;
        const double bars = std::max(MinBarUnits, width * aspect - textUnits);
        symbol = encode(type, data, float(bars / UnitsPerModule), text, error);
        if (!symbol)
            return {};
    }
    const zint_vector &vector = *symbol->vector;

    // The canvas has the picture's shape; the symbol sits in its middle.
    const double canvasWidth = std::max<double>(vector.width, vector.height / aspect);
    const double canvasHeight = canvasWidth * aspect;
    const double wantedPixels = widthPoints / 72.0 * DotsPerInch;
    int pixelsPerModule = std::max(1, int(wantedPixels / (canvasWidth / UnitsPerModule)));
    while (pixelsPerModule > 1
           && std::max(canvasWidth, canvasHeight) * pixelsPerModule / UnitsPerModule > MaxPicturePixels)
        --pixelsPerModule;
    const double scale = pixelsPerModule / UnitsPerModule; // pixels per unit
    const int width = std::max(1, int(std::ceil(canvasWidth * scale)));
    const int height = std::max(1, int(std::lround(canvasHeight * scale)));
    // Whole modules from the left edge keep every bar the same number of pixels wide.
    const double ox = std::round((canvasWidth - vector.width) / 2 / UnitsPerModule) * UnitsPerModule;
    const double oy = (canvasHeight - vector.height) / 2;

    QImage image(width, height, QImage::Format_Mono);
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("не хватает памяти для рисунка штрихкода");
        return {};
    }
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    image.setDotsPerMeterX(int(std::lround(DotsPerInch / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(DotsPerInch / 0.0254)));
    for (const zint_vector_rect *r = vector.rectangles; r; r = r->next) {
        const bool on = r->colour != 8; // 8 is the background colour
        const int x0 = std::clamp(int(std::lround((ox + r->x) * scale)), 0, width);
        const int x1 = std::clamp(int(std::lround((ox + r->x + r->width) * scale)), 0, width);
        const int y0 = std::clamp(int(std::lround((oy + r->y) * scale)), 0, height);
        const int y1 = std::clamp(int(std::lround((oy + r->y + r->height) * scale)), 0, height);
        for (int y = y0; y < y1; ++y)
            fillSpan(image.scanLine(y), x0, x1, on);
    }
    if (text) {
        for (const zint_vector_string *s = vector.strings; s; s = s->next)
            drawText(image, *s, ox, oy, scale);
    }
    return png(image);
}

QByteArray emptyPicture()
{
    static const QByteArray bytes = [] {
        QImage image(1, 1, QImage::Format_Mono);
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        image.fill(0);
        return png(image);
    }();
    return bytes;
}

QString sampleValue(BarcodeType type)
{
    switch (type) {
    case BarcodeType::Ean13:
        return QStringLiteral("4601234567893");
    case BarcodeType::Ean8:
        return QStringLiteral("46012340");
    case BarcodeType::Code128:
        return QStringLiteral("PRICELLA-001");
    case BarcodeType::Qr:
        return QStringLiteral("Pricella");
    }
    return {};
}

QSizeF defaultSize(BarcodeType type)
{
    // EAN at about 80% of its nominal width with shortened bars, as shelf tags print them.
    switch (type) {
    case BarcodeType::Ean13:
        return {85, 45};
    case BarcodeType::Ean8:
        return {62, 45};
    case BarcodeType::Code128:
        return {100, 40};
    case BarcodeType::Qr:
        return {50, 50};
    }
    return {85, 45};
}

} // namespace Barcode
