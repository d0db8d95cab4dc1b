#include "TextPreview.h"

#include "platform/codepage/CodePage.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

QString TextPreview::decode(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; });
    if (!ascii) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(bytes);
        if (!utf8.hasError())
            return text;
    }
    return CodePage::fromWindows1251(bytes);
}

void TextPreview::clear()
{
    m_text.clear();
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
    QString text;
    {
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            m_error = QStringLiteral("Не удалось прочитать файл %1: %2").arg(path, file.errorString());
            return false;
        }
        text = decode(bytes);
    }
    if (!parseText(std::move(text), separator)) {
        m_error = QStringLiteral("Файл %1 не загружен: %2").arg(path, m_error);
        return false;
    }
    return true;
}

bool TextPreview::parse(const QByteArray &bytes, const QString &separator)
{
    return parseText(decode(bytes), separator);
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
    longest = std::max(longest, length);
    return true;
}

bool TextPreview::parseText(QString text, const QString &separator)
{
    clear();
    m_text = std::move(text);
    if (split(separator, true))
        return true;
    if (m_error.isEmpty()) {
        // A quote that does not pair up: the whole file is read as typed.
        m_fields.clear();
        m_lineStarts.clear();
        m_longest.clear();
        m_columnCount = 0;
        m_quotesUnpaired = true;
        if (split(separator, false))
            return true;
    }
    const QString why = m_error;
    clear();
    m_error = why;
    return false;
}

bool TextPreview::split(const QString &separator, bool quoting)
{
    // Spans are ints; a text beyond that is refused by read() long before.
    const int size = int(std::min<qsizetype>(m_text.size(), std::numeric_limits<int>::max() - 1));
    const QChar *data = m_text.constData();
    const int sepLength = int(separator.size());
    const QChar sepFirst = sepLength > 0 ? separator.at(0) : QChar();
    auto atSeparator = [&](int pos) {
        return sepLength > 0 && data[pos] == sepFirst && pos + sepLength <= size
               && QStringView(data + pos, sepLength) == separator;
    };
    auto atLineEnd = [&](int pos) { return data[pos] == u'\n' || data[pos] == u'\r'; };
    auto skipLineEnd = [&](int pos) { return data[pos] == u'\r' && pos + 1 < size && data[pos + 1] == u'\n' ? pos + 2 : pos + 1; };
    auto tooWide = [&] {
        m_error = QStringLiteral("в строке %1 больше %2 полей; проверьте разделитель.").arg(lineCount()).arg(MaxColumns);
        return false;
    };

    int pos = 0;
    while (pos < size) {
        m_lineStarts.push_back(int(m_fields.size()));
        bool lineDone = false;
        while (!lineDone) {
            const int start = pos;
            bool quoted = false;
            if (quoting && pos < size && data[pos] == u'"') {
                // The closing quote is one not followed by another; it must end the field.
                int q = pos + 1;
                bool closed = false;
                while (q < size) {
                    if (data[q] == u'"') {
                        if (q + 1 < size && data[q + 1] == u'"') {
                            q += 2;
                            continue;
                        }
                        closed = true;
                        break;
                    }
                    ++q;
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

QStringView TextPreview::rawCell(int row, int column, bool *quoted) const
{
    if (column < 1 || column > fieldCount(row))
        return {};
    const Field &f = m_fields[size_t(m_lineStarts[size_t(row - 1)] + column - 1)];
    *quoted = f.quoted;
    return QStringView(m_text.constData() + f.start, qsizetype(f.length));
}

QString TextPreview::cell(int row, int column) const
{
    bool quoted = false;
    const QStringView raw = rawCell(row, column, &quoted);
    if (!quoted)
        return raw.toString();
    // Inside the quotes "" is one quote; the closing quote ends the field.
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

QString TextPreview::cellPrefix(int row, int column, int maxLength) const
{
    bool quoted = false;
    const QStringView raw = rawCell(row, column, &quoted);
    // A quoted field is at most as long as its span, "" counting twice.
    if (!quoted)
        return raw.left(maxLength).toString();
    if (raw.size() <= qsizetype(maxLength) * 2 + 2)
        return cell(row, column).left(maxLength);
    TextPreview part;
    part.m_text = raw.left(qsizetype(maxLength) * 2 + 1).toString() + u'"';
    part.m_lineStarts.push_back(0);
    part.m_fields.push_back({0, quint32(part.m_text.size()), 1u});
    return part.cell(1, 1).left(maxLength);
}

QStringList TextPreview::line(int row) const
{
    QStringList fields;
    const int count = fieldCount(row);
    for (int column = 1; column <= count; ++column)
        fields.append(cell(row, column));
    return fields;
}
