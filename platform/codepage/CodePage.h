#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

/// Conversions between QString and the single-byte code pages of the system's files:
/// Windows-1251 for everything the program writes, cp866 for old dBASE tables.
namespace CodePage {

/// Decodes Windows-1251 bytes. Every byte maps to one character, so decoding never fails.
QString fromWindows1251(const char *data, qsizetype size);
QString fromWindows1251(const QByteArray &bytes);
/// Encodes to Windows-1251: "₽" is written as "руб.", any other character the code page
/// cannot hold becomes one "?" (a character beyond U+FFFF, such as an emoji, included).
QByteArray toWindows1251(QStringView text);
/// Encodes one character; '?' when the code page has no byte for it.
char toWindows1251(QChar c);
/// Encodes into a buffer of at least text.size() bytes, one byte per UTF-16 unit, "?" for what
/// the code page cannot hold ("₽" too); returns the end of what was written. Texts that enter
/// the table pass through StorageCheck first, which writes the ruble sign out.
char *toWindows1251(QStringView text, char *out);

/// The ruble sign and the text it is stored as.
inline constexpr char16_t RubleSign = 0x20BD;
QString rubleText();

/// The characters of text that Windows-1251 has no byte for, each once, in the order they first
/// occur; a character beyond U+FFFF is one entry of two UTF-16 units. "₽" is listed too.
QStringList missingFromWindows1251(QStringView text);
/// The text as Windows-1251 will hold it: "₽" as "руб.", every other missing character as "?".
QString storableInWindows1251(QStringView text);

QString fromCp866(const QByteArray &bytes);
QByteArray toCp866(QStringView text);

/// What storing texts in Windows-1251, at most maxLength characters a cell, will change, gathered
/// over every text one action brings into the table (an edited cell, a paste, a clipboard or
/// file import), so that the user gets one message for it:
///
///     StorageCheck check;
///     for (...) table.SetFieldValue(name, check.enter(value));
///     if (check.needsMessage()) prompts.inform(check.message());
class StorageCheck
{
public:
    explicit StorageCheck(int maxLength = 255);

    /// Notes one text entering the table and returns it as it should enter: with "₽" written as
    /// "руб." (which the table can hold); other missing characters stay until the text is saved.
    QString enter(const QString &text);

    /// Missing characters other than "₽", in the order met (at most 20 are kept).
    QStringList characters() const { return m_characters; }
    /// How many characters will become "?".
    qsizetype replacedCount() const { return m_replaced; }
    /// How many ruble signs were written as "руб.".
    qsizetype rubleCount() const { return m_rubles; }
    /// How many entered texts are longer than maxLength and will be cut when saved.
    qsizetype cutCells() const { return m_cut; }
    /// True when something will be lost on saving (a "₽" written out alone shows in the cell).
    bool needsMessage() const { return m_replaced > 0 || m_cut > 0; }
    /// One Russian message naming what will be replaced and cut; empty when nothing will.
    QString message() const;

private:
    int m_maxLength;
    QStringList m_characters;
    qsizetype m_replaced = 0;
    qsizetype m_rubles = 0;
    qsizetype m_cut = 0;
};

} // namespace CodePage
