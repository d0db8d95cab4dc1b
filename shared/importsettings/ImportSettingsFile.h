#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

/// One field row of an import window as the settings file sees it: a goods-table field, whether it
/// is filled from the data file, and the chosen source column (0-based position in the window's
/// column list; -1 when none is chosen).
struct ImportFieldRow
{
    QString name;
    bool ticked = true;
    int column = 0;
    bool operator==(const ImportFieldRow &) const = default;
};

/// What ReadMapping found besides the field lines; each is set only when its entry was read.
struct ImportMappingExtras
{
    std::optional<int> startRow;
    std::optional<bool> save;
};

/// The import settings files of one library: one Windows-1251 key-TAB-value text per data file,
/// named after the data file's base name, in one directory under the program directory
/// (TXTLOAD for text files, DBFLOAD for database tables).
///
/// Reads never fail loudly: a missing file gives empty results. A file that exists but cannot be
/// read, holds control characters or has a field line that does not parse sets errorString()
/// for the window to show. Writes collect the whole file between
/// BeginWrite and EndWrite, and EndWrite replaces the old file atomically: a failed save keeps
/// the good file that was there.
class ImportSettingsFile
{
public:
    static constexpr const char *TextDirectory = "TXTLOAD";
    static constexpr const char *DatabaseDirectory = "DBFLOAD";
    /// Larger files are not settings files; reading one stops instead of filling memory.
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

    /// `directory` is the full path of TXTLOAD or DBFLOAD.
    explicit ImportSettingsFile(const QString &directory);
    /// The settings of a library in the program directory: `name` is TextDirectory or DatabaseDirectory.
    static ImportSettingsFile inProgramDir(const char *name);

    /// The settings file of a data file, given as a full path or a bare name; creates the
    /// directory when missing (a failure shows later as a missing file).
    QString SettingsPath(const QString &dataFile) const;
    /// True when the settings file exists and some line contains the key anywhere.
    bool HasKey(const QString &dataFile, const QString &key) const;
    /// The text after the first TAB of the last line that contains the key and a TAB; empty when none.
    QString ReadValue(const QString &dataFile, const QString &key) const;
    /// Applies the field lines, and the start row (when readStart) and save flag, to the rows.
    /// False when there is no settings file or a column or start row is not a number (then
    /// errorString() names the file and the line); what was applied before that stays applied.
    bool ReadMapping(const QString &dataFile, std::vector<ImportFieldRow> &rows, bool readStart,
                     ImportMappingExtras *extras = nullptr) const;

    /// Starts a new content for the data file's settings file; nothing is written before EndWrite.
    void BeginWrite(const QString &dataFile);
    /// The field lines of every row in order, then the start row (when writeStart) and the save flag.
    void WriteMapping(const std::vector<ImportFieldRow> &rows, int startRow, bool save, bool writeStart);
    /// One line: key, TAB, value.
    void WriteEntry(const QString &key, const QString &value);
    /// Replaces the settings file with what was written. On failure the old file stays, the
    /// result is false and errorString() holds the system's reason.
    bool EndWrite();

    /// The last failure, for the user; empty when the last read or write went well.
    QString errorString() const { return m_error; }

    // Parsing without files: these take the bytes of a settings file, for tests and fuzzing.
    /// The lines of a settings file, decoded from Windows-1251; CR LF and LF both end a line.
    static QStringList ParseLines(const QByteArray &bytes);
    static bool HasKeyIn(const QStringList &lines, const QString &key);
    static QString ReadValueIn(const QStringList &lines, const QString &key);
    /// When the lines hold field lines, a row without one is unticked. On a line that does not
    /// parse returns false with badLine (1-based) set to it.
    static bool ApplyMapping(const QStringList &lines, std::vector<ImportFieldRow> &rows, bool readStart,
                             ImportMappingExtras *extras, int *badLine = nullptr);
    /// The base name a data file's settings file is named after: no directory, no extension.
    static QString BaseName(const QString &dataFile);

    /// The settings file's lines, for callers that ask many keys at once; nullopt when it does
    /// not exist or cannot be read (then errorString() says why).
    std::optional<QStringList> ReadLines(const QString &dataFile) const;

private:

    QString m_directory;
    QString m_writePath;
    QByteArray m_pending;
    bool m_writing = false;
    mutable QString m_error;
};
