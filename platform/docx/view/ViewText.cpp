#include "platform/docx/view/ViewModel.h"
#include "platform/docx/DocxDocument.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QMutex>
#include <QRawFont>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace docxview {

namespace {

// Stands in the text for an inline shape: its advance is stretched to the shape's width and the
// line grows to its height. The glyph has no colour of its own and text is drawn with no pen, so
// it is never painted and never reaches a PDF's text.
constexpr char16_t InlineMark = 0x25A0;

QFont fontFor(const RunProps &props)
{
    QFont font(substituteFamily(props.family));
    double points = props.points;
    if (props.vertAlign != 0)
        points *= 0.58 * 1.5; // 58 per cent of the size, as LibreOffice; the layout takes two thirds itself
    font.setPixelSize(qMax(1, qRound(points * TextScale)));
    font.setBold(props.bold);
    font.setItalic(props.italic);
    font.setUnderline(props.underline);
    font.setStrikeOut(props.strike);
    font.setHintingPreference(QFont::PreferNoHinting);
    if (props.smallCaps && !props.caps)
        font.setCapitalization(QFont::SmallCaps);
    // Pairs are kerned only where the document asks, as LibreOffice reads Word's documents.
    font.setKerning(props.kerning);
    // No ligatures for Latin and Cyrillic text: a PDF's text would lose the letters they join
    // ("ti", "ft", "tt" in Carlito). Scripts that need shaping keep it.
    font.setStyleStrategy(props.kerning ? QFont::PreferOutline : QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferNoShaping));
    if (props.spacing != 0) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, props.spacing * TextScale);
    }
    return font;
}

// A font's ascent, descent and line gap as parts of its size, as LibreOffice spaces lines: from
// the font's horizontal header. Qt takes the ascent and descent of some fonts (Carlito) from
// their Windows metrics and the gap from the header, a line a fifth taller.
struct FontSpacing
{
    double ascent = 0;
    double descent = 0;
    double gap = 0;
};

FontSpacing fontSpacing(const QFont &font, const QRawFont *used = nullptr)
{
    static QMutex lock;
    static QHash<QString, FontSpacing> known;
    const QString key = used ? used->familyName() + QLatin1Char('|') + used->styleName() + QLatin1String("|raw")
                             : font.family() + QLatin1Char('|') + QString::number(int(font.bold()) | int(font.italic()) << 1);
    {
        const QMutexLocker locker(&lock);
        const auto found = known.constFind(key);
        if (found != known.constEnd())
            return found.value();
    }
    FontSpacing spacing;
    const QRawFont raw = used ? *used : QRawFont::fromFont(font);
    const QByteArray hhea = raw.isValid() ? raw.fontTable("hhea") : QByteArray();
    const auto signed16 = [&](int at) { return double(qint16(quint16(uchar(hhea[at])) << 8 | uchar(hhea[at + 1]))); };
    if (hhea.size() >= 10 && raw.unitsPerEm() > 0 && signed16(4) - signed16(6) > 0) {
        spacing.ascent = signed16(4) / raw.unitsPerEm();
        spacing.descent = -signed16(6) / raw.unitsPerEm();
        spacing.gap = qMax(0.0, signed16(8)) / raw.unitsPerEm();
    } else {
        const QFontMetricsF metrics(font);
        const double size = qMax(1, font.pixelSize());
        spacing = FontSpacing{metrics.ascent() / size, metrics.descent() / size, metrics.leading() / size};
    }
    const QMutexLocker locker(&lock);
    known.insert(key, spacing);
    return spacing;
}

QTextCharFormat formatFor(const RunProps &props)
{
    QTextCharFormat format;
    format.setFont(fontFor(props));
    format.setForeground(props.color);
    if (props.highlight.isValid())
        format.setBackground(props.highlight);
    if (props.vertAlign > 0)
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (props.vertAlign < 0)
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    return format;
}

/// The text and formats of one page-break segment of a paragraph.
struct Segment
{
    QString text;
    QList<QTextLayout::FormatRange> formats;
    bool pageBreak = false;
    bool eastAsian = false; // holds Chinese, Japanese or Korean letters
};

bool holdsEastAsian(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x2E80 && u < 0xD800) || (u >= 0xF900 && u < 0xFB00) || (u >= 0xFF00 && u < 0xFFF0))
            return true;
    }
    return false;
}

class ParagraphReader
{
public:
    ParagraphReader(xml_node p, LayoutContext &context, ParagraphBox &box)
        : m_p(p), m_context(context), m_box(box)
    {
        m_pPr = p.child("w:pPr");
        // There is at least one segment from the start, so back() is valid everywhere and a
        // paragraph without runs still yields an empty line.
        m_segments.emplace_back();
    }

    std::vector<Segment> read()
    {
        if (const Numbering::Label *label = m_context.numbering ? m_context.numbering->label(m_p) : nullptr)
            readLabel(*label);
        walk(m_p);
        return std::move(m_segments);
    }

