#include "DbfTable.h"

#include "platform/codepage/CodePage.h"

#include <QFile>
#include <QFileInfo>

#include <shapefil.h>

#include <array>
#include <cstdio>

namespace {

// shapelib's hooks carry no context, so the exact path and the error list of the one open in
// progress are kept per thread.
thread_local QByteArray t_openPath;
thread_local QByteArray t_openBase;
thread_local QStringList *t_shapelibErrors = nullptr;

// shapelib replaces any extension with ".dbf", then ".DBF", and looks for a ".cpg" file beside
// it. Only the exact file the user chose may be opened: "GOODS.Dbf" must not miss and
// "goods.txt" must not open "goods.dbf".
SAFile openExactFile(const char *requested, const char *access)
{
    const QByteArray name(requested);
    QByteArray actual;
    if (name.endsWith(".dbf"))
        actual = t_openPath;
    else if (name.endsWith(".cpg") || name.endsWith(".CPG"))
        actual = t_openBase + name.right(4);
    else
        return nullptr;
    std::FILE *file = std::fopen(actual.constData(), access);
    if (file)
        std::setvbuf(file, nullptr, _IOFBF, 1 << 16);
    return reinterpret_cast<SAFile>(file);
}

void collectShapelibError(const char *message)
{
    if (t_shapelibErrors)
        t_shapelibErrors->append(QString::fromLocal8Bit(message));
}

constexpr int FileHeaderSize = 32;
constexpr int FieldDescriptorSize = 32;
constexpr char HeaderTerminator = 0x0D;
constexpr int CodePageSampleRecords = 2000;
constexpr qsizetype CodePageSampleBytes = 256 * 1024;

int littleEndian16(const char *p)
{
    return static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8;
}

qint64 littleEndian32(const char *p)
{
    return static_cast<qint64>(static_cast<unsigned char>(p[0]))
        | static_cast<qint64>(static_cast<unsigned char>(p[1])) << 8
        | static_cast<qint64>(static_cast<unsigned char>(p[2])) << 16
        | static_cast<qint64>(static_cast<unsigned char>(p[3])) << 24;
}

bool isRussianLetter(char16_t c)
{
    return (c >= 0x0410 && c <= 0x044F) || c == 0x0401 || c == 0x0451;
}

// +1 for a byte that decodes to a Russian letter, -1 for any other character of the upper half
// (box drawing in cp866; Serbian letters, quotes and signs in Windows-1251).
std::array<int, 256> letterScores(DbfCodePage codePage)
{
    std::array<int, 256> scores{};
    for (int b = 0x80; b < 0x100; ++b) {
        const char byte = static_cast<char>(b);
        const QString decoded = codePage == DbfCodePage::Dos866
            ? CodePage::fromCp866(QByteArray(1, byte))
            : CodePage::fromWindows1251(&byte, 1);
        scores[b] = isRussianLetter(decoded.at(0).unicode()) ? 1 : -1;
    }
    return scores;
}

QByteArray trimmedField(const char *data, int width)
{
    int begin = 0;
    int end = width;
    while (end > begin && (data[end - 1] == ' ' || data[end - 1] == '\0'))
        --end;
    while (begin < end && data[begin] == ' ')
        ++begin;
    return QByteArray(data + begin, end - begin);
}

QString typeName(char type)
{
    return QString(QChar::fromLatin1(type >= 0x20 && type < 0x7F ? type : '?'));
}

} // namespace

DbfCodePage guessDbfCodePage(const QByteArray &text)
{
    static const std::array<int, 256> windows1251 = letterScores(DbfCodePage::Windows1251);
    static const std::array<int, 256> dos866 = letterScores(DbfCodePage::Dos866);
    qint64 score1251 = 0;
    qint64 score866 = 0;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        score1251 += windows1251[b];
        score866 += dos866[b];
    }
    return score866 > score1251 ? DbfCodePage::Dos866 : DbfCodePage::Windows1251;
}

