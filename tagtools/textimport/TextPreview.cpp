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
    m_fields.clear();
    m_lineStarts.clear();
    m_longest.clear();
    m_columnCount = 0;
    m_quotesUnpaired = false;
    m_error.clear();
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
    QByteArray bytes = file.readAll();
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
    QByteArray sep = m_utf8 ? separator.toUtf8() : CodePage::toWindows1251(separator);
    if (!m_utf8 && CodePage::fromWindows1251(sep) != separator)
        sep.clear();
    if (split(sep, true))
        return true;
    if (m_error.isEmpty()) {
        // A quote that does not pair up: the whole file is read as typed.
        m_fields.clear();
        m_lineStarts.clear();
        m_longest.clear();
        m_columnCount = 0;
        m_quotesUnpaired = true;
        if (split(sep, false))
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

bool TextPreview::addField(int start, int length, bool quoted)
{
    const int column = int(m_fields.size()) - m_lineStarts.back() + 1;
    if (column > MaxColumns)
        return false;
    m_fields.push_back({start, quint32(length), quoted ? 1u : 0u});
    if (column > m_columnCount) {
        m_columnCount = column;
        m_longest.resize(size_t(column), 0);
    }
    int &longest = m_longest[size_t(column - 1)];
    if (length > longest)
        longest = std::max(longest, unitsOf(m_bytes.constData() + start, length));
    return true;
}

bool TextPreview::split(const QByteArray &separator, bool quoting)
{
    // Spans are ints; a text beyond that is refused by read() long before.
    const int size = int(std::min<qsizetype>(m_bytes.size(), std::numeric_limits<int>::max() - 1));
    const char *data = m_bytes.constData();
    const int sepLength = int(separator.size());
    const char sepFirst = sepLength > 0 ? separator.at(0) : '\0';
    const char *sep = separator.constData();
    auto atSeparator = [&](int pos) {
        return sepLength > 0 && data[pos] == sepFirst && pos + sepLength <= size
               && std::memcmp(data + pos, sep, size_t(sepLength)) == 0;
    };
    auto atLineEnd = [&](int pos) { return data[pos] == '\n' || data[pos] == '\r'; };
    auto skipLineEnd = [&](int pos) { return data[pos] == '\r' && pos + 1 < size && data[pos + 1] == '\n' ? pos + 2 : pos + 1; };
    auto tooWide = [&] {
        m_error = QStringLiteral("в строке %1 больше %2 полей; проверьте разделитель.").arg(lineCount()).arg(MaxColumns);
        return false;
    };

    int pos = m_begin;
    while (pos < size) {
        m_lineStarts.push_back(int(m_fields.size()));
        bool lineDone = false;
        while (!lineDone) {
            const int start = pos;
            bool quoted = false;
            if (quoting && pos < size && data[pos] == '"') {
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
                    return false;
                pos = q + 1;
                if (pos < size && !atSeparator(pos) && !atLineEnd(pos))
                    return false;
                quoted = true;
            }
            while (pos < size && !atSeparator(pos) && !atLineEnd(pos))
                ++pos;
            if (!addField(start, pos - start, quoted))
                return tooWide();
            if (pos >= size) {
                lineDone = true;
            } else if (atSeparator(pos)) {
                pos += sepLength;
                // A separator at the very end of the text still ends a field: an empty last field.
                if (pos >= size) {
                    if (!addField(pos, 0, false))
                        return tooWide();
                    lineDone = true;
                }
            } else {
                pos = skipLineEnd(pos);
                lineDone = true;
            }
        }
    }
    return true;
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
    const int end = line < lineCount() ? m_lineStarts[size_t(line)] : int(m_fields.size());
    return end - m_lineStarts[size_t(line - 1)];
}

const char *TextPreview::rawCell(int row, int column, int *length, bool *quoted) const
{
    if (column < 1 || column > fieldCount(row))
        return nullptr;
    const Field &f = m_fields[size_t(m_lineStarts[size_t(row - 1)] + column - 1)];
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