    // The paragraph's absolute position tabs (w:ptab) in order, and whether it has other tabs.
    std::vector<xml_node> positionTabs;
    bool plainTabs = false;

private:
    // Elements whose children are the paragraph's content too.
    static bool isContainer(xml_node n)
    {
        // Deleted and moved-away text is left out because w:del and w:moveFrom are not listed,
        // while inserted and moved-in text is read like the rest.
        static const char *const containers[] = {"w:hyperlink", "w:smartTag", "w:ins", "w:sdt", "w:sdtContent",
                                                 "w:fldSimple", "w:customXml", "w:bdo", "w:dir", "w:moveTo"};
        for (const char *c : containers)
            if (named(n, c))
                return true;
        return false;
    }

    void walk(xml_node root)
    {
        // Iterative: a paragraph may nest containers as deep as its author likes.
        std::vector<xml_node> stack;
        for (xml_node n = root.last_child(); n; n = n.previous_sibling())
            stack.push_back(n);
        while (!stack.empty()) {
            const xml_node n = stack.back();
            stack.pop_back();
            if (named(n, "w:r")) {
                readRun(n);
            } else if (named(n, "w:fldSimple") && readSimpleField(n)) {
                continue;
            } else if (isContainer(n)) {
                for (xml_node c = n.last_child(); c; c = c.previous_sibling())
                    stack.push_back(c);
            }
        }
    }

    // Ranges follow one another without gaps, and a piece with the same format as the one before
    // extends its range. "Hel" and "lo" in equal runs give a single range of length 5, which keeps
    // the list short when an editor has split a word.
    void append(const QString &text, const QTextCharFormat &format)
    {
        if (text.isEmpty())
            return;
        Segment &s = m_segments.back();
        QTextLayout::FormatRange range;
        range.start = int(s.text.size());
        range.length = int(text.size());
        range.format = format;
        if (!s.formats.isEmpty()) {
            QTextLayout::FormatRange &last = s.formats.last();
            if (last.start + last.length == range.start && last.format == format) {
                last.length += range.length;
                s.text += text;
                return;
            }
        }
        s.formats.append(range);
        s.text += text;
    }

    void readDrawing(xml_node drawing, const QTextCharFormat &format)
    {
        for (xml_node holder = drawing.first_child(); holder; holder = holder.next_sibling()) {
            if (named(holder, "wp:anchor")) {
                Anchor anchor;
                anchor.holder = holder;
                anchor.segment = int(m_segments.size()) - 1;
                anchor.position = int(m_segments.back().text.size());
                m_box.anchors.push_back(anchor);
            } else if (named(holder, "wp:inline")) {
                const xml_node extent = holder.child("wp:extent");
                QSizeF size(emuPoints(extent.attribute("cx").value(), 0), emuPoints(extent.attribute("cy").value(), 0));
                // A box that fits its text stands in the line as tall as its text makes it.
                if (holder.child("a:graphic").child("a:graphicData").child("wps:wsp").child("wps:bodyPr").child("a:spAutoFit")) {
                    QSizeF fitted;
                    layoutShape(holder, fitted, m_context);
                    size.setHeight(fitted.height());
                }
                ParagraphBox::Inline item;
                item.holder = holder;
                item.segment = int(m_segments.size()) - 1;
                item.position = int(m_segments.back().text.size());
                item.size = size;
                m_box.inlines.push_back(item);
                QTextCharFormat mark = format;
                const QFont font = format.font();
                const double advance = QFontMetricsF(font).horizontalAdvance(QChar(InlineMark));
                QFont stretched = font;
                stretched.setLetterSpacing(QFont::AbsoluteSpacing, size.width() * TextScale - advance);
                stretched.setUnderline(false);
                stretched.setStrikeOut(false);
                mark.setFont(stretched);
                mark.clearForeground();
                mark.clearBackground();
                append(QString(QChar(InlineMark)), mark);
            }
        }
    }

