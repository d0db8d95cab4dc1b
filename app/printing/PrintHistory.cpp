/*
 * Keeps in one SQLite table the field texts each row key was last printed with, and compares a
 * goods table with them to find and mark the rows that changed. open() comes first; the reading
 * and writing methods test m_open and m_missing before they look up the connection by its name.
 * find() and changedSince() share one prepared query in storedFields(), and record() writes the
 * same JSON text that changedSince() compares. ChangedRows() walks the table's cursor inside one
 * read transaction and returns a flag per data row, which ApplyChangedMarks() writes back in the
 * same order.
 */
#include "PrintHistory.h"

#include "app/goods/GoodsTable.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace {

const QString Driver = QStringLiteral("QSQLITE");

// SQLite's primary result codes as Qt reports them in nativeErrorCode().
const QString SqliteCorrupt = QStringLiteral("11");
const QString SqliteFull = QStringLiteral("13");
const QString SqliteNotADatabase = QStringLiteral("26");

// Qt registers connections by name for the whole process, and adding a name twice replaces the
// earlier connection. The atomic counter gives each call its own suffix, starting at 1, so two
// histories open at once do not share a connection.
QString newConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("pricella-print-history-%1").arg(++counter);
}

// Decides whether open() may move the file aside. Other errors, such as a full disk or a lock held
// too long, say nothing about the content, so they must not count here.
bool isDamage(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == SqliteCorrupt || code == SqliteNotADatabase;
}

// QJsonObject keeps its keys sorted, so the text does not depend on the changing order of QHash:
// equal fields give equal text, which the quick comparison in changedSince() needs.
QString fieldsText(const QHash<QString, QString> &fields)
{
    QJsonObject object;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        object.insert(it.key(), it.value());
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Text that is not a JSON object gives std::nullopt; a value in it that is not a string becomes an
// empty text.
std::optional<QHash<QString, QString>> parseFields(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    QHash<QString, QString> fields;
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        fields.insert(it.key(), it.value().toString());
    return fields;
}

} // namespace

int PrintHistory::keyColumn(const GoodsTable &table)
{
    // Column 0 holds the row's mark, so an index counts as found only above 0.
    const int code = table.FieldIndex(QStringLiteral("Код"));
    if (code > 0)
        return code;
    const int name = table.FieldIndex(QStringLiteral("Наименование"));
    return name > 0 ? name : -1;
}

PrintHistory::PrintHistory(QString path) : m_path(std::move(path)) {}

PrintHistory::~PrintHistory()
{
    disconnect();
}

QString PrintHistory::sqlError(const QString &what, const QSqlError &error) const
{
    // A page limit set by setPageLimit() ends in the same SQLite code as a full disk and so gets
    // the same wording. Otherwise the database's own text is preferred, and Qt's general text is
    // the fallback.
    const QString reason = error.nativeErrorCode() == SqliteFull ? QStringLiteral("на диске нет места")
                                                                  : error.databaseText().isEmpty() ? error.text()
                                                                                                   : error.databaseText();
    return QStringLiteral("%1 \"%2\": %3.").arg(what, QFileInfo(m_path).fileName(), reason);
}

bool PrintHistory::connect()
{
    // The name is stored before the open is tried, so that after a failed open disconnect() still
    // finds the connection and removes it.
    m_connection = newConnectionName();
    QSqlDatabase db = QSqlDatabase::addDatabase(Driver, m_connection);
    db.setDatabaseName(m_path);
    // The main window and pricella-cli may print at the same time.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        m_error = sqlError(QStringLiteral("Не удалось открыть историю печати"), db.lastError());
        return false;
    }
    return true;
}

void PrintHistory::disconnect()
{
    // The prepared query uses the connection, so it has to go before the connection is closed and
    // removed.
    m_find.reset();
    if (m_connection.isEmpty())
        return;
    {
        // The handle lives in a block of its own: removeDatabase() must run when no QSqlDatabase
        // copy is left, or Qt warns that the connection is still in use. The false argument keeps
        // the lookup from opening the database.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
    m_open = false;
}

// Sets damaged when the content is at fault and the file should be replaced; with false returned
// and damaged unset, the file stays where it is. The queries and the handle are locals, so they
// are gone when setAside() closes the connection.
bool PrintHistory::prepareSchema(bool &damaged)
{
    damaged = false;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery check(db);
    if (!check.exec(QStringLiteral("PRAGMA quick_check"))) {
        damaged = isDamage(check.lastError());
        m_error = sqlError(QStringLiteral("Не удалось прочитать историю печати"), check.lastError());
        return false;
    }
    if (!check.next() || check.value(0).toString() != QLatin1String("ok")) {
        damaged = true;
        return false;
    }
    QSqlQuery create(db);
    if (!create.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS printed_rows (key TEXT PRIMARY KEY NOT NULL, "
                                    "printed_at TEXT NOT NULL, fields TEXT NOT NULL)"))) {
        damaged = isDamage(create.lastError());
        m_error = sqlError(QStringLiteral("Не удалось подготовить историю печати"), create.lastError());
        return false;
    }
    // A table of that name with other columns is not our history.
    QSqlQuery columns(db);
    // LIMIT 0 makes SQLite resolve the three column names without reading a row.
    if (!columns.exec(QStringLiteral("SELECT key, printed_at, fields FROM printed_rows LIMIT 0"))) {
        damaged = true;
        return false;
    }
    return true;
}