std::optional<DbfCodePage> dbfCodePageOfLanguageDriver(int languageDriver)
{
    switch (languageDriver) {
    case 0x26: // Russian OEM
    case 0x65: // Russian MS-DOS
        return DbfCodePage::Dos866;
    case 0xC9: // Russian Windows
        return DbfCodePage::Windows1251;
    default:
        return std::nullopt;
    }
}

bool DbfField::isReadable() const
{
    return type == 'C' || type == 'N' || type == 'F' || type == 'D' || type == 'L';
}

struct DbfTable::Header
{
    qint64 fileSize = 0;
    qint64 recordsDeclared = 0;
    int headerLength = 0;
    int recordLength = 0;
    int languageDriver = 0;
    std::vector<DbfField> fields;
    std::vector<QByteArray> rawNames;
};

struct DbfTable::Handle
{
    DBFHandle dbf = nullptr;
    std::vector<QByteArray> rawNames;
    ~Handle()
    {
        if (dbf)
            DBFClose(dbf);
    }
};

DbfTable::DbfTable() = default;
DbfTable::~DbfTable() = default;

bool DbfTable::open(const QString &path, QChar decimalSeparator)
{
    close();
    m_path = path;
    m_decimalSeparator = decimalSeparator;
    Header header;
    if (!readHeader(path, header) || !openWithShapelib(path, header))
        return false;
    m_fields = header.fields;
    m_handle->rawNames = header.rawNames;
    m_languageDriver = header.languageDriver;
    const qint64 available = (header.fileSize - header.headerLength) / header.recordLength;
    if (header.recordsDeclared > available) {
        m_warnings.append(QStringLiteral("Таблица «%1»: в заголовке указано записей: %2, а в файле есть только %3; остальные не прочитаны.")
                              .arg(QFileInfo(path).fileName())
                              .arg(header.recordsDeclared)
                              .arg(available));
    }
    for (const DbfField &field : std::as_const(m_fields)) {
        if (!field.isReadable()) {
            m_warnings.append(QStringLiteral("Поле «%1» (тип %2) не читается и остаётся пустым.")
                                  .arg(QString::fromLatin1(header.rawNames[&field - m_fields.data()]), typeName(field.type)));
        }
    }
    const int count = static_cast<int>(std::min<qint64>(header.recordsDeclared, available));
    if (!indexLiveRecords(count))
        return false;
    return true;
}

void DbfTable::close()
{
    m_handle.reset();
    m_fields.clear();
    m_liveRecords.clear();
    m_error.clear();
    m_warnings.clear();
    m_languageDriver = 0;
}

bool DbfTable::fail(const QString &message)
{
    close();
    m_error = message;
    return false;
}

bool DbfTable::readHeader(const QString &path, Header &header)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Не удалось открыть файл «%1».").arg(name));
    header.fileSize = file.size();
    const QByteArray head = file.read(FileHeaderSize);
    if (head.size() < FileHeaderSize)
        return fail(QStringLiteral("Файл «%1» не является таблицей dBASE: он короче заголовка таблицы.").arg(name));
    header.recordsDeclared = littleEndian32(head.constData() + 4);
    header.headerLength = littleEndian16(head.constData() + 8);
    header.recordLength = littleEndian16(head.constData() + 10);
    header.languageDriver = static_cast<unsigned char>(head[29]);
    if (header.headerLength < FileHeaderSize + 1 || header.headerLength > header.fileSize) {
        return fail(QStringLiteral("Файл «%1» не является таблицей dBASE: длина заголовка (%2 байт) не подходит к размеру файла (%3 байт).")
                        .arg(name).arg(header.headerLength).arg(header.fileSize));
    }
    if (header.recordLength < 2)
        return fail(QStringLiteral("Файл «%1» не является таблицей dBASE: длина записи %2 байт.").arg(name).arg(header.recordLength));

    const QByteArray descriptors = file.read(header.headerLength - FileHeaderSize);
    int offset = 1;
    for (qsizetype at = 0; at + FieldDescriptorSize <= descriptors.size() && descriptors[at] != HeaderTerminator;
         at += FieldDescriptorSize) {
        const char *d = descriptors.constData() + at;
        DbfField field;
        const QByteArray rawName(d, static_cast<int>(qstrnlen(d, 11)));
        field.name = CodePage::fromWindows1251(rawName);
        field.type = d[11];
        // As shapelib reads it: character and other fields take byte 17 as the high byte of the width.
        if (field.type == 'N' || field.type == 'F') {
            field.width = static_cast<unsigned char>(d[16]);
            field.decimals = static_cast<unsigned char>(d[17]);
        } else {
            field.width = littleEndian16(d + 16);
        }
        field.offset = offset;
        if (field.width == 0)
            return fail(QStringLiteral("Таблица «%1»: поле «%2» имеет нулевую длину.").arg(name, field.name));
        if (offset + field.width > header.recordLength) {
            return fail(QStringLiteral("Таблица «%1»: поле «%2» не помещается в запись длиной %3 байт.")
                            .arg(name, field.name).arg(header.recordLength));
        }
        offset += field.width;
        header.fields.push_back(field);
        header.rawNames.push_back(rawName);
    }
    if (header.fields.empty())
        return fail(QStringLiteral("В таблице «%1» не описано ни одного поля.").arg(name));
    return true;
}