    // Bullets written in the symbol fonts' private codes, as the characters they show: our
    // symbol font has no glyphs at those codes.
    static QString symbolBullets(const QString &text, const QString &family)
    {
        const bool wingdings = family.startsWith(QLatin1String("Wingdings"), Qt::CaseInsensitive);
        if (!wingdings && family.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) != 0)
            return text;
        static const QHash<char16_t, char16_t> symbol = {{0xB7, 0x2022}, {0xA7, 0x2663}, {0x2D, 0x2212}, {0xD8, 0x00AC}};
        static const QHash<char16_t, char16_t> dingbats = {{0xA7, 0x25AA}, {0xD8, 0x27A2}, {0xFC, 0x2714}, {0x76, 0x2756},
                                                           {0x71, 0x2751}, {0x6E, 0x25A0}, {0xA8, 0x25FB}, {0x9F, 0x2022}};
        QString out = text;
        for (QChar &c : out) {
            const char16_t code = c.unicode();
            if (code < 0xF020 || code > 0xF0FF)
                continue;
            const char16_t low = char16_t(code - 0xF000);
            c = QChar((wingdings ? dingbats : symbol).value(low, wingdings ? char16_t(0x2022) : low));
        }
        return out;
    }

    // A list's number or bullet, in the paragraph mark's font with the level's own properties.
    void readLabel(const Numbering::Label &label)
    {
        RunProps props = m_context.styles->run(m_pPr, m_pPr.child("w:rPr"), m_context.tableRPr);
        applyRunProps(props, label.rPr, m_context.styles);
        const QString text = symbolBullets(label.text, props.family);
        props.underline = props.underline && label.rPr.child("w:u");
        append(text + label.suffix, cachedFormat(props));
    }

    // The picture of a date field's "\@" switch, quoted or not; empty when it has none.
    static QString datePicture(const QString &instruction)
    {
        const qsizetype at = instruction.indexOf(QLatin1String("\\@"));
        if (at < 0)
            return {};
        const QString rest = instruction.mid(at + 2).trimmed();
        if (rest.startsWith(QLatin1Char('"'))) {
            const qsizetype close = rest.indexOf(QLatin1Char('"'), 1);
            return close < 0 ? rest.mid(1) : rest.mid(1, close - 1);
        }
        return rest.section(QLatin1Char(' '), 0, 0);
    }

    // What a field shows when the document is painted: the page's own number for page-number
    // fields, today's date and the time for DATE and TIME (as Word updates them when it prints);
    // null for other fields, and for page numbers while the pages are not yet known (their
    // saved result stays).
    QString liveField(const QString &instruction) const
    {
        const QString code = instruction.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
        if (code == QLatin1String("DATE") || code == QLatin1String("TIME")) {
            QString picture = datePicture(instruction);
            if (picture.isEmpty())
                picture = code == QLatin1String("DATE") ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("H:mm");
            return formatWordDate(picture, QDateTime::currentDateTime());
        }
        int number = 0;
        if (code == QLatin1String("PAGE"))
            number = m_context.pageNumber;
        else if (code == QLatin1String("NUMPAGES"))
            number = m_context.pageCount;
        else if (code == QLatin1String("SECTIONPAGES"))
            number = m_context.sectionPages;
        if (m_context.pageCountRead && code != QLatin1String("PAGE") && number > 0)
            *m_context.pageCountRead = true;
        return number > 0 ? QString::number(number) : QString();
    }

    // A simple field holds its saved result as runs; a live field (page number, date) shows
    // its value of the moment instead, in the first run's format.
    bool readSimpleField(xml_node field)
    {
        const QString number = liveField(qs(field.attribute("w:instr").value()));
        if (number.isNull())
            return false;
        const xml_node r = field.child("w:r");
        append(number, cachedFormat(m_context.styles->run(m_pPr, r.child("w:rPr"), m_context.tableRPr)));
        return true;
    }

    void readRun(xml_node r)
    {
        const xml_node rPr = r.child("w:rPr");
        const RunProps props = m_context.styles->run(m_pPr, rPr, m_context.tableRPr);
        const QTextCharFormat format = cachedFormat(props);
        for (xml_node n = r.first_child(); n; n = n.next_sibling()) {
            const char *name = n.name();
            if (std::strcmp(name, "w:fldChar") == 0) {
                const char *type = n.attribute("w:fldCharType").value();
                if (std::strcmp(type, "begin") == 0) {
                    m_fields.emplace_back();
                } else if (std::strcmp(type, "separate") == 0 && !m_fields.empty()) {
                    Field &field = m_fields.back();
                    field.inInstruction = false;
                    const QString number = liveField(field.instruction);
                    if (!number.isNull()) {
                        field.replaced = true;
                        append(number, format);
                    }
                } else if (std::strcmp(type, "end") == 0 && !m_fields.empty()) {
                    m_fields.pop_back();
                }
                continue;
            }
            // Between a field's begin and separate stands its instruction, not its result; the
            // saved result of a live field gives way to its value of the moment.
            if (!m_fields.empty() && (m_fields.back().inInstruction || m_fields.back().replaced)) {
                if (m_fields.back().inInstruction && std::strcmp(name, "w:instrText") == 0)
                    m_fields.back().instruction += qs(n.text().get());
                continue;
            }
            if (props.hidden)
                continue;
            if (std::strcmp(name, "w:t") == 0) {
                // Blanks alone, not marked to be kept, are the writer's indentation: Word drops them.
                if (isLayoutBlank(n))
                    continue;
                QString text = qs(n.text().get());
                if (props.caps)
                    text = text.toUpper();
                if (props.smallCaps && !props.caps)
                    appendSmallCaps(text, props);
                else
                    append(text, format);
            } else if (std::strcmp(name, "w:tab") == 0 || std::strcmp(name, "w:ptab") == 0) {
                if (name[2] == 'p')
                    positionTabs.push_back(n);
                else
                    plainTabs = true;
                append(QStringLiteral("\t"), format);
            } else if (std::strcmp(name, "w:br") == 0) {
                const char *type = n.attribute("w:type").value();
                if (std::strcmp(type, "page") == 0) {
                    m_segments.back().pageBreak = true;
                    m_segments.emplace_back();
                } else {
                    append(QString(QChar::LineSeparator), format);
                }
            } else if (std::strcmp(name, "w:cr") == 0) {
                append(QString(QChar::LineSeparator), format);
            } else if (std::strcmp(name, "w:noBreakHyphen") == 0) {
                append(QStringLiteral("-"), format);
            } else if (std::strcmp(name, "w:sym") == 0) {
                const uint code = qs(n.attribute("w:char").value()).toUInt(nullptr, 16);
                if (code > 0 && code < 0x110000) {
                    const uint shown = (code >= 0xF000 && code <= 0xF0FF) ? code - 0xF000 : code;
                    append(QString::fromUcs4(reinterpret_cast<const char32_t *>(&shown), 1), format);
                }
            } else if (std::strcmp(name, "w:footnoteReference") == 0 || std::strcmp(name, "w:endnoteReference") == 0) {
                const Notes::Note *note = m_context.notes ? m_context.notes->note(n) : nullptr;
                if (!note)
                    continue;
                if (!note->endnote)
                    m_box.footnotes.push_back({note, int(m_segments.size()) - 1, int(m_segments.back().text.size())});
                append(note->mark, format);
            } else if (std::strcmp(name, "w:footnoteRef") == 0 || std::strcmp(name, "w:endnoteRef") == 0) {
                append(m_context.noteMark, format);
            } else if (std::strcmp(name, "w:drawing") == 0) {
                readDrawing(n, format);
            } else if (std::strcmp(name, "mc:AlternateContent") == 0) {
                const xml_node drawing = n.child("mc:Choice").child("w:drawing");
                if (drawing)
                    readDrawing(drawing, format);
            }
        }
    }

    // Small capitals are capitals four fifths as tall, as Word and LibreOffice draw them (Qt's
    // own are seven tenths).
    void appendSmallCaps(const QString &text, const RunProps &props)
    {
        RunProps capital = props;
        capital.smallCaps = false;
        RunProps small = capital;
        small.points = props.points * 0.8;
        const QTextCharFormat capitalFormat = cachedFormat(capital), smallFormat = cachedFormat(small);
        for (qsizetype from = 0; from < text.size();) {
            const bool lower = text[from].isLower();
            qsizetype to = from + 1;
            while (to < text.size() && text[to].isLower() == lower)
                ++to;
            const QString piece = text.mid(from, to - from);
            append(lower ? piece.toUpper() : piece, lower ? smallFormat : capitalFormat);
            from = to;
        }
    }

    static bool isLayoutBlank(xml_node t)
    {
        const char *text = t.text().get();
        if (!*text || std::strcmp(t.attribute("xml:space").value(), "preserve") == 0)
            return false;
        return text[std::strspn(text, " \t\r\n")] == '\0';
    }

    // A font that is not installed and has no twin is drawn in the font the system gives for it
    // (sans, serif or mono by its name, as LibreOffice asks the same system): said once.
    void warnIfMissing(const QString &family, const QFont &font)
    {
        if (!m_context.warnings)
            return;
        static QMutex lock;
        static QHash<QString, QString> fallbacks; // family: the font drawn instead, empty when installed
        QString fallback;
        {
            const QMutexLocker locker(&lock);
            const auto found = fallbacks.constFind(family);
            if (found != fallbacks.constEnd()) {
                fallback = found.value();
            } else {
                const QString drawn = substituteFamily(family);
                if (!QFontDatabase::hasFamily(drawn))
                    fallback = QFontInfo(font).family();
                fallbacks.insert(family, fallback);
            }
        }
        if (!fallback.isEmpty())
            m_context.warnings->insert(
                QStringLiteral("Шрифт «%1» не установлен: текст показан шрифтом «%2».").arg(family, fallback));
    }

    QTextCharFormat cachedFormat(const RunProps &props)
    {
        if (!m_context.formats)
            return formatFor(props);
        // The family, then the other properties as raw bits in a fixed length: this runs for
        // every run of every tag.
        const quint32 flags = quint32(props.bold) | quint32(props.italic) << 1 | quint32(props.underline) << 2
            | quint32(props.strike) << 3 | quint32(props.vertAlign + 1) << 4 | quint32(props.kerning) << 6
            | quint32(props.smallCaps) << 7;
        const quint32 colour = props.color.rgba();
        const quint32 highlight = props.highlight.isValid() ? props.highlight.rgba() : 0;
        char16_t bits[14] = {};
        std::memcpy(bits, &props.points, 8);
        std::memcpy(bits + 4, &props.spacing, 8);
        std::memcpy(bits + 8, &flags, 4);
        std::memcpy(bits + 10, &colour, 4);
        std::memcpy(bits + 12, &highlight, 4);
        QString key;
        key.reserve(props.family.size() + 14);
        key += props.family;
        key += QStringView(bits, 14);
        auto it = m_context.formats->find(key);
        if (it == m_context.formats->end()) {
            it = m_context.formats->insert(key, formatFor(props));
            warnIfMissing(props.family, it->font());
        }
        return it.value();
    }

    xml_node m_p;
    xml_node m_pPr;
    LayoutContext &m_context;
    ParagraphBox &m_box;
    std::vector<Segment> m_segments;
    struct Field
    {
        bool inInstruction = true;
        bool replaced = false; // its saved result is not shown
        QString instruction;
    };
    std::vector<Field> m_fields; // the fields open at this point, outermost first
};

