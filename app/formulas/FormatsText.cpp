#include "FormatsText.h"

#include "shared/codepage/CodePage.h"

#include <QFile>
#include <QStringDecoder>

#include <vector>

namespace {

// Destinations whose text is not part of the document's plain text.
bool isSkippedDestination(const QByteArray &word)
{
    static const char *const skipped[] = {
        "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header", "footer",
        "headerl", "headerr", "headerf", "footerl", "footerr", "footerf", "footnote", "listtable",
        "listoverridetable", "rsidtbl", "generator", "themedata", "colorschememapping",
        "datastore", "latentstyles", "xmlnstbl", "filetbl", "revtbl", "pgdsctbl", "bkmkstart",
        "bkmkend", "field", "fldinst", "private", "userprops", "docvar", "nonshppict", "mmathPr"};
    for (const char *name : skipped) {
        if (word == name)
            return true;
    }
    return false;
}

class RtfReader
{
public:
    explicit RtfReader(const QByteArray &rtf) : m_data(rtf) {}

    QString read()
    {
        while (m_pos < m_data.size()) {
            const char c = m_data[m_pos++];
            if (c == '{') {
                m_states.push_back(state());
            } else if (c == '}') {
                if (m_states.size() > 1)
                    m_states.pop_back();
            } else if (c == '\\') {
                readControl();
            } else if (c == '\r' || c == '\n') {
                // Line breaks of the file carry no meaning in rich text.
            } else {
                putByte(c);
            }
        }
        return m_text;
    }

private:
    struct State
    {
        bool skip = false;
        int unicodeSkip = 1; // fallback characters after \uN, set by \ucN
    };

    State &state() { return m_states.back(); }

    void putText(const QString &text)
    {
        if (state().skip)
            return;
        if (m_pendingFallback > 0) {
            --m_pendingFallback;
            return;
        }
        m_text += text;
    }

    void putByte(char byte) { putText(CodePage::fromWindows1251(&byte, 1)); }

    void readControl()
    {
        if (m_pos >= m_data.size())
            return;
        const char c = m_data[m_pos];
        if (!isLetter(c)) {
            ++m_pos;
            readSymbol(c);
            return;
        }
        QByteArray word;
        while (m_pos < m_data.size() && isLetter(m_data[m_pos]))
            word += m_data[m_pos++];
        bool hasParameter = false;
        int parameter = 0;
        bool negative = false;
        if (m_pos < m_data.size() && m_data[m_pos] == '-') {
            negative = true;
            ++m_pos;
        }
        while (m_pos < m_data.size() && m_data[m_pos] >= '0' && m_data[m_pos] <= '9') {
            hasParameter = true;
            if (parameter < 100000000)
                parameter = parameter * 10 + (m_data[m_pos] - '0');
            ++m_pos;
        }
        if (negative)
            parameter = -parameter;
        if (m_pos < m_data.size() && m_data[m_pos] == ' ')
            ++m_pos; // the delimiter belongs to the control word
        readWord(word, hasParameter, parameter);
    }

    void readSymbol(char c)
    {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            putText(QString(QLatin1Char(c)));
            break;
        case '~':
            putText(QString(QChar(0x00A0)));
            break;
        case '_':
            putText(QString(QChar(0x2011)));
            break;
        case '*':
            state().skip = true;
            break;
        case '\'':
            readHexByte();
            break;
        case '\r':
        case '\n':
            putText(QStringLiteral("\r\n")); // a backslash before a line break is \par
            break;
        default:
            break; // "\-" optional hyphen, "\:" index entries and the like
        }
    }

    void readHexByte()
    {
        if (m_pos + 2 > m_data.size())
            return;
        bool ok = false;
        const int value = m_data.mid(m_pos, 2).toInt(&ok, 16);
        m_pos += 2;
        if (ok)
            putByte(char(value));
    }

    void readWord(const QByteArray &word, bool hasParameter, int parameter)
    {
        if (word == "par" || word == "line" || word == "sect" || word == "page") {
            putText(QStringLiteral("\r\n"));
        } else if (word == "tab" || word == "cell") {
            putText(QStringLiteral("\t"));
        } else if (word == "row") {
            putText(QStringLiteral("\r\n"));
        } else if (word == "uc" && hasParameter) {
            state().unicodeSkip = parameter < 0 ? 0 : parameter;
        } else if (word == "u" && hasParameter) {
            const char16_t unit = char16_t(parameter < 0 ? parameter + 65536 : parameter);
            putText(QString(QChar(unit)));
            if (!state().skip)
                m_pendingFallback = state().unicodeSkip;
        } else if (word == "emdash") {
            putText(QString(QChar(0x2014)));
        } else if (word == "endash") {
            putText(QString(QChar(0x2013)));
        } else if (word == "lquote" || word == "rquote") {
            putText(QString(QChar(word == "lquote" ? 0x2018 : 0x2019)));
        } else if (word == "ldblquote" || word == "rdblquote") {
            putText(QString(QChar(word == "ldblquote" ? 0x201C : 0x201D)));
        } else if (word == "bullet") {
            putText(QString(QChar(0x2022)));
        } else if (isSkippedDestination(word)) {
            state().skip = true;
        }
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    const QByteArray m_data;
    qsizetype m_pos = 0;
    std::vector<State> m_states{State{}};
    int m_pendingFallback = 0;
    QString m_text;
};

QString decodePlainText(const QByteArray &bytes)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    const bool hasBom = bytes.startsWith(bom);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(hasBom ? bytes.mid(bom.size()) : bytes);
    if (!utf8.hasError())
        return text;
    return CodePage::fromWindows1251(bytes);
}

} // namespace

QString RtfToPlainText(const QByteArray &rtf)
{
    return RtfReader(rtf).read();
}

QString LoadFormatsText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    if (bytes.startsWith("{\\rtf"))
        return RtfToPlainText(bytes);
    return decodePlainText(bytes);
}