bool DbfTable::openWithShapelib(const QString &path, const Header &header)
{
    const QString name = QFileInfo(path).fileName();
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = openExactFile;
    hooks.Error = collectShapelibError;
    QStringList errors;
    t_openPath = QFile::encodeName(path);
    const qsizetype dot = path.lastIndexOf(u'.');
    t_openBase = QFile::encodeName(dot > path.lastIndexOf(u'/') ? path.left(dot) : path);
    t_shapelibErrors = &errors;
    DBFHandle dbf = DBFOpenLL(t_openPath.constData(), "rb", &hooks);
    t_shapelibErrors = nullptr;
    if (!dbf) {
        return fail(QStringLiteral("Таблица «%1» не открылась: файл повреждён или не является таблицей dBASE.").arg(name));
    }
    m_handle = std::make_unique<Handle>();
    m_handle->dbf = dbf;
    // The checks above were made on what this reader saw; shapelib must have read the same.
    bool same = dbf->nRecordLength == header.recordLength && dbf->nHeaderLength == header.headerLength
        && DBFGetFieldCount(dbf) >= static_cast<int>(header.fields.size());
    for (int i = 0; same && i < static_cast<int>(header.fields.size()); ++i) {
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(dbf, i, nullptr, &width, &decimals);
        same = width == header.fields[i].width && dbf->panFieldOffset[i] == header.fields[i].offset;
    }
    if (!same)
        return fail(QStringLiteral("Таблица «%1»: заголовок таблицы повреждён.").arg(name));
    return true;
}

bool DbfTable::indexLiveRecords(int available)
{
    const QString name = QFileInfo(m_path).fileName();
    QByteArray sample;
    m_liveRecords.reserve(available);
    for (int record = 0; record < available; ++record) {
        const char *tuple = DBFReadTuple(m_handle->dbf, record);
        if (!tuple) {
            m_warnings.append(QStringLiteral("Таблица «%1»: записи начиная с %2-й не прочитаны.").arg(name).arg(record + 1));
            break;
        }
        if (tuple[0] == '*')
            continue;
        m_liveRecords.push_back(record);
        if (m_liveRecords.size() <= CodePageSampleRecords && sample.size() < CodePageSampleBytes) {
            for (const DbfField &field : std::as_const(m_fields)) {
                if (field.type == 'C')
                    sample.append(tuple + field.offset, field.width);
            }
        }
    }
    if (const auto declared = dbfCodePageOfLanguageDriver(m_languageDriver)) {
        m_codePage = *declared;
        m_codePageSource = DbfCodePageSource::LanguageDriver;
    } else if (const char *cpg = DBFGetCodePage(m_handle->dbf); cpg && !QByteArray(cpg).startsWith("LDID/")) {
        const QByteArray text = QByteArray(cpg).trimmed().toUpper();
        if (text.endsWith("866")) {
            m_codePage = DbfCodePage::Dos866;
            m_codePageSource = DbfCodePageSource::CodePageFile;
        } else if (text.endsWith("1251")) {
            m_codePage = DbfCodePage::Windows1251;
            m_codePageSource = DbfCodePageSource::CodePageFile;
        } else {
            m_codePage = guessDbfCodePage(sample);
            m_codePageSource = DbfCodePageSource::Guessed;
        }
    } else {
        m_codePage = guessDbfCodePage(sample);
        m_codePageSource = DbfCodePageSource::Guessed;
    }
    setCodePage(m_codePage);
    return true;
}