QList<QTextOption::Tab> tabsFor(const ParaProps &props, double defaultTab, double width)
{
    // Stops are measured from the text's edge, a layout's tabs from the start of the line: of the
    // first line, where a tab mostly stands (after a list's number).
    const double origin = props.left + props.firstLine;
    QList<QTextOption::Tab> tabs;
    double last = origin;
    for (const TabStop &stop : props.tabs) {
        last = qMax(last, stop.position);
        QTextOption::Tab tab;
        tab.position = (stop.position - origin) * TextScale;
        tab.type = stop.kind == 1 ? QTextOption::CenterTab : stop.kind == 2 ? QTextOption::RightTab
                 : stop.kind == 3 ? QTextOption::DelimiterTab : QTextOption::LeftTab;
        if (stop.kind == 3)
            tab.delimiter = QLatin1Char(',');
        if (tab.position >= 0)
            tabs.append(tab);
    }
    // The default stops stand every default tab from the text's edge too: a line starting between
    // two of them (an indent of a list level) has its next one nearer than a whole step.
    const double step = qMax(1.0, defaultTab);
    const double offset = std::fmod(origin, step);
    if (offset > 0.01 && step - offset > 0.01) {
        for (double at = (std::floor(last / step + 0.001) + 1) * step; at < width; at += step) {
            QTextOption::Tab tab;
            tab.position = (at - origin) * TextScale;
            tabs.append(tab);
        }
    }
    return tabs;
}

} // namespace

