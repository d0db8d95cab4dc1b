#pragma once

#include "DbTable.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <array>
#include <memory>
#include <vector>

/// The code page a dBASE table's text is written in, by its Windows number (866, 1251, 437,
/// 1252, ...; 10007 for Mac Cyrillic, 65001 for UTF-8). The two named values are the ones a
/// Russian shop's tables use and the user can pick; any other comes from the table's header.
enum class DbfCodePage : int { Windows1251 = 1251, Dos866 = 866 };

/// Where the code page in use came from.
enum class DbfCodePageSource { LanguageDriver, CodePageFile, Guessed, User };

/// The code page whose decoding of these bytes gives Cyrillic letters rather than box-drawing
/// or accented characters; Windows-1251 when both read alike (LibreOffice's default).
DbfCodePage guessDbfCodePage(const QByteArray &text);
/// The code page a dBASE language-driver byte stands for (the standard table of DOS, Windows
/// and Macintosh drivers), or std::nullopt for 0 and for drivers this reader cannot decode.
std::optional<DbfCodePage> dbfCodePageOfLanguageDriver(int languageDriver);
/// The code page a .cpg file beside the table names ("866", "ANSI 1251", "UTF-8"), if known.
std::optional<DbfCodePage> dbfCodePageOfCpgText(const QByteArray &text);
/// How the window names a code page: "Windows-1251", "DOS (866)", "Mac (кириллица)".
QString dbfCodePageName(DbfCodePage codePage);
/// Decodes bytes written in a code page; a byte the page does not define becomes U+FFFD.
QString decodeDbfText(DbfCodePage codePage, const char *data, int size);

/// One field of a dBASE table as its header describes it.
struct DbfField
{
    QString name;
    char type = 'C';
    int offset = 0;   // within the record, after the deletion flag
    int width = 0;
    int decimals = 0;
    int flags = 0;    // Visual FoxPro: 1 system field, 2 may be null, 4 binary
    int nullBit = -1;   // the field's bit in the null flags, or -1
    int lengthBit = -1; // a variable field's "shorter than its width" bit, or -1
    /// The null-flags field and Visual FoxPro's system fields are never shown.
    bool hidden() const { return type == '0' || (flags & 1) != 0; }
    /// Memo, general, picture and blob fields: held in the memo file beside the table.
    bool memo = false;
    /// Binary memo fields (general, picture, blob): kept by the table, not shown as text.
    bool binary = false;
    bool operator==(const DbfField &) const = default;
};

/// A dBASE or FoxPro table (.dbf) read directly: the "BDE" driver of the database import.
/// dBASE III, IV and 5, FoxBASE, FoxPro and Visual FoxPro tables with their memo files (.dbt,
/// .fpt) are read; dBASE II and dBASE 7 tables are refused by name. The whole file is checked
/// when it is opened (header, record length, every record in the file, every memo reference),
/// so a damaged table is refused before anything is read from it, never read in part.
/// Records are read one at a time from the file; only the list of live records is kept.
class DbfTable final : public DbTable
{
public:
    DbfTable();
    ~DbfTable() override;
    DbfTable(const DbfTable &) = delete;
    DbfTable &operator=(const DbfTable &) = delete;

    /// Opens the table at exactly this path, whatever its extension. On failure returns false
    /// and sets errorString(); the table is then empty.
    bool open(const QString &path, QChar decimalSeparator = u'.');
    void close();

    /// The shown fields: without the null flags and system fields.
    QStringList fieldNames() const override;
    int recordCount() const override;
    std::optional<QStringList> record(int index) override;
    QString errorString() const override { return m_error; }
    QStringList warnings() const override { return m_warnings; }

    /// Every field of the header, hidden ones included.
    const std::vector<DbfField> &fields() const { return m_fields; }
    /// The version byte of the header (byte 0).
    int version() const { return m_version; }
    /// The language-driver byte of the header (byte 29).
    int languageDriver() const { return m_languageDriver; }
    DbfCodePage codePage() const { return m_codePage; }
    /// The code page the table itself names (header or .cpg file), if any.
    std::optional<DbfCodePage> declaredCodePage() const { return m_declaredCodePage; }
    DbfCodePageSource codePageSource() const { return m_codePageSource; }
    /// Decodes text fields with this code page from now on.
    void setCodePage(DbfCodePage codePage);
    /// The memo file in use; empty when the table has no memo fields.
    QString memoPath() const { return m_memoPath; }

private:
    struct Header;
    bool readHeader(QFile &file, Header &header);
    bool readField(const char *descriptor, const Header &header, DbfField &field, QByteArray &rawName);
    bool openMemo();
    bool indexRecords(qint64 count);
    bool checkMemoReference(const DbfField &field, const char *record, qint64 recordNumber);
    bool chooseCodePage(const QByteArray &sample);
    QString fieldValue(const DbfField &field, const char *record) const;
    std::optional<qint64> memoBlock(const DbfField &field, const char *data) const;
    bool readMemo(qint64 block, QByteArray &data, QString *why) const;
    QString decode(const char *data, int size) const;
    bool isVisualFoxPro() const;
    bool fail(const QString &message);
    QString tableName() const;

    QFile m_file;
    QFile m_memo;
    enum class MemoKind { None, DbaseIII, DbaseIV, FoxPro };
    MemoKind m_memoKind = MemoKind::None;
    qint64 m_memoBlockSize = 512;
    qint64 m_memoSize = 0;
    QString m_memoPath;
    QString m_path;
    std::vector<DbfField> m_fields;
    std::vector<QByteArray> m_rawNames;
    std::vector<int> m_liveRecords;
    int m_headerLength = 0;
    int m_recordLength = 0;
    int m_nullFlagsOffset = -1;
    int m_nullFlagsWidth = 0;
    mutable QByteArray m_record;
    QChar m_decimalSeparator = u'.';
    int m_version = 0;
    int m_languageDriver = 0;
    DbfCodePage m_codePage = DbfCodePage::Windows1251;
    std::optional<DbfCodePage> m_declaredCodePage;
    DbfCodePageSource m_codePageSource = DbfCodePageSource::Guessed;
    QString m_error;
    QStringList m_warnings;
};

/// Entry point for fuzzing the reader: opens the .dbf at path and reads every record.
/// Returns the number of records read, or -1 when the table could not be opened.
int readWholeDbf(const QString &path);
