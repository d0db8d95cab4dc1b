// A page's display list made cheap to paint, for page streams: groups opened into one flat list
// and text of one plain colour as glyph runs at their own size. Every move of the painter's
// origin (a group, text laid out at a hundred times its size) makes a PDF page write its whole
// graphics state anew.
#include "platform/docx/view/ViewModel.h"

#include <QGlyphRun>
#include <QRawFont>

#include <algorithm>
#include <map>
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
    explicit Converter(GlyphRunCache &cache) : m_cache(cache) {}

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
                // A text the clip shows every line of goes out whole: line by line, a PDF page
                // gets a text object and its state for each.
                const int first = item.lineIndex >= 0 ? item.lineIndex : 0;
                const int last = item.lineIndex >= 0 ? item.lineIndex + 1 : item.text->lineCount();
                std::vector<int> shownLines;
                for (int i = first; i < last; ++i) {
                    const QRectF laid = item.text->lineAt(i).naturalTextRect();
                    const QRectF shown(item.at + offset + laid.topLeft() / TextScale, laid.size() / TextScale);
                    if (shown.intersects(m_clips.back()))
                        shownLines.push_back(i);
                }
                if (int(shownLines.size()) < last - first) {
                    for (int i : shownLines) {
                        DrawItem line = item;
                        line.lineIndex = i;
                        push(glyphs(line), offset, out);
                    }
                    continue;
                }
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
        const GlyphRunCache::Runs *runs = item.kept ? m_cache.find(item.text.get(), item.lineIndex) : nullptr;
        GlyphRunCache::Runs made;
        if (!runs) {
            made.layout = item.text;
            made.colour = plainColour(*item.text);
            if (made.colour) {
                QList<QGlyphRun> list =
                    item.lineIndex >= 0 ? item.text->lineAt(item.lineIndex).glyphRuns() : item.text->glyphRuns();
                for (QGlyphRun &run : list) {
                    QList<QPointF> positions = run.positions();
                    for (QPointF &p : positions)
                        p /= TextScale;
                    run.setPositions(positions);
                    run.setRawFont(m_cache.scaled(run.rawFont()));
                }
                made.runs = std::make_shared<const QList<QGlyphRun>>(std::move(list));
            }
            runs = item.kept ? &m_cache.insert(item.lineIndex, std::move(made)) : &made;
        }
        if (!runs->colour)
            return item;
        DrawItem glyphs;
        glyphs.kind = DrawItem::Glyphs;
        glyphs.at = item.at;
        glyphs.pen = QPen(*runs->colour);
        glyphs.glyphs = runs->runs;
        return glyphs;
    }

private:
    GlyphRunCache &m_cache;
    std::vector<QRectF> m_clips;
    int m_transforms = 0;
};

// Lines in a row with one opaque solid pen (a table's borders, cell by cell) are painted as one
// path: the edges that neighbouring cells share, and the pieces of one border line, are joined
// into single segments, which look the same and write a fraction of the PDF.
void joinLines(std::vector<DrawItem> &items)
{
    const auto joinable = [](const DrawItem &item) {
        return item.kind == DrawItem::Line && item.pen.style() == Qt::SolidLine && item.pen.brush().style() == Qt::SolidPattern
            && item.pen.color().alpha() == 255;
    };
    std::vector<DrawItem> out;
    out.reserve(items.size());
    std::map<std::pair<bool, double>, std::vector<std::pair<double, double>>> spans; // (vertical, place): from, to
    for (size_t i = 0; i < items.size();) {
        size_t end = i + 1;
        if (joinable(items[i])) {
            while (end < items.size() && items[end].kind == DrawItem::Line && items[end].pen == items[i].pen)
                ++end;
        }
        if (end - i < 2) {
            out.push_back(std::move(items[i]));
            i = end;
            continue;
        }
        spans.clear();
        for (size_t j = i; j < end; ++j) {
            const QLineF &l = items[j].line;
            if (l.y1() == l.y2() && l.x1() != l.x2())
                spans[{false, l.y1()}].emplace_back(qMin(l.x1(), l.x2()), qMax(l.x1(), l.x2()));
            else if (l.x1() == l.x2() && l.y1() != l.y2())
                spans[{true, l.x1()}].emplace_back(qMin(l.y1(), l.y2()), qMax(l.y1(), l.y2()));
            else
                out.push_back(items[j]);
        }
        DrawItem line = items[i];
        for (auto &entry : spans) {
            const auto &place = entry.first; // not a structured binding: lambdas may not capture one
            auto &list = entry.second;
            std::sort(list.begin(), list.end());
            const auto addSpan = [&](double from, double to) {
                line.line = place.first ? QLineF(place.second, from, place.second, to) : QLineF(from, place.second, to, place.second);
                out.push_back(line);
            };
            double from = list.front().first, to = list.front().second;
            for (const auto &[a, b] : list) {
                if (a > to + 1e-6) {
                    addSpan(from, to);
                    from = a;
                }
                to = qMax(to, b);
            }
            addSpan(from, to);
        }
        i = end;
    }
    items = std::move(out);
}

} // namespace

const GlyphRunCache::Runs *GlyphRunCache::find(const QTextLayout *layout, int lineIndex) const
{
    const auto found = m_runs.constFind(qMakePair(quintptr(layout), lineIndex));
    return found == m_runs.constEnd() ? nullptr : &found.value();
}

const GlyphRunCache::Runs &GlyphRunCache::insert(int lineIndex, Runs runs)
{
    // Each holds its layout alive, texts of one tag too: a few thousand, and the labels that
    // repeat are converted again once a clearing.
    constexpr int MaxKept = 2048;
    if (m_runs.size() >= MaxKept)
        m_runs.clear();
    const auto key = qMakePair(quintptr(runs.layout.get()), lineIndex);
    return m_runs.insert(key, std::move(runs)).value();
}

QRawFont GlyphRunCache::scaled(const QRawFont &font)
{
    // One per font laid out with: a raw font stands for its font engine, which has one size.
    const auto found = m_fonts.constFind(font);
    if (found != m_fonts.constEnd())
        return found.value();
    QRawFont small = font;
    small.setPixelSize(font.pixelSize() / TextScale);
    m_fonts.insert(font, small);
    return small;
}

DisplayList flattened(const DisplayList &list, GlyphRunCache &cache)
{
    Converter converter(cache);
    DisplayList out;
    converter.flatten(list, QPointF(), out.items);
    joinLines(out.items);
    return out;
}

} // namespace docxview
