#include "TextPreview.h"

#include "platform/codepage/CodePage.h"

#include <QFile>
#include <QStringView>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Valid UTF-8 throughout, checked a megabyte at a time so that no decoded copy of the file is kept.
bool isValidUtf8(const char *data, qsizetype size)
{
    constexpr qsizetype Chunk = qsizetype(1) << 20;
    qsizetype at = 0;
    while (at < size) {
        qsizetype end = std::min(size, at + Chunk);
        // A chunk ends before an ASCII byte, never inside a sequence.
        while (end < size && uchar(data[end]) >= 0x80)
            ++end;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString part = utf8.decode(QByteArrayView(data + at, end - at));
        if (utf8.hasError())
            return false;
        at = end;
    }
    return true;
}

bool isAscii(const char *data, qsizetype size)
{
    return std::all_of(data, data + size, [](char c) { return uchar(c) < 0x80; });
}

// Inside the quotes "" is one quote; the closing quote ends the field.
QString unquoted(QStringView raw)
{
    QString value;
    value.reserve(raw.size());
    qsizetype i = 1;
    while (i < raw.size()) {
        if (raw[i] == u'"') {
            if (i + 1 < raw.size() && raw[i + 1] == u'"') {
                value.append(u'"');
                i += 2;
                continue;
            }
            break;
        }
        value.append(raw[i]);
        ++i;
    }
    return value;
}

// Splits one line of the text at a time, the same way when the file is first read and when a
// line is split again for its cells.
class LineScanner
{
public:
    static constexpr int Malformed = -1; // a quoted field that does not end where a field ends
    static constexpr int Stopped = -2;   // the field callback said stop

    LineScanner(const char *data, int size, const QByteArray &separator, bool quoting)
        : m_data(data)
        , m_size(size)
        , m_sep(separator.constData())
        , m_sepLength(int(separator.size()))
        , m_sepFirst(m_sepLength > 0 ? separator.at(0) : '\0')
        , m_quoting(quoting)
    {
    }

