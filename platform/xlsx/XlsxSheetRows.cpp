#include "platform/xlsx/XlsxSheetRows.h"

#include "platform/xlsx/XlsxXml.h"

#include <cstring>

namespace {

// Rows are parsed in batches of about this many bytes.
constexpr qsizetype BatchSize = 1 << 20;

// The local name of the tag that starts at tag[0] == '<' ("x:row" gives "row").
QByteArray tagLocalName(const char *tag, qsizetype length)
{
    qsizetype i = 1;
    if (i < length && tag[i] == '/')
        ++i;
    const qsizetype start = i;
    while (i < length && tag[i] != ' ' && tag[i] != '\t' && tag[i] != '\r' && tag[i] != '\n' && tag[i] != '/'
           && tag[i] != '>')
        ++i;
    QByteArray name(tag + start, i - start);
    const qsizetype colon = name.indexOf(':');
    return colon < 0 ? name : name.mid(colon + 1);
}

} // namespace

XlsxElementStream::XlsxElementStream(const QString &partName, const char *root, const char *container,
                                     BatchVisitor visit)
    : m_part(partName), m_root(root), m_container(container ? container : ""), m_visit(std::move(visit))
{
}

bool XlsxElementStream::fail(const QString &why)
{
    m_failed = true;
    m_error = QStringLiteral("часть %1: %2").arg(m_part, why);
    return false;
}

namespace {

// True when the part is UTF-8 as the scanner reads it: no UTF-16 or UTF-32 text and no
// declaration of another encoding (which the XML reader would honour for the whole part).
bool isPlainUtf8(const QByteArray &head)
{
    QByteArray text = head;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    if (text.size() >= 2 && (uchar(text[0]) == 0 || uchar(text[1]) == 0 || uchar(text[0]) == 0xFE || uchar(text[0]) == 0xFF))
        return false;
    if (!text.startsWith("<?xml"))
        return true;
    const qsizetype end = text.indexOf("?>");
    const QByteArray declaration = (end < 0 ? text : text.left(end)).toLower();
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return true;
    const QByteArray rest = declaration.mid(at + 8).trimmed();
    return rest.startsWith("=") && (rest.mid(1).trimmed().startsWith("\"utf-8\"") || rest.mid(1).trimmed().startsWith("'utf-8'"));
}

constexpr qsizetype EncodingHead = 256;

} // namespace

bool XlsxElementStream::feed(const char *data, size_t size)
{
    if (m_failed || m_stopped)
        return false;
    m_pending.append(data, qsizetype(size));
    if (m_encoding == Encoding::Unknown) {
        if (m_pending.size() < EncodingHead)
            return true;
        m_encoding = isPlainUtf8(m_pending.left(EncodingHead)) ? Encoding::Utf8 : Encoding::Other;
    }
    // Another encoding is read whole at the end, as the reader of the whole part reads it.
    if (m_encoding == Encoding::Other)
        return true;
    return scan();
}

bool XlsxElementStream::finishWhole(const QString &notRoot)
{
    pugi::xml_document doc;
    QString why;
    if (!XlsxXml::parse(doc, m_pending, m_part, why)) {
        m_failed = true;
        m_error = why;
        return false;
    }
    m_pending.clear();
    const pugi::xml_node root = doc.document_element();
    if (!XlsxXml::isNamed(root, m_root.constData())) {
        m_failed = true;
        m_error = notRoot;
        return false;
    }
    const pugi::xml_node container = m_container.isEmpty() ? root : XlsxXml::child(root, m_container.constData());
    if (!container)
        return true;
    const bool going = m_visit(container, why);
    if (!why.isEmpty()) {
        m_failed = true;
        m_error = why;
        return false;
    }
    m_stopped = !going;
    return true;
}

