#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

/// One entry of the settings table: a Russian key, its type ("boolean", "string", "integer")
/// and its value of that type.
struct TuneEntry
{
    QString key;
    QString type;
    QVariant value;
    bool operator==(const TuneEntry &) const = default;
};

/// The program's settings table, persisted in tune.txt: 21 typed entries in a fixed order (the
/// 19 of every version, then the price list's fields per editor; a file without those reads as
/// before, leaving their defaults).
class TTunes
{
public:
    static constexpr int EntryCount = 21;

    /// Every entry gets its key, type and default.
    void ResetSettings();
    /// Applies the lines of the file over the entries; a missing file changes nothing.
    void ReadSettingsFile(const QString &path);
    /// Writes the whole table in Windows-1251 with CR LF, atomically: a failed write keeps the
    /// old file, returns false and, when error is given, stores the message for the user there.
    bool WriteSettingsFile(const QString &path, QString *error = nullptr) const;
    /// The text WriteSettingsFile writes.
    QByteArray Serialize() const;
    /// Applies Windows-1251 settings text over the entries; any bytes are accepted, lines
    /// that are no known "key=value" are skipped. Fuzzers call this one.
    void Apply(const QByteArray &bytes);

    /// The value of the entry with exactly that key; an invalid QVariant for an unknown key.
    QVariant GetSetting(const QString &key) const;
    /// Stores the value unchanged; an unknown key changes nothing.
    void SetSetting(const QString &key, const QVariant &value);

    bool GetBool(const QString &key) const { return GetSetting(key).toBool(); }
    int GetInt(const QString &key) const { return GetSetting(key).toInt(); }
    QString GetString(const QString &key) const { return GetSetting(key).toString(); }

    int Count() const { return int(m_entries.size()); }
    const std::vector<TuneEntry> &Entries() const { return m_entries; }

    /// Reads a decimal integer the way the file allows: blanks before it, none after.
    static bool ParseInteger(const QString &text, int &value);

private:
    TuneEntry *find(const QString &key);
    std::vector<TuneEntry> m_entries;
};

/// The style text of a font: "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut" for the styles
/// it has, joined without separators; reading finds each name anywhere in the text.
struct FontStyle
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QString text() const;
    static FontStyle fromText(const QString &text);
    bool operator==(const FontStyle &) const = default;
};

namespace TuneKeys {
inline const QString HintPanel = QStringLiteral("Окно подсказок");
inline const QString DefaultTemplate = QStringLiteral("Ценник по умолчанию");
inline const QString WindowLeft = QStringLiteral("Левая координата главного окна");
inline const QString WindowTop = QStringLiteral("Верхняя координата главного окна");
inline const QString WindowWidth = QStringLiteral("Ширина главного окна");
inline const QString WindowHeight = QStringLiteral("Высота главного окна");
inline const QString WindowState = QStringLiteral("Статус главного окна");
inline const QString XlsFile = QStringLiteral("Загрузка из файла XLS");
inline const QString TxtFile = QStringLiteral("Загрузка из файла TXT");
inline const QString TableColor = QStringLiteral("Цвет главной таблицы");
inline const QString FontName = QStringLiteral("Шрифт главной таблицы -> Имя");
inline const QString FontCharset = QStringLiteral("Шрифт главной таблицы -> Набор символов");
inline const QString FontColor = QStringLiteral("Шрифт главной таблицы -> Цвет");
inline const QString FontSize = QStringLiteral("Шрифт главной таблицы -> Размер");
inline const QString FontStyle = QStringLiteral("Шрифт главной таблицы -> Стиль");
inline const QString DbfFile = QStringLiteral("Загрузка из файла DBF");
inline const QString PrintToPrinter = QStringLiteral("Вывод на принтер");
inline const QString PrintPause = QStringLiteral("Пауза диалога вывода на принтер");
inline const QString NoMarkDialogs = QStringLiteral("Отключить диалоги меток");
// The fields last chosen for a price list, names separated by tabs.
inline const QString PriceListWordFields = QStringLiteral("Поля прайс-листа Word");
inline const QString PriceListExcelFields = QStringLiteral("Поля прайс-листа Excel");
} // namespace TuneKeys

/// The field names kept under a price-list key (a tab between names), and back.
QStringList PriceListFieldsFromSetting(const QString &value);
QString PriceListFieldsSetting(const QStringList &fields);
