#include "TextPreview.h"

#include "platform/codepage/CodePage.h"

#include <QFile>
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
        m_error = QStringLiteral("Файл %1 слишком велик для загрузки (больше %2 МБ).").arg(path).arg(MaxFileSize >> 20);
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_error = QStringLiteral("Не удалось прочитать файл %1: %2").arg(path, file.errorString());
        return false;
    }
    parse(bytes, separator);
    return true;
}

void TextPreview::parse(const QByteArray &bytes, const QString &separator)
{
    parseText(decode(bytes), separator);
}

void TextPreview::addField(int start, int length, bool quoted)
{
    m_fields.push_back({start, length, quoted});
    const int column = int(m_fields.size()) - m_lineStarts.back();
    if (column > m_columnCount) {
        m_columnCount = column;
        m_longest.resize(size_t(column), 0);
    }
    int &longest = m_longest[size_t(column - 1)];
    longest = std::max(longest, length);
}

void TextPreview::parseText(QString text, const QString &separator)
{
    clear();
    m_text = std::move(text);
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

    // Once a quote finds no closing one, later quotes are not searched again: the search could
    // only run into the same end of text, and a file of stray quotes must stay linear.
    bool unclosedSeen = false;
    int pos = 0;
    while (pos < size) {
        m_lineStarts.push_back(int(m_fields.size()));
        bool lineDone = false;
        while (!lineDone) {
            const int start = pos;
            bool quoted = false;
            if (pos < size && data[pos] == u'"' && !unclosedSeen) {
                // Find the closing quote: a quote not followed by another.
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
                if (closed) {
                    quoted = true;
                    pos = q + 1;
                } else {
                    unclosedSeen = true;
                }
            }
            while (pos < size && !atSeparator(pos) && !atLineEnd(pos))
                ++pos;
            addField(start, pos - start, quoted);
            if (pos >= size) {
                lineDone = true;
            } else if (atSeparator(pos)) {
                pos += sepLength;
                // A separator at the very end of the text still ends a field: an empty last field.
                if (pos >= size) {
                    addField(pos, 0, false);
                    lineDone = true;
                }
            } else {
                pos = skipLineEnd(pos);
                lineDone = true;
            }
        }
    }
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

QString TextPreview::cell(int row, int column) const
{
    if (column < 1 || column > fieldCount(row))
        return QString();
    const Field &f = m_fields[size_t(m_lineStarts[size_t(row - 1)] + column - 1)];
    const QStringView raw(m_text.constData() + f.start, f.length);
    if (!f.quoted)
        return raw.toString();
    // Inside the quotes "" is one quote; whatever follows the closing quote is kept as it stands.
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
            value.append(raw.mid(i + 1));
            break;
        }
        value.append(raw[i]);
        ++i;
    }
    return value;
}

QStringList TextPreview::line(int row) const
{
    QStringList fields;
    const int count = fieldCount(row);
    for (int column = 1; column <= count; ++column)
        fields.append(cell(row, column));
    return fields;
}