namespace {

// Collects what pugixml prints, so that a paragraph's markup can serve as a cache key.
struct StringWriter : pugi::xml_writer
{
    QByteArray bytes;
    void write(const void *data, size_t size) override { bytes.append(static_cast<const char *>(data), qsizetype(size)); }
};

ParagraphBox layoutParagraphUncached(xml_node p, double width, LayoutContext &context, const std::vector<QRectF> &around = {});

// A cheap test that spares printing the markup. It looks only at runs directly under the
// paragraph; a drawing inside a hyperlink or another container gets past it and is caught after
// layout by the box's own shape lists.
bool holdsDrawing(xml_node p)
{
    for (xml_node r = p.child("w:r"); r; r = r.next_sibling("w:r"))
        if (r.child("w:drawing") || r.child("mc:AlternateContent"))
            return true;
    return false;
}

} // namespace

ParagraphBox layoutParagraph(xml_node p, double width, LayoutContext &context)
{
    // Tags repeat the same labels thousands of times: a paragraph with the same markup laid out
    // to the same width is the same box. Boxes holding shapes refer to their markup and are not kept.
    if (!context.paragraphs || holdsDrawing(p))
        return layoutParagraphUncached(p, width, context);
    StringWriter key;
    key.bytes = QByteArray::number(width, 'f', 3);
    key.bytes += context.noteMark.toUtf8();
    if (context.tablePPr || context.tableRPr) // a table style gives its paragraphs properties of its own
        key.bytes += QByteArray::number(quintptr(context.tablePPr.internal_object())) + '|'
            + QByteArray::number(quintptr(context.tableRPr.internal_object()));
    if (context.linePitch > 0)
        key.bytes += '|' + QByteArray::number(context.linePitch, 'f', 3);
    if (context.pageNumber > 0) // a header's page number differs from page to page
        key.bytes += '|' + QByteArray::number(context.pageNumber) + '|' + QByteArray::number(context.pageCount) + '|'
            + QByteArray::number(context.sectionPages);
    if (const Numbering::Label *label = context.numbering ? context.numbering->label(p) : nullptr)
        key.bytes += label->text.toUtf8();
    p.print(key, "", pugi::format_raw);
    if (const auto it = context.paragraphs->constFind(key.bytes); it != context.paragraphs->constEnd())
        return *it.value();
    ParagraphBox box = layoutParagraphUncached(p, width, context);
    if (box.anchors.empty() && box.inlines.empty()) {
        constexpr int MaxKept = 20000;
        if (context.paragraphs->size() >= MaxKept)
            context.paragraphs->clear();
        box.kept = true;
        context.paragraphs->insert(key.bytes, std::make_shared<const ParagraphBox>(box));
    }
    return box;
}