bool PrintHistory::setAside()
{
    // The file is closed before it is renamed. From here on the object has no connection, and
    // open() must connect again.
    disconnect();
    QString target = m_path + QStringLiteral(".bad");
    // Each turn tests the name built by the turn before: with "x.bad" and "x.2.bad" taken, number
    // 2 builds "x.2.bad", number 3 builds "x.3.bad", and the loop ends there. The last name tried
    // is "x.9999.bad".
    for (int number = 2; QFileInfo::exists(target); ++number) {
        if (number > 9999) {
            m_error = QStringLiteral("Файл истории печати \"%1\" повреждён, а сохранить его копию нельзя: в папке уже "
                                     "слишком много копий повреждённых файлов.")
                          .arg(QFileInfo(m_path).fileName());
            return false;
        }
        target = m_path + QStringLiteral(".%1.bad").arg(number);
    }
    if (!QFile::rename(m_path, target)) {
        m_error = QStringLiteral("Файл истории печати \"%1\" повреждён и не может быть переименован в \"%2\".")
                      .arg(QFileInfo(m_path).fileName(), QFileInfo(target).fileName());
        return false;
    }
    // A journal left beside belongs to the damaged file; SQLite would play it into the new one.
    for (const QString &suffix : {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        // The suffix follows the new name, so the journal still matches the file set aside, as in
        // "x.bad-journal".
        if (QFileInfo::exists(m_path + suffix))
            QFile::rename(m_path + suffix, target + suffix);
    }
    m_notice = QStringLiteral("Файл истории печати %1 повреждён: история печати начата заново; повреждённый файл "
                              "сохранён как %2.")
                   .arg(QFileInfo(m_path).fileName(), QFileInfo(target).fileName());
    return true;
}

bool PrintHistory::open(bool readOnly)
{
    disconnect();
    m_notice.clear();
    m_error.clear();
    m_missing = false;
    // readOnly only decides what a missing file means; an existing one goes through the same
    // connection and schema steps in both modes.
    if (readOnly && !QFileInfo::exists(m_path)) {
        // Open and missing together mean an empty history without a connection: lookups find
        // nothing and set no error, size() is 0, and record() refuses.
        m_missing = true;
        m_open = true;
        return true;
    }
    if (!QSqlDatabase::isDriverAvailable(Driver)) {
        m_error = QStringLiteral("История печати недоступна: нет драйвера SQLite для Qt (пакет libqt6sql6-sqlite).");
        return false;
    }
    if (!connect())
        return false;
    bool damaged = false;
    if (prepareSchema(damaged)) {
        m_open = true;
        return true;
    }
    if (!damaged)
        return false;
    // The damaged file has left m_path, so this second connect() starts a new database there. It
    // is tried once; another failure ends the open.
    if (!setAside() || !connect())
        return false;
    if (!prepareSchema(damaged))
        return false;
    // The first attempt may have left its message in m_error. ChangedRows() takes a missing record
    // together with a non-empty error for a failed read, so the first key never printed would stop
    // it.
    m_error.clear();
    m_open = true;
    return true;
}

std::optional<QString> PrintHistory::storedFields(const QString &key)
{
    if (!m_open || m_missing)
        return std::nullopt;
    // Prepared at the first lookup and then reused with a new key bound, since ChangedRows() asks
    // once per keyed row. disconnect() drops it with its connection.
    if (!m_find) {
        m_find = std::make_unique<QSqlQuery>(QSqlDatabase::database(m_connection, false));
        m_find->prepare(QStringLiteral("SELECT printed_at, fields FROM printed_rows WHERE key = ?"));
    }
    m_find->bindValue(0, key);
    if (!m_find->exec()) {
        m_error = sqlError(QStringLiteral("Не удалось прочитать историю печати"), m_find->lastError());
        return std::nullopt;
    }
    // Finished either way: an open statement would keep the file locked against writers.
    if (!m_find->next()) {
        m_find->finish();
        return std::nullopt;
    }
    // Both values are copied out before finish(), which discards the current row. The date goes to
    // m_printedAt, where the next successful lookup overwrites it.
    m_printedAt = m_find->value(0).toString();
    QString fields = m_find->value(1).toString();
    m_find->finish();
    return fields;
}

std::optional<PrintedRow> PrintHistory::find(const QString &key)
{
    const std::optional<QString> text = storedFields(key);
    if (!text)
        return std::nullopt;
    // A record whose text cannot be parsed is reported like a key never printed, with no error
    // set.
    std::optional<QHash<QString, QString>> fields = parseFields(*text);
    if (!fields)
        return std::nullopt;
    return PrintedRow{key, QDateTime::fromString(m_printedAt, Qt::ISODate), *fields};
}

std::optional<bool> PrintHistory::changedSince(const GoodsTable &table, const QString &key)
{
    const std::optional<QString> text = storedFields(key);
    if (!text)
        return std::nullopt;
    // The same fields written the same way are the same texts; only a difference needs the
    // record read field by field (a field added to the table since counts as empty there).
    QHash<QString, QString> current;
    // Starts at 1 because column 0 is the mark: marking a row must not make it look changed.
    for (int col = 1; col < table.ColumnCount(); ++col)
        current.insert(table.FieldName(col), table.ValueAt(col));
    // Equal texts prove equal fields, but different texts do not prove a change. If the record
    // holds {"A":"5"} and the table now has A = 5 and a new empty field B, the texts differ, yet
    // differs() below returns false.
    if (fieldsText(current) == *text)
        return false;
    const std::optional<QHash<QString, QString>> fields = parseFields(*text);
    if (!fields)
        return std::nullopt;
    // The date is left empty because differs() reads only the fields.
    return differs(table, PrintedRow{key, {}, *fields});
}

bool PrintHistory::record(const std::vector<PrintedRow> &rows)
{
    if (!m_open || m_missing) {
        m_error = QStringLiteral("История печати \"%1\" не открыта для записи.").arg(QFileInfo(m_path).fileName());
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction()) {
        m_error = sqlError(QStringLiteral("Не удалось записать историю печати"), db.lastError());
        return false;
    }
    QSqlQuery insert(db);
    bool ok = insert.prepare(
        QStringLiteral("INSERT OR REPLACE INTO printed_rows (key, printed_at, fields) VALUES (?, ?, ?)"));
    // Stops at the first failed insert. If two rows share a key, the later one replaces the
    // earlier; with no rows an empty transaction is committed and the result is true.
    for (size_t i = 0; ok && i < rows.size(); ++i) {
        insert.bindValue(0, rows[i].key);
        // Stored in UTC to whole seconds, with the "Z" that lets find() read it back as UTC.
        insert.bindValue(1, rows[i].printed.toUTC().toString(Qt::ISODate));
        insert.bindValue(2, fieldsText(rows[i].fields));
        ok = insert.exec();
    }
    if (!ok) {
        // The error is read before finish(), which resets the query's last error.
        m_error = sqlError(QStringLiteral("Не удалось записать историю печати"), insert.lastError());
        insert.finish();
        db.rollback();
        return false;
    }
    insert.finish();
    if (!db.commit()) {
        m_error = sqlError(QStringLiteral("Не удалось записать историю печати"), db.lastError());
        db.rollback();
        return false;
    }
    return true;
}

void PrintHistory::beginRead()
{
    if (m_open && !m_missing)
        QSqlDatabase::database(m_connection, false).transaction();
}

void PrintHistory::endRead()
{
    if (!m_open || m_missing)
        return;
    // The statement is finished before the commit, so that no open read outlasts the transaction.
    // Nothing was written; the commit just ends the read.
    if (m_find)
        m_find->finish();
    QSqlDatabase::database(m_connection, false).commit();
}

qint64 PrintHistory::size()
{
    if (!m_open || m_missing)
        return 0;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM printed_rows")) || !query.next())
        return 0;
    return query.value(0).toLongLong();
}

void PrintHistory::setPageLimit(int pages)
{
    if (!m_open || m_missing)
        return;
    // SQLite keeps this limit per connection and not in the file, so it has to be set again after
    // each open().
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
}

std::optional<PrintedRow> PrintHistory::rowAtCursor(const GoodsTable &table, int keyCol, const QDateTime &printed)
{
    if (keyCol <= 0)
        return std::nullopt;
    // The key is trimmed here as in ChangedRows(), and both must stay alike or a stored record
    // would not be found: " 12 " is kept as "12". The field texts themselves are stored untrimmed.
    const QString key = table.ValueAt(keyCol).trimmed();
    if (key.isEmpty())
        return std::nullopt;
    PrintedRow row{key, printed, {}};
    for (int col = 1; col < table.ColumnCount(); ++col)
        row.fields.insert(table.FieldName(col), table.ValueAt(col));
    return row;
}

bool PrintHistory::differs(const GoodsTable &table, const PrintedRow &printed)
{
    for (int col = 1; col < table.ColumnCount(); ++col) {
        // value() gives a null string for a field the record lacks, and that equals an empty one.
        // Fields the record has but the table no longer does are not looked at.
        if (printed.fields.value(table.FieldName(col)) != table.ValueAt(col))
            return true;
    }
    return false;
}

std::optional<std::vector<bool>> ChangedRows(GoodsTable &table, const QString &historyPath, ChangedMarks &result,
                                             QString *notice, QString *error)
{
    result = {};
    const int keyCol = PrintHistory::keyColumn(table);
    if (keyCol < 0) {
        if (error)
            *error = QStringLiteral("В таблице нет поля \"Код\" или \"Наименование\": строки нельзя сравнить с "
                                    "напечатанными ценниками.");
        return std::nullopt;
    }
    PrintHistory history(historyPath);
    const bool opened = history.open(true);
    // Copied before the result is tested: the damaged file may already have been moved aside when
    // the new one fails to open, and the user should still be told.
    if (notice)
        *notice = history.notice();
    if (!opened) {
        if (error)
            *error = history.errorString();
        return std::nullopt;
    }
    std::vector<bool> changed;
    changed.reserve(size_t(table.RowCountWithHeader()));
    history.beginRead();
    // Ends the read transaction on the early return inside the loop too. It is declared after
    // history and so destroyed before it, while the connection is still open.
    struct EndRead
    {
        PrintHistory &history;
        ~EndRead() { history.endRead(); }
    } endRead{history};
    for (table.First(); !table.Eof(); table.Next()) {
        const QString key = table.ValueAt(keyCol).trimmed();
        if (key.isEmpty()) {
            ++result.withoutKey;
            // A row without a key still gets an entry, as ApplyChangedMarks() pairs flags with
            // rows by position alone.
            changed.push_back(false);
            continue;
        }
        const std::optional<bool> changedSince = history.changedSince(table, key);
        // No answer has two meanings: with an error text the read failed and the whole comparison
        // stops; without one the key has no usable record and the row counts as changed below.
        if (!changedSince && !history.errorString().isEmpty()) {
            if (error)
                *error = history.errorString();
            return std::nullopt;
        }
        const bool differs = !changedSince || *changedSince;
        result.marked += differs ? 1 : 0;
        changed.push_back(differs);
    }
    return changed;
}

void ApplyChangedMarks(GoodsTable &table, const std::vector<bool> &changed)
{
    size_t i = 0;
    // Replaces whatever mark a row had, a copy count included: flags {true, false} leave "+" and
    // an empty mark. Rows beyond the end of the flags keep theirs.
    for (table.First(); !table.Eof() && i < changed.size(); table.Next())
        table.SetValueAt(0, changed[i++] ? QStringLiteral("+") : QString());
}

bool MarkChangedRows(GoodsTable &table, const QString &historyPath, ChangedMarks &result, QString *notice,
                     QString *error)
{
    // All rows are compared before the first mark is written, so a read that fails halfway cannot
    // leave the table partly marked.
    const std::optional<std::vector<bool>> changed = ChangedRows(table, historyPath, result, notice, error);
    if (!changed)
        return false;
    ApplyChangedMarks(table, *changed);
    return true;
}

QString ChangedMarksText(const ChangedMarks &result, const GoodsTable &table)
{
    QString text = QStringLiteral("Изменились: %1").arg(result.marked);
    if (result.withoutKey > 0) {
        // Looked up again only to name the field in the message, so the table should be the one
        // the counts came from.
        const int keyCol = PrintHistory::keyColumn(table);
        text += QStringLiteral("\nСтрок с пустым полем \"%1\": %2; их нельзя сравнить с напечатанными, они не отмечены.")
                    .arg(keyCol > 0 ? table.FieldName(keyCol) : QString())
                    .arg(result.withoutKey);
    }
    return text;
}
