#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

/// The preset textures of a shape fill, numbered 1 to 24 as the word processor's object model
/// numbers them. The engine draws each itself: a seamless tile made by a fixed generator, the
/// same pixels on every run and machine.
namespace DocxTextures {

constexpr int Count = 24;

/// "Papyrus", "Canvas", ... "MediumWood"; empty outside 1 to 24.
QString name(int texture);
/// The number of a texture name (as name() gives it, any case), 0 when it is none.
int number(const QString &name);
/// The tile, 128 by 128 pixels at 96 dots per inch; a null image outside 1 to 24.
QImage tile(int texture);
/// The tile as PNG bytes.
QByteArray png(int texture);

/// The preset whose tile data is, byte for byte, 0 when it is none. Another program that keeps
/// a picture's bytes but renames its part (LibreOffice does) keeps the preset known this way.
int presetOf(const QByteArray &data);

/// Whether data is a picture a fill may hold (PNG, JPEG, GIF or BMP) that decodes in full.
/// On failure, reason says why in Russian.
bool isFillPicture(const QByteArray &data, QString *reason = nullptr);

} // namespace DocxTextures