std::vector<std::pair<double, double>> freeStretches(double from, double to, double top, double bottom,
                                                    const std::vector<QRectF> &areas)
{
    std::vector<std::pair<double, double>> stretches{{from, to}};
    for (const QRectF &area : areas) {
        if (top >= area.bottom() - 0.01 || bottom <= area.top() + 0.01)
            continue;
        std::vector<std::pair<double, double>> left;
        for (const auto &[start, end] : stretches) {
            if (area.right() <= start || area.left() >= end) {
                left.emplace_back(start, end);
                continue;
            }
            if (area.left() > start)
                left.emplace_back(start, area.left());
            if (area.right() < end)
                left.emplace_back(area.right(), end);
        }
        stretches = std::move(left);
    }
    return stretches;
}

ParagraphBox layoutParagraphAround(xml_node p, double width, LayoutContext &context, const std::vector<QRectF> &around)
{
    return around.empty() ? layoutParagraph(p, width, context) : layoutParagraphUncached(p, width, context, around);
}

namespace {

ParagraphBox layoutParagraphUncached(xml_node p, double width, LayoutContext &context, const std::vector<QRectF> &around)
{
    ParagraphBox box;
    const xml_node pPr = p.child("w:pPr");
    const Numbering::Label *label = context.numbering ? context.numbering->label(p) : nullptr;
    box.props = context.styles->paragraph(pPr, label ? label->pPr : xml_node(), context.tablePPr);
    box.props.listed = label != nullptr;
    // The tab after a list's number goes to the hanging indent when it lies ahead.
    if (label && label->suffix == QLatin1String("\t") && box.props.firstLine < 0) {
        TabStop stop;
        stop.position = box.props.left;
        box.props.tabs.push_back(stop);
        std::sort(box.props.tabs.begin(), box.props.tabs.end(),
                  [](const TabStop &a, const TabStop &b) { return a.position < b.position; });
    }
    const ParaProps &props = box.props;
    const RunProps markProps = context.styles->run(pPr, pPr.child("w:rPr"), context.tableRPr);
    const QFont markFont = fontFor(markProps);

    ParagraphReader reader(p, context, box);
    std::vector<Segment> segments = reader.read();
    for (Segment &segment : segments)
        segment.eastAsian = holdsEastAsian(segment.text);
    const int labelLength = label ? int(label->text.size() + label->suffix.size()) : 0;
    // A number aligned right or centred ends or centres at the indent; its text still meets the tab.
    if (label && label->align != 0 && !segments.empty() && !segments[0].formats.isEmpty()) {
        const double width =
            QFontMetricsF(segments[0].formats[0].format.font()).horizontalAdvance(segments[0].text.left(label->text.size()))
            / TextScale;
        box.props.firstLine -= label->align == 2 ? width : width / 2;
    }

    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Word reads left and right in a right-to-left paragraph as its start and end.
    const bool leftSide = props.rtl ? props.align == 2 : props.align == 0;
    option.setTextDirection(props.rtl ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(props.align == 1 ? Qt::AlignHCenter
                        : props.align == 3 ? Qt::AlignJustify
                        : leftSide         ? Qt::AlignLeft | Qt::AlignAbsolute
                                           : Qt::AlignRight | Qt::AlignAbsolute);
    option.setTabStopDistance(qMax(1.0, context.styles->defaultTab()) * TextScale);
    const double textWidth = qMax(1.0, width - props.left - props.right);
    QList<QTextOption::Tab> tabs = tabsFor(props, context.styles->defaultTab(), width - props.right);
    // Absolute position tabs go to the margin's or the indents' start, middle or end whatever the
    // stops say; a paragraph with no other tabs (a footer's "text, page number") gets them alone.
    if (!reader.positionTabs.empty() && !reader.plainTabs) {
        tabs.clear();
        for (const xml_node ptab : reader.positionTabs) {
            const bool indent = std::strcmp(ptab.attribute("w:relativeTo").value(), "indent") == 0;
            const double start = indent ? props.left : 0;
            const double end = indent ? width - props.right : width;
            const char *alignment = ptab.attribute("w:alignment").value();
            QTextOption::Tab tab;
            const bool centre = std::strcmp(alignment, "center") == 0, right = std::strcmp(alignment, "right") == 0;
            tab.type = centre ? QTextOption::CenterTab : right ? QTextOption::RightTab : QTextOption::LeftTab;
            tab.position = ((centre ? (start + end) / 2 : right ? end : start) - props.left - props.firstLine) * TextScale;
            if (tab.position >= 0 && (tabs.isEmpty() || tab.position > tabs.last().position))
                tabs.append(tab);
        }
    }
    // Text set against a right tab at the margin ends there; the layout, which measures it a
    // hair wider, would put its last word on a line of its own.
    const double rightEdge = (textWidth - props.firstLine - 0.2) * TextScale;
    for (QTextOption::Tab &tab : tabs)
        if (tab.type == QTextOption::RightTab && tab.position > rightEdge && tab.position < rightEdge + TextScale)
            tab.position = rightEdge;
    if (!tabs.isEmpty())
        option.setTabs(tabs);

    double y = props.before;
    if (props.top.width > 0)
        y += props.top.width + props.top.space;
    bool firstLine = true;
    for (size_t s = 0; s < segments.size(); ++s) {
        Segment &segment = segments[s];
        auto layout = std::make_shared<QTextLayout>(segment.text, markFont);
        layout->setTextOption(option);
        layout->setFormats(segment.formats);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        // Nothing after a page break that ends the paragraph takes a line on the next page.
        const bool emptyAfterBreak = s > 0 && s + 1 == segments.size() && segment.text.isEmpty()
            && segments[s - 1].pageBreak;
        while (!emptyAfterBreak) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            const double indent = firstLine ? props.firstLine : 0;
            line.setLineWidth(qMax(1.0, textWidth - indent) * TextScale);
            double ascent = 0;
            double descent = 0; // the font's line gap belongs to a single line, as LibreOffice spaces lines
            double height = 0;
            double gridRoom = 0; // the grid's extra room above and below the text
            const auto measureLine = [&] {
                ascent = descent = 0;
                const auto measure = [&](const QFont &font, bool withGap) {
                    const FontSpacing spacing = fontSpacing(font);
                    const double size = font.pixelSize() / TextScale;
                    ascent = qMax(ascent, spacing.ascent * size);
                    descent = qMax(descent, (spacing.descent + (withGap ? spacing.gap : 0)) * size);
                };
                // A list's number or bullet (the first range) adds no line gap of its font: a
                // symbol font's bullet leaves its line as high as the text's, as LibreOffice does.
                for (const QTextLayout::FormatRange &range : segment.formats)
                    if (range.start < line.textStart() + qMax(1, line.textLength()) && range.start + range.length > line.textStart())
                        measure(range.format.font(), !(s == 0 && range.start == 0 && range.length <= labelLength));
                if (ascent == 0 && descent == 0)
                    measure(markFont, true);
                // East Asian text mostly comes in a fallback font, often taller than the run's own.
                if (segment.eastAsian) {
                    for (const QGlyphRun &run : line.glyphRuns()) {
                        const QRawFont raw = run.rawFont();
                        const FontSpacing spacing = fontSpacing(markFont, &raw);
                        const double size = raw.pixelSize() / TextScale;
                        ascent = qMax(ascent, spacing.ascent * size);
                        descent = qMax(descent, (spacing.descent + spacing.gap) * size);
                    }
                }
                const double textNatural = ascent + descent;
                for (const ParagraphBox::Inline &item : box.inlines) {
                    if (item.segment == int(s) && item.position >= line.textStart()
                        && item.position < line.textStart() + line.textLength())
                        ascent = qMax(ascent, item.size.height());
                }
                const double natural = ascent + descent;
                // Proportional spacing grows the text's height; a picture taller than the text
                // keeps its own, as LibreOffice spaces such lines.
                if (props.lineRule == LineRule::Auto)
                    height = natural > textNatural ? qMax(textNatural * props.line, natural) : natural * props.line;
                else if (props.lineRule == LineRule::Exact)
                    height = props.line;
                else
                    height = qMax(natural, props.line);
                // On a line grid a line takes as many grid lines as it needs, its text in the middle.
                gridRoom = 0;
                if (context.linePitch > 0) {
                    const double snapped = std::ceil(height / context.linePitch - 0.01) * context.linePitch;
                    gridRoom = (snapped - height) / 2;
                    height = snapped;
                }
            };
            measureLine();
            // Beside shapes wrapped square the line runs in the room they leave: on both sides
            // of a shape where both have room, the text going on from the left part to the right.
            const double lineStart = props.left + indent;
            const double lineEnd = width - props.right;
            const double firstTop = box.lines.empty() ? y : box.lines.front().top;
            const std::vector<std::pair<double, double>> gaps =
                freeStretches(lineStart, lineEnd, y - firstTop, y - firstTop + height, around);
            // Room narrower than a useful column stays empty, unless there is no other.
            constexpr double minimumRoom = 36;
            std::vector<std::pair<double, double>> rooms;
            for (const auto &gap : gaps)
                if (gap.second - gap.first >= minimumRoom)
                    rooms.push_back(gap);
            if (rooms.empty() && !gaps.empty())
                rooms.push_back(*std::max_element(gaps.begin(), gaps.end(), [](const auto &a, const auto &b) {
                    return a.second - a.first < b.second - b.first;
                }));
            if (rooms.empty())
                rooms.emplace_back(lineEnd - 1, lineEnd);
            struct Part
            {
                QTextLine line;
                double start;
            };
            std::vector<Part> parts;
            double rowAscent = 0, rowDescent = 0, rowHeight = 0, rowGridRoom = 0;
            for (size_t r = 0; r < rooms.size(); ++r) {
                if (r > 0) {
                    line = layout->createLine();
                    if (!line.isValid())
                        break;
                }
                if (r > 0 || rooms[r].first > lineStart + 0.01 || rooms[r].second < lineEnd - 0.01) {
                    line.setLineWidth(qMax(1.0, rooms[r].second - rooms[r].first) * TextScale);
                    measureLine();
                }
                parts.push_back(Part{line, rooms[r].first});
                rowAscent = qMax(rowAscent, ascent);
                rowDescent = qMax(rowDescent, descent);
                if (height > rowHeight) {
                    rowHeight = height;
                    rowGridRoom = gridRoom;
                }
            }
            // The extra room of proportional spacing lies below the text, as LibreOffice spaces
            // lines; fixed and minimum heights put the text at the bottom.
            const double baseline = props.lineRule == LineRule::Auto && props.line >= 1 ? y + rowGridRoom + rowAscent
                                                                                        : y + rowHeight - rowGridRoom - rowDescent;
            for (size_t r = 0; r < parts.size(); ++r) {
                QTextLine &part = parts[r].line;
                part.setPosition(QPointF(parts[r].start * TextScale, (baseline - part.ascent() / TextScale) * TextScale));
                ParagraphBox::Line info;
                info.segment = int(s);
                info.top = y;
                info.height = rowHeight;
                info.from = part.textStart();
                info.length = part.textLength();
                info.sameRow = r > 0;
                box.lines.push_back(info);
            }
            y += rowHeight;
            firstLine = false;
        }
        layout->endLayout();
        for (ParagraphBox::Inline &item : box.inlines) {
            if (item.segment != int(s))
                continue;
            const QTextLine line = layout->lineForTextPosition(item.position);
            if (!line.isValid())
                continue;
            item.x = line.cursorToX(item.position) / TextScale;
            item.baseline = (line.y() + line.ascent()) / TextScale;
        }
        box.segments.push_back(layout);
        box.breakAfterSegment.push_back(segment.pageBreak);
    }
    if (props.bottom.width > 0)
        y += props.bottom.space + props.bottom.width;
    box.height = y + props.after;
    box.width = width;
    return box;
}

} // namespace