    /// Calls field(start, length, quoted) for each field of the line at pos, which must be before
    /// the end; returns where the next line starts, Malformed or Stopped.
    template<typename OnField>
    int line(int pos, OnField &&field) const
    {
        const char *data = m_data;
        const int size = m_size;
        while (true) {
            const int start = pos;
            bool quoted = false;
            if (m_quoting && pos < size && data[pos] == '"') {
                // The closing quote is one not followed by another; it must end the field.
                int q = pos + 1;
                bool closed = false;
                while (q < size) {
                    const char *next = static_cast<const char *>(std::memchr(data + q, '"', size_t(size - q)));
                    if (!next)
                        break;
                    q = int(next - data);
                    if (q + 1 < size && data[q + 1] == '"') {
                        q += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                if (!closed)
                    return Malformed;
                pos = q + 1;
                if (pos < size && !atSeparator(pos) && !atLineEnd(pos))
                    return Malformed;
                quoted = true;
            }
            while (pos < size) {
                pos = nextCandidate(pos);
                if (pos >= size || atSeparator(pos) || atLineEnd(pos))
                    break;
                ++pos;
            }
            if (!field(start, pos - start, quoted))
                return Stopped;
            if (pos >= size)
                return pos;
            if (!atSeparator(pos))
                return data[pos] == '\r' && pos + 1 < size && data[pos + 1] == '\n' ? pos + 2 : pos + 1;
            pos += m_sepLength;
            // A separator at the very end of the text still ends a field: an empty last field.
            if (pos >= size)
                return field(pos, 0, false) ? pos : Stopped;
        }
    }

private:
    bool atSeparator(int pos) const
    {
        return m_sepLength > 0 && m_data[pos] == m_sepFirst && pos + m_sepLength <= m_size
               && std::memcmp(m_data + pos, m_sep, size_t(m_sepLength)) == 0;
    }
    bool atLineEnd(int pos) const { return m_data[pos] == '\n' || m_data[pos] == '\r'; }
    // The first byte from pos on that may end a field (a line end or the separator's first
    // byte), or the end; eight bytes at a time, as long fields take most of a scan.
    int nextCandidate(int pos) const
    {
        constexpr quint64 Ones = 0x0101010101010101ull;
        constexpr quint64 Highs = 0x8080808080808080ull;
        auto holds = [](quint64 word, quint64 pattern) {
            const quint64 v = word ^ pattern;
            return ((v - Ones) & ~v & Highs) != 0;
        };
        const quint64 sep = Ones * uchar(m_sepFirst);
        while (pos + 8 <= m_size) {
            quint64 word;
            std::memcpy(&word, m_data + pos, 8);
            if (holds(word, Ones * '\n') || holds(word, Ones * '\r') || holds(word, sep))
                break;
            pos += 8;
        }
        while (pos < m_size && m_data[pos] != m_sepFirst && !atLineEnd(pos))
            ++pos;
        return pos;
    }

    const char *m_data;
    int m_size;
    const char *m_sep;
    int m_sepLength;
    char m_sepFirst;
    bool m_quoting;
};

// readAll() reserves the next power of two above the file's size, up to twice the memory the
// file needs; a file of known size is read into exactly its size, which is all readAll() reads.
QByteArray readWhole(QFile &file)
{
    const qint64 size = file.size();
    if (file.isSequential() || size <= 0)
        return file.readAll();
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(bytes.data() + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    bytes.truncate(qsizetype(got));
    return bytes;
}

} // namespace

QString TextPreview::decode(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (!isAscii(bytes.constData(), bytes.size()) && isValidUtf8(bytes.constData(), bytes.size()))
        return QString::fromUtf8(bytes);
    return CodePage::fromWindows1251(bytes);
}

void TextPreview::clear()
{
    m_bytes.clear();
    m_begin = 0;
    m_utf8 = false;
    m_validUtf8 = false;
    m_separator.clear();
    m_quoting = true;
    m_lineStarts.clear();
    m_longest.clear();
    m_columnCount = 0;
    m_quotesUnpaired = false;
    m_error.clear();
    m_splitLine = 0;
    m_splitFields.clear();
}

bool TextPreview::read(const QString &path, const QString &separator)
{
    clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Не удалось открыть файл %1: %2").arg(path, file.errorString());
        return false;
    }
    if (file.size() > MaxFileSize) {
        m_error = QStringLiteral("Файл %1 не загружен: он слишком велик (%2 МБ, а загружаются файлы не больше %3 МБ).")
                      .arg(path).arg(file.size() >> 20).arg(MaxFileSize >> 20);
        return false;
    }
    QByteArray bytes = readWhole(file);
    if (file.error() != QFileDevice::NoError) {
        m_error = QStringLiteral("Не удалось прочитать файл %1: %2").arg(path, file.errorString());
        return false;
    }
    if (!parse(std::move(bytes), separator)) {
        m_error = QStringLiteral("Файл %1 не загружен: %2").arg(path, m_error);
        return false;
    }
    return true;
}

bool TextPreview::parse(QByteArray bytes, const QString &separator)
{
    clear();
    m_bytes = std::move(bytes);
    const char *data = m_bytes.constData();
    const qsizetype size = m_bytes.size();
    if (m_bytes.startsWith("\xEF\xBB\xBF")) {
        m_begin = 3;
        m_utf8 = true;
        m_validUtf8 = isValidUtf8(data + 3, size - 3);
    } else if (!isAscii(data, size) && isValidUtf8(data, size)) {
        m_utf8 = true;
        m_validUtf8 = true;
    }
    return splitBytes(separator);
}

bool TextPreview::parseText(const QString &text, const QString &separator)
{
    clear();
    m_bytes = text.toUtf8();
    m_utf8 = true;
    m_validUtf8 = true;
    return splitBytes(separator);
}

bool TextPreview::splitBytes(const QString &separator)
{
    // The separator as the file spells it; one the file's code page cannot spell never occurs.
    m_separator = m_utf8 ? separator.toUtf8() : CodePage::toWindows1251(separator);
    if (!m_utf8 && CodePage::fromWindows1251(m_separator) != separator)
        m_separator.clear();
    if (split(true))
        return true;
    if (m_error.isEmpty()) {
        // A quote that does not pair up: the whole file is read as typed.
        m_lineStarts.clear();
        m_longest.clear();
        m_columnCount = 0;
        m_quotesUnpaired = true;
        if (split(false))
            return true;
    }
    const QString why = m_error;
    clear();
    m_error = why;
    return false;
}

int TextPreview::unitsOf(const char *data, int size) const
{
    if (!m_utf8)
        return size;
    if (!m_validUtf8)
        return size; // a byte is at most one character when sequences may be broken
    // UTF-16 units: one per sequence, two for the four-byte ones.
    int units = 0;
    for (int i = 0; i < size; ++i) {
        const uchar c = uchar(data[i]);
        units += (c & 0xC0) != 0x80;
        units += c >= 0xF0;
    }
    return units;
}

bool TextPreview::split(bool quoting)
{
    m_quoting = quoting;
    // Spans are ints; a text beyond that is refused by read() long before.
    const int size = int(std::min<qsizetype>(m_bytes.size(), std::numeric_limits<int>::max() - 1));
    const char *data = m_bytes.constData();
    const LineScanner scanner(data, size, m_separator, quoting);
    int pos = m_begin;
    while (pos < size) {
        m_lineStarts.push_back(pos);
        int column = 0;
        pos = scanner.line(pos, [&](int start, int length, bool) {
            if (++column > MaxColumns)
                return false;
            if (column > m_columnCount) {
                m_columnCount = column;
                m_longest.resize(size_t(column), 0);
            }
            int &longest = m_longest[size_t(column - 1)];
            if (length > longest)
                longest = std::max(longest, unitsOf(data + start, length));
            return true;
        });
        if (pos == LineScanner::Stopped) {
            m_error = QStringLiteral("в строке %1 больше %2 полей; проверьте разделитель.").arg(lineCount()).arg(MaxColumns);
            return false;
        }
        if (pos == LineScanner::Malformed)
            return false;
    }
    return true;
}

const std::vector<TextPreview::Field> &TextPreview::fieldsOf(int line) const
{
    if (line != m_splitLine) {
        m_splitFields.clear();
        const int size = int(std::min<qsizetype>(m_bytes.size(), std::numeric_limits<int>::max() - 1));
        const LineScanner scanner(m_bytes.constData(), size, m_separator, m_quoting);
        // The file split this way once without a refusal, so this line splits the same again.
        scanner.line(m_lineStarts[size_t(line - 1)], [this](int start, int length, bool quoted) {
            m_splitFields.push_back({start, quint32(length), quoted ? 1u : 0u});
            return true;
        });
        m_splitLine = line;
    }
    return m_splitFields;
}

QString TextPreview::detectSeparator(const QByteArray &bytes)
{
    // The first lines, cut at a whole line, as the preview would split them.
    const QString text = decode(bytes.left(64 * 1024));
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (lines.size() > 1 && bytes.size() > 64 * 1024)
        lines.removeLast();
    lines.removeAll(QString());
    if (lines.size() > 20)
        lines.resize(20);
    QString best;
    int bestFields = 1;
    for (const QString &candidate : {QStringLiteral(";"), QStringLiteral(","), QStringLiteral("\t")}) {
        TextPreview preview;
        if (!preview.parseText(lines.join(u'\n'), candidate) || preview.lineCount() == 0)
            continue;
        const int fields = preview.fieldCount(1);
        bool even = fields > 1;
        for (int line = 2; even && line <= preview.lineCount(); ++line)
            even = preview.fieldCount(line) == fields;
        if (even && fields > bestFields) {
            best = candidate;
            bestFields = fields;
        }
    }
    return best.isEmpty() ? QStringLiteral(",") : best;
}

int TextPreview::longestCell(int column) const
{
    return column >= 1 && column <= m_columnCount ? m_longest[size_t(column - 1)] : 0;
}

int TextPreview::fieldCount(int line) const
{
    if (line < 1 || line > lineCount())
        return 0;
    return int(fieldsOf(line).size());
}

const char *TextPreview::rawCell(int row, int column, int *length, bool *quoted) const
{
    if (column < 1 || row < 1 || row > lineCount())
        return nullptr;
    const std::vector<Field> &fields = fieldsOf(row);
    if (column > int(fields.size()))
        return nullptr;
    const Field &f = fields[size_t(column - 1)];
    *quoted = f.quoted;
    *length = int(f.length);
    return m_bytes.constData() + f.start;
}

QString TextPreview::decodeSpan(const char *data, qsizetype size) const
{
    return m_utf8 ? QString::fromUtf8(data, size) : CodePage::fromWindows1251(data, size);
}

QString TextPreview::cell(int row, int column) const
{
    int length = 0;
    bool quoted = false;
    const char *raw = rawCell(row, column, &length, &quoted);
    if (!raw)
        return QString();
    const QString text = decodeSpan(raw, length);
    return quoted ? unquoted(text) : text;
}

QString TextPreview::cellPrefix(int row, int column, int maxLength) const
{
    int length = 0;
    bool quoted = false;
    const char *raw = rawCell(row, column, &length, &quoted);
    if (!raw)
        return QString();
    // A character takes at most 4 bytes, and a quoted field may double each quote: these bytes
    // hold more than maxLength characters of the value.
    const qsizetype enough = (qsizetype(maxLength) * 2 + 2) * 4;
    if (length <= enough)
        return cell(row, column).left(maxLength);
    const QString text = decodeSpan(raw, enough);
    if (!quoted)
        return text.left(maxLength);
    return unquoted(text.left(qsizetype(maxLength) * 2 + 1) + u'"').left(maxLength);
}

QStringList TextPreview::line(int row) const
{
    QStringList fields;
    const int count = fieldCount(row);
    for (int column = 1; column <= count; ++column)
        fields.append(cell(row, column));
    return fields;
}
