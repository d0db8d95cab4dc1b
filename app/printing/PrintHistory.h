#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class GoodsTable;
class QSqlError;
class QSqlQuery;

/// What one row's last printed tag showed: the text of every field, and when it was printed.
struct PrintedRow
{
    QString key;
    QDateTime printed;
    QHash<QString, QString> fields; // field name to its text as the table held it
    bool operator==(const PrintedRow &) const = default;
};

/// The print history "printed.sqlite" of the program directory: for each row key the field
/// texts of its last printed tag and the date of that print, one record per key, so the file
/// grows with the goods and not with the prints. Every write is one SQLite transaction: a kill
/// or a full disk leaves the history as it was before the print.
class PrintHistory
{
public:
    /// The key field: "Код" when the table has it, else "Наименование"; -1 without either.
    static int keyColumn(const GoodsTable &table);

    explicit PrintHistory(QString path);
    ~PrintHistory();
    PrintHistory(const PrintHistory &) = delete;
    PrintHistory &operator=(const PrintHistory &) = delete;

    /// Opens the file, creating it unless readOnly (then a missing file is an empty history and
    /// stays missing). A damaged file is moved aside as NAME.bad (NAME.2.bad, ... when taken) and
    /// a new history begins: then true, and notice() says so for the user. False when the file
    /// cannot be opened or created; errorString() says why.
    bool open(bool readOnly = false);
    /// The message about a damaged file set aside by open(); empty when there was none.
    QString notice() const { return m_notice; }
    QString errorString() const { return m_error; }

    /// The record of a key; std::nullopt when it was never printed or the history could not be
    /// read (then errorString() is set).
    std::optional<PrintedRow> find(const QString &key);
    /// Writes the rows in one transaction, each replacing its key's record. On failure (a full
    /// disk, a read-only file) nothing is written, false is returned and errorString() says why.
    bool record(const std::vector<PrintedRow> &rows);
    /// Whether the cursor row's field texts differ from the key's record; std::nullopt when the
    /// key was never printed or the history could not be read (then errorString() is set).
    std::optional<bool> changedSince(const GoodsTable &table, const QString &key);
    /// Runs the finds up to endRead() in one read transaction, so that SQLite does not lock and
    /// check the file again for each; writers elsewhere wait meanwhile.
    void beginRead();
    void endRead();
    /// Records in the file.
    qint64 size();

    /// Bounds the file to this many database pages: a write past it fails as on a full disk.
    void setPageLimit(int pages);

    /// The record to write for the table's cursor row; std::nullopt when its key is empty.
    static std::optional<PrintedRow> rowAtCursor(const GoodsTable &table, int keyCol, const QDateTime &printed);
    /// True when the cursor row's field texts differ from the record's (a field the record
    /// lacks counts as empty).
    static bool differs(const GoodsTable &table, const PrintedRow &printed);

private:
    /// The stored fields text of a key, through one prepared query.
    std::optional<QString> storedFields(const QString &key);
    bool connect();
    void disconnect();
    bool prepareSchema(bool &damaged);
    bool setAside();
    QString sqlError(const QString &what, const QSqlError &error) const;

    QString m_path;
    QString m_connection;
    std::unique_ptr<QSqlQuery> m_find;
    bool m_open = false;
    bool m_missing = false; // opened read-only without a file
    QString m_printedAt;    // of the record storedFields() read last
    QString m_notice;
    QString m_error;
};

/// What "Отметить изменившиеся" did.
struct ChangedMarks
{
    int marked = 0;     // rows marked "+": changed since their last print, or never printed
    int withoutKey = 0; // rows left unmarked because their key field is empty
};

/// For every data row whether it changed since its last printed tag or was never printed (rows
/// with an empty key are not: they cannot be told apart); std::nullopt, with error set, when
/// the table has no key field or the history cannot be read. *notice receives the message about
/// a damaged history file set aside. The table's record cursor moves; nothing else changes.
std::optional<std::vector<bool>> ChangedRows(GoodsTable &table, const QString &historyPath, ChangedMarks &result,
                                             QString *notice, QString *error);
/// Marks "+" the rows that changed and empties the mark of every other row.
void ApplyChangedMarks(GoodsTable &table, const std::vector<bool> &changed);
/// Both steps; false when ChangedRows fails, the table untouched.
bool MarkChangedRows(GoodsTable &table, const QString &historyPath, ChangedMarks &result, QString *notice,
                     QString *error);
/// "Изменились: N", and a line on the rows without a key when there are any.
QString ChangedMarksText(const ChangedMarks &result, const GoodsTable &table);