// Walks the pending bytes tag by tag. Only whole markup is consumed; a tag cut by the end of the
// piece waits for the next one. Comments, CDATA and processing instructions are passed over as
// units, so that a "<row" inside them counts for nothing.
bool XlsxElementStream::scan()
{
    const char *p = m_pending.constData();
    const qsizetype n = m_pending.size();
    // Markup before m_scanFrom was counted already; it waits only to leave as a whole element.
    qsizetype i = m_scanFrom;
    qsizetype consumed = 0;
    const auto take = [&](qsizetype upTo) {
        (m_phase == Phase::Items ? m_items : m_skeleton).append(p + consumed, upTo - consumed);
        consumed = upTo;
    };
    while (i < n) {
        const char *lt = static_cast<const char *>(std::memchr(p + i, '<', size_t(n - i)));
        if (!lt) {
            i = n;
            break;
        }
        i = lt - p;
        qsizetype end = -1;
        bool element = false;
        const auto findFrom = [&](const char *marker, qsizetype from) {
            const qsizetype at = m_pending.indexOf(marker, from);
            return at < 0 ? qsizetype(-1) : at + qsizetype(std::strlen(marker));
        };
        // "<!" starts a comment, CDATA or a declaration: enough bytes must be there to tell which.
        if (n - i < 2 || (p[i + 1] == '!' && n - i < 9)) {
            break;
        } else if (p[i + 1] == '!' && std::memcmp(p + i, "<!--", 4) == 0) {
            end = findFrom("-->", i + 4);
        } else if (p[i + 1] == '!' && std::memcmp(p + i, "<![CDATA[", 9) == 0) {
            end = findFrom("]]>", i + 9);
        } else if (p[i + 1] == '?') {
            end = findFrom("?>", i + 2);
        } else if (p[i + 1] == '!') {
            // A document type declaration; its internal subset may hold '>' in brackets.
            int brackets = 0;
            for (qsizetype j = i + 2; j < n; ++j) {
                if (p[j] == '[')
                    ++brackets;
                else if (p[j] == ']')
                    --brackets;
                else if (p[j] == '>' && brackets <= 0) {
                    end = j + 1;
                    break;
                }
            }
        } else {
            element = true;
            char quote = 0;
            for (qsizetype j = i + 1; j < n; ++j) {
                if (quote) {
                    if (p[j] == quote)
                        quote = 0;
                } else if (p[j] == '"' || p[j] == '\'') {
                    quote = p[j];
                } else if (p[j] == '>') {
                    end = j + 1;
                    break;
                }
            }
        }
        if (end < 0)
            break; // the markup goes on in the next piece
        if (!element) {
            i = end;
            continue;
        }
        const bool closing = p[i + 1] == '/';
        const bool selfClosing = !closing && p[end - 2] == '/';
        if (m_phase == Phase::Head) {
            // Only the first top-level element is the part's root, as a reader of the whole part
            // takes it; a later one is not searched.
            if (!closing && m_depth == 0)
                ++m_roots;
            const bool isContainer = !closing && !selfClosing && m_roots == 1
                && (m_container.isEmpty() ? m_depth == 0 : m_depth == 1 && tagLocalName(p + i, end - i) == m_container);
            if (isContainer) {
                take(end);
                m_phase = Phase::Items;
                m_depth = 0;
            } else if (closing) {
                --m_depth;
            } else if (!selfClosing) {
                ++m_depth;
            }
        } else if (m_phase == Phase::Items) {
            if (closing && m_depth == 0) {
                // The end of the container: what follows belongs to the rest of the part.
                take(i);
                if (!flush())
                    return false;
                m_phase = Phase::Tail;
                m_depth = 1;
                i = end;
                continue;
            }
            if (closing)
                --m_depth;
            else if (!selfClosing)
                ++m_depth;
            if (m_depth == 0) {
                take(end);
                if (m_items.size() >= BatchSize && !flush())
                    return false;
            }
        }
        i = end;
    }
    // In the head and the tail every byte goes to the skeleton as it is met; in the items only
    // whole children leave the pending bytes.
    if (m_phase != Phase::Items)
        take(i);
    m_pending.remove(0, consumed);
    m_scanFrom = i - consumed;
    if (m_pending.size() > 64LL * 1024 * 1024)
        return fail(QStringLiteral("элемент листа слишком велик"));
    return true;
}

bool XlsxElementStream::flush()
{
    if (m_items.isEmpty())
        return true;
    // The same depth as in the part, so that the nesting limit counts alike.
    if (m_container.isEmpty()) {
        m_items.prepend("<r>");
        m_items.append("</r>");
    } else {
        m_items.prepend("<r><c>");
        m_items.append("</c></r>");
    }
    QString why;
    if (!XlsxXml::parse(m_batch, m_items, m_part, why)) {
        m_failed = true;
        m_error = why;
        return false;
    }
    m_items.clear();
    pugi::xml_node container = m_batch.document_element();
    if (!m_container.isEmpty())
        container = container.first_child();
    why.clear();
    const bool going = m_visit(container, why);
    m_batch.reset();
    if (!why.isEmpty()) {
        m_failed = true;
        m_error = why;
        return false;
    }
    if (!going) {
        m_stopped = true;
        return false;
    }
    return true;
}

bool XlsxElementStream::finish(const QString &notRoot)
{
    if (m_failed)
        return false;
    if (m_stopped)
        return true;
    if (m_encoding == Encoding::Unknown) {
        m_encoding = isPlainUtf8(m_pending) ? Encoding::Utf8 : Encoding::Other;
        if (m_encoding == Encoding::Utf8 && !scan())
            return !m_failed;
    }
    if (m_encoding == Encoding::Other)
        return finishWhole(notRoot);
    if (m_phase == Phase::Items) {
        // A part cut inside the container; the skeleton check below names the damage.
        m_skeleton.append(m_items).append(m_pending);
        m_items.clear();
    } else {
        m_skeleton.append(m_pending);
    }
    m_pending.clear();
    pugi::xml_document doc;
    QString why;
    if (!XlsxXml::parse(doc, m_skeleton, m_part, why)) {
        m_failed = true;
        m_error = why;
        return false;
    }
    if (!XlsxXml::isNamed(doc.document_element(), m_root.constData())) {
        m_failed = true;
        m_error = notRoot;
        return false;
    }
    return true;
}

XlsxRowStream::XlsxRowStream(const QString &partName, int sharedStrings, RowVisitor visit)
    : m_part(partName),
      m_sharedStrings(sharedStrings),
      m_visit(std::move(visit)),
      m_stream(partName, "worksheet", "sheetData", [this, partName](const pugi::xml_node &sheetData, QString &error) {
          const CellVisitor keep = [this](int column, const pugi::xml_node &, const XlsxCellValue &value) {
              m_cells.emplace_back(column, value);
          };
          for (pugi::xml_node r = sheetData.first_child(); r; r = r.next_sibling()) {
              if (!XlsxXml::isNamed(r, "row"))
                  continue;
              int number = 0;
              m_cells.clear();
              QString why;
              if (!readRowElement(r, m_previousRow, m_sharedStrings, number, why, keep)) {
                  error = QStringLiteral("часть %1: %2").arg(partName, why);
                  return false;
              }
              if (!m_visit(number, m_cells))
                  return false;
          }
          return true;
      })
{
}
