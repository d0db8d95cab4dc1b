// A page's display list made cheap to paint, for page streams: groups opened into one flat list
// and text of one plain colour as glyph runs at their own size. Every move of the painter's
// origin (a group, text laid out at a hundred times its size) makes a PDF page write its whole
// graphics state anew.
#include "platform/docx/view/ViewModel.h"

#include <QGlyphRun>
#include <QRawFont>

#include <unordered_map>
#include <vector>

namespace docxview {

namespace {

// The one colour every character of the layout is drawn in, when nothing but glyphs is drawn:
// no background, line or outline, no mark of an inline shape, every character formatted.
std::optional<QColor> plainColour(const QTextLayout &layout)
{
    const QString text = layout.text();
    if (text.contains(QChar::ObjectReplacementCharacter))
        return std::nullopt;
    std::optional<QColor> colour;
    int covered = 0;
    for (const QTextLayout::FormatRange &range : layout.formats()) {
        const QTextCharFormat &f = range.format;
        if (range.start != covered || f.background().style() != Qt::NoBrush || f.foreground().style() != Qt::SolidPattern
            || f.fontUnderline() || f.fontStrikeOut() || f.fontOverline() || f.textOutline().style() != Qt::NoPen
            || f.verticalAlignment() != QTextCharFormat::AlignNormal || f.underlineStyle() != QTextCharFormat::NoUnderline)
            return std::nullopt;
        const QColor c = f.foreground().color();
        if (colour && *colour != c)
            return std::nullopt;
        colour = c;
        covered = range.start + range.length;
    }
    if (covered < text.size())
        return std::nullopt;
    return colour ? colour : std::optional<QColor>(QColor(Qt::black));
}

class Converter
{
public:
    // Groups are opened into one flat list at their offsets: the painter then never moves its
    // origin, which a PDF page pays for with its graphics state written anew each time, and lines
    // of one pen (a table's borders) go out together across rows.
    void flatten(const DisplayList &list, QPointF offset, std::vector<DrawItem> &out)
    {
        for (const DrawItem &item : list.items) {
            if (item.kind == DrawItem::Group) {
                if (item.group)
                    flatten(*item.group, offset + item.at, out);
                continue;
            }
            track(item, offset);
            if (item.kind == DrawItem::Text && item.text && clipped()) {
                // Lines the clip hides wholly stay out of the PDF's text, as painting them does.
                const int first = item.lineIndex >= 0 ? item.lineIndex : 0;
                const int last = item.lineIndex >= 0 ? item.lineIndex + 1 : item.text->lineCount();
                for (int i = first; i < last; ++i) {
                    const QRectF laid = item.text->lineAt(i).naturalTextRect();
                    const QRectF shown(item.at + offset + laid.topLeft() / TextScale, laid.size() / TextScale);
                    if (!shown.intersects(m_clips.back()))
                        continue;
                    DrawItem line = item;
                    line.lineIndex = i;
                    push(glyphs(line), offset, out);
                }
                continue;
            }
            push(item.kind == DrawItem::Text ? glyphs(item) : item, offset, out);
        }
    }

    static void push(DrawItem moved, QPointF offset, std::vector<DrawItem> &out)
    {
        moved.at += offset;
        moved.rect.translate(offset);
        moved.line.translate(offset);
        out.push_back(std::move(moved));
    }

    // The clips in force, on the page; under a rotation nothing is left out.
    void track(const DrawItem &item, QPointF offset)
    {
        switch (item.kind) {
        case DrawItem::ClipBegin: {
            const QRectF rect = item.rect.translated(offset);
            m_clips.push_back(m_clips.empty() ? rect : m_clips.back().intersected(rect));
            break;
        }
        case DrawItem::ClipEnd:
            if (!m_clips.empty())
                m_clips.pop_back();
            break;
        case DrawItem::Transform:
            ++m_transforms;
            break;
        case DrawItem::TransformEnd:
            --m_transforms;
            break;
        default:
            break;
        }
    }

    bool clipped() const { return !m_clips.empty() && m_transforms == 0; }

    DrawItem glyphs(const DrawItem &item)
    {
        if (!item.text)
            return item;
        const std::optional<QColor> colour = plainColour(*item.text);
        if (!colour)
            return item;
        QList<QGlyphRun> runs =
            item.lineIndex >= 0 ? item.text->lineAt(item.lineIndex).glyphRuns() : item.text->glyphRuns();
        for (QGlyphRun &run : runs) {
            QList<QPointF> positions = run.positions();
            for (QPointF &p : positions)
                p /= TextScale;
            run.setPositions(positions);
            run.setRawFont(scaled(run.rawFont()));
        }
        DrawItem glyphs;
        glyphs.kind = DrawItem::Glyphs;
        glyphs.at = item.at;
        glyphs.pen = QPen(*colour);
        glyphs.glyphs = std::make_shared<const QList<QGlyphRun>>(std::move(runs));
        return glyphs;
    }

private:
    // Fonts at their own size, one per font laid out with.
    QRawFont scaled(const QRawFont &font)
    {
        const QString key = font.familyName() + QLatin1Char('\n') + font.styleName() + QLatin1Char('\n')
            + QString::number(font.weight()) + QLatin1Char('\n') + QString::number(int(font.style())) + QLatin1Char('\n')
            + QString::number(font.pixelSize(), 'g', 10);
        auto found = m_fonts.find(key);
        if (found != m_fonts.end())
            return found->second;
        QRawFont small = font;
        small.setPixelSize(font.pixelSize() / TextScale);
        return m_fonts.emplace(key, small).first->second;
    }

    std::unordered_map<QString, QRawFont> m_fonts;
    std::vector<QRectF> m_clips;
    int m_transforms = 0;
};

} // namespace

DisplayList flattened(const DisplayList &list)
{
    Converter converter;
    DisplayList out;
    converter.flatten(list, QPointF(), out.items);
    return out;
}

} // namespace docxview