void DbfTable::setCodePage(DbfCodePage codePage)
{
    if (codePage != m_codePage)
        m_codePageSource = DbfCodePageSource::User;
    m_codePage = codePage;
    if (!m_handle)
        return;
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i].name = decode(m_handle->rawNames[i].constData(), static_cast<int>(m_handle->rawNames[i].size()));
}

QStringList DbfTable::fieldNames() const
{
    QStringList names;
    names.reserve(static_cast<qsizetype>(m_fields.size()));
    for (const DbfField &field : m_fields)
        names.append(field.name);
    return names;
}

int DbfTable::recordCount() const
{
    return static_cast<int>(m_liveRecords.size());
}

std::optional<QStringList> DbfTable::record(int index)
{
    if (!m_handle || index < 0 || index >= recordCount()) {
        m_error = QStringLiteral("Таблица «%1»: записи %2 нет.").arg(QFileInfo(m_path).fileName()).arg(index + 1);
        return std::nullopt;
    }
    const char *tuple = DBFReadTuple(m_handle->dbf, m_liveRecords[index]);
    if (!tuple) {
        m_error = QStringLiteral("Таблица «%1»: запись %2 не прочитана; файл изменился или повреждён.")
                      .arg(QFileInfo(m_path).fileName()).arg(index + 1);
        return std::nullopt;
    }
    QStringList values;
    values.reserve(static_cast<qsizetype>(m_fields.size()));
    for (const DbfField &field : m_fields)
        values.append(fieldValue(field, tuple));
    return values;
}

QString DbfTable::fieldValue(const DbfField &field, const char *record) const
{
    const char *data = record + field.offset;
    switch (field.type) {
    case 'C': {
        const QByteArray text = trimmedField(data, field.width);
        return decode(text.constData(), static_cast<int>(text.size()));
    }
    case 'N':
    case 'F': {
        const QByteArray digits = trimmedField(data, field.width);
        // Blanks are a null number; asterisks mark a value too wide for the field.
        if (digits.isEmpty() || digits.startsWith('*'))
            return {};
        return DbValueText::number(QString::fromLatin1(digits), m_decimalSeparator);
    }
    case 'D': {
        const QByteArray text = trimmedField(data, field.width);
        if (text.isEmpty() || text.count('0') == text.size())
            return {};
        if (text.size() == 8) {
            bool ok = true;
            int parts[3] = {};
            const int lengths[3] = {4, 2, 2};
            for (int i = 0, at = 0; i < 3 && ok; at += lengths[i], ++i)
                parts[i] = text.mid(at, lengths[i]).toInt(&ok);
            const QDate date(parts[0], parts[1], parts[2]);
            if (ok && date.isValid())
                return DbValueText::date(date);
        }
        return decode(text.constData(), static_cast<int>(text.size()));
    }
    case 'L':
        switch (data[0]) {
        case 'T': case 't': case 'Y': case 'y':
            return QString::fromUtf16(DbValueText::True);
        case 'F': case 'f': case 'N': case 'n':
            return QString::fromUtf16(DbValueText::False);
        default:
            return {};
        }
    default:
        return {};
    }
}

QString DbfTable::decode(const char *data, int size) const
{
    if (m_codePage == DbfCodePage::Dos866)
        return CodePage::fromCp866(QByteArray::fromRawData(data, size));
    return CodePage::fromWindows1251(data, size);
}

int readWholeDbf(const QString &path)
{
    DbfTable table;
    if (!table.open(path))
        return -1;
    int read = 0;
    for (int i = 0; i < table.recordCount(); ++i) {
        if (table.record(i))
            ++read;
    }
    return read;
}