void paintParagraph(const ParagraphBox &box, int from, int to, double lineOffset, DisplayList &out,
                    LayoutContext &context)
{
    if (from >= to)
        return;
    const ParaProps &props = box.props;
    const double firstTop = box.lines[size_t(from)].top - lineOffset;
    const double lastBottom = box.lines[size_t(to - 1)].top + box.lines[size_t(to - 1)].height - lineOffset;
    const double left = props.left, right = box.width - props.right;
    if (props.shading.isValid())
        out.fill(QRectF(QPointF(left, firstTop), QPointF(right, lastBottom)), props.shading);
    if (props.top.width > 0 && from == 0) {
        const double y = firstTop - props.top.space - props.top.width / 2;
        out.line(QLineF(left, y, right, y), QPen(props.top.color, props.top.width));
    }
    if (props.bottom.width > 0 && to == int(box.lines.size())) {
        const double y = lastBottom + props.bottom.space + props.bottom.width / 2;
        out.line(QLineF(left, y, right, y), QPen(props.bottom.color, props.bottom.width));
    }
    for (int i = from; i < to; ++i) {
        const ParagraphBox::Line &info = box.lines[size_t(i)];
        const std::shared_ptr<QTextLayout> &layout = box.segments[size_t(info.segment)];
        // Find the QTextLine of this entry: lines of a segment are numbered in order.
        int lineInSegment = 0;
        for (int j = i - 1; j >= 0 && box.lines[size_t(j)].segment == info.segment; --j)
            ++lineInSegment;
        // A segment shown whole is drawn in one call; a part of one (a page break inside a
        // paragraph) line by line.
        // The lines are counted from the box, not asked of the layout: a layout made on another
        // thread is only drawn, never asked.
        const int first = i - lineInSegment;
        int segmentLines = 0;
        for (size_t j = size_t(first); j < box.lines.size() && box.lines[j].segment == info.segment; ++j)
            ++segmentLines;
        const bool whole = first >= from && first + segmentLines <= to;
        if (!whole || lineInSegment == 0) {
            DrawItem item;
            item.kind = DrawItem::Text;
            item.text = layout;
            item.lineIndex = whole ? -1 : lineInSegment;
            item.kept = box.kept;
            item.at = QPointF(0, -lineOffset);
            out.items.push_back(item);
        }

        for (const ParagraphBox::Inline &shape : box.inlines) {
            if (shape.segment != info.segment || shape.position < info.from
                || shape.position >= info.from + info.length)
                continue;
            QSizeF size;
            DisplayList drawn = layoutShape(shape.holder, size, context);
            out.append(std::move(drawn), QPointF(shape.x, shape.baseline - shape.size.height() - lineOffset));
        }
    }
}

} // namespace docxview
