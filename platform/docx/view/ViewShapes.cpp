/*
 * Turns drawings of a document into display lists and loads the pictures they use. layoutShape
 * takes the size from the holder, hands the content to layoutWsp, layoutPicture or layoutGroup,
 * and wraps the result in a rotation or mirroring where one is asked for. Items are painted in
 * list order, so a box appends its fill, then its text, then its border. Colours, fills and lines
 * are read by small helpers that share the LayoutContext, whose depth counter bounds nested groups
 * and boxes. Pictures maps relationship ids to package parts and keeps decoded images in a cache
 * behind a mutex.
 */
#include "platform/docx/view/ViewModel.h"

#include "platform/docx/DocxPackage.h"

#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>
#include <cstring>

namespace docxview {

namespace {

// Shared by groups within groups and by shapes within the text of shapes, as both count in
// context.depth.
constexpr int MaxDepth = 24;
// Compared with the size of the picture's file, before decoding.
constexpr qint64 MaxPictureBytes = 64LL * 1024 * 1024;
// Compared with width times height after decoding; 10000 by 10000 still passes.
constexpr qint64 MaxPicturePixels = 100LL * 1000 * 1000;

// The fallback is in points already and stands in for a missing attribute, not for one that is
// zero.
double emu(xml_node node, const char *attribute, double fallback = 0)
{
    const pugi::xml_attribute a = node.attribute(attribute);
    return a ? emuPoints(a.value(), 0) : fallback;
}

// Values are in thousandths of a percent: 75000 gives 0.75, and a missing value means 100 percent.
double percent(xml_node node)
{
    return node.attribute("val").as_double(100000) / 100000.0;
}

// Modifiers apply in document order, each to the result of the one before. A lightness of 0.4 with
// lumMod 75000 and then lumOff 25000 becomes 0.3 and then 0.55; the other order would give 0.49.
// Unknown modifiers change nothing.
QColor applyModifiers(QColor color, xml_node colorNode)
{
    for (xml_node m = colorNode.first_child(); m; m = m.next_sibling()) {
        const char *name = m.name();
        if (std::strcmp(name, "a:alpha") == 0) {
            color.setAlphaF(float(qBound(0.0, percent(m), 1.0)));
        } else if (std::strcmp(name, "a:lumMod") == 0 || std::strcmp(name, "a:lumOff") == 0) {
            float h, s, l, a;
            color.getHslF(&h, &s, &l, &a);
            if (std::strcmp(name, "a:lumMod") == 0)
                l = float(qBound(0.0, l * percent(m), 1.0));
            else
                l = float(qBound(0.0, l + percent(m), 1.0));
            // Greys have no hue and getHslF reports that as a negative number; their saturation is
            // zero, so hue 0 keeps them grey.
            color = QColor::fromHslF(h < 0 ? 0 : h, s, l, a);
        } else if (std::strcmp(name, "a:tint") == 0) {
            // Moves each channel towards white: with t at 0.5 a channel of 0.2 becomes 0.6. At 1
            // the colour is unchanged, at 0 it is white.
            const double t = qBound(0.0, percent(m), 1.0);
            color = QColor::fromRgbF(float(1 - (1 - color.redF()) * t), float(1 - (1 - color.greenF()) * t),
                                     float(1 - (1 - color.blueF()) * t), color.alphaF());
        } else if (std::strcmp(name, "a:shade") == 0) {
            // The counterpart towards black: with t at 0.5 a channel of 0.6 becomes 0.3.
            const double t = qBound(0.0, percent(m), 1.0);
            color = QColor::fromRgbF(float(color.redF() * t), float(color.greenF() * t), float(color.blueF() * t),
                                     color.alphaF());
        }
    }
    return color;
}

/// The colour a fill or line element holds (a:srgbClr, a:schemeClr, a:prstClr, a:sysClr, a:scrgbClr).
QColor colorOf(xml_node parent, const LayoutContext &context)
{
    for (xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        const char *name = c.name();
        QColor color;
        if (std::strcmp(name, "a:srgbClr") == 0)
            color = hexColor(c.attribute("val").value(), QColor());
        else if (std::strcmp(name, "a:sysClr") == 0)
            color = hexColor(c.attribute("lastClr").value(), QColor());
        else if (std::strcmp(name, "a:schemeClr") == 0)
            color = context.styles->themeColor(qs(c.attribute("val").value()));
        else if (std::strcmp(name, "a:prstClr") == 0)
            color = QColor::fromString(qs(c.attribute("val").value()).toLower());
        else if (std::strcmp(name, "a:scrgbClr") == 0)
            color = QColor::fromRgbF(float(c.attribute("r").as_double(0) / 100000), float(c.attribute("g").as_double(0) / 100000),
                                     float(c.attribute("b").as_double(0) / 100000));
        else
            continue;
        // A colour element that cannot be read turns black, so an invalid result from this
        // function tells callers that there was no colour element at all.
        if (!color.isValid())
            color = Qt::black;
        return applyModifiers(color, c);
    }
    return QColor();
}

// Maps the many preset patterns onto the few that Qt has, so weights such as light, dark and wide
// are lost.
Qt::BrushStyle patternStyle(const char *preset)
{
    const QString p = qs(preset);
    if (p == QLatin1String("horz") || p == QLatin1String("ltHorz") || p == QLatin1String("dkHorz")
        || p == QLatin1String("narHorz") || p == QLatin1String("wdHorz"))
        return Qt::HorPattern;
    if (p == QLatin1String("vert") || p == QLatin1String("ltVert") || p == QLatin1String("dkVert")
        || p == QLatin1String("narVert") || p == QLatin1String("wdVert"))
        return Qt::VerPattern;
    if (p.contains(QLatin1String("DnDiag"), Qt::CaseInsensitive) || p == QLatin1String("dnDiag"))
        return Qt::FDiagPattern;
    if (p.contains(QLatin1String("UpDiag"), Qt::CaseInsensitive) || p == QLatin1String("upDiag"))
        return Qt::BDiagPattern;
    if (p == QLatin1String("cross") || p.contains(QLatin1String("Grid")))
        return Qt::CrossPattern;
    if (p == QLatin1String("diagCross") || p.contains(QLatin1String("Check")))
        return Qt::DiagCrossPattern;
    if (p.startsWith(QLatin1String("pct"))) {
        // Qt counts the other way round, from Dense1, almost solid, to Dense7, almost empty: pct20
        // gives Dense6 and pct50 gives Dense4.
        const int value = p.mid(3).toInt();
        return value <= 10 ? Qt::Dense7Pattern : value <= 25 ? Qt::Dense6Pattern : value <= 40 ? Qt::Dense5Pattern
             : value <= 60 ? Qt::Dense4Pattern : value <= 75 ? Qt::Dense3Pattern : value <= 85 ? Qt::Dense2Pattern
                           : Qt::Dense1Pattern;
    }
    // An unknown preset gets a half tone, so both of its colours still show.
    return Qt::Dense4Pattern;
}

/// Fills of a shape, relative to its rectangle's top left, appended to out. False: no fill element.
bool addFill(xml_node spPr, const QRectF &rect, const QString &geometry, double radius, DisplayList &out,
             LayoutContext &context)
{
    // The geometry travels with the brush: an ellipse or rounded corners shape the fill, and other
    // geometries are filled as their rectangle.
    auto push = [&](const QBrush &brush) {
        DrawItem item;
        item.kind = DrawItem::Fill;
        item.rect = rect;
        item.brush = brush;
        item.ellipse = geometry == QLatin1String("ellipse");
        item.radius = radius;
        out.items.push_back(item);
    };
    // The first fill element found decides, and siblings that are not fills are passed over.
    for (xml_node f = spPr.first_child(); f; f = f.next_sibling()) {
        const char *name = f.name();
        // True although nothing is drawn, so that the caller does not put its default fill into a
        // shape meant to be see-through.
        if (std::strcmp(name, "a:noFill") == 0)
            return true;
        if (std::strcmp(name, "a:solidFill") == 0) {
            const QColor color = colorOf(f, context);
            if (color.isValid())
                push(color);
            return true;
        }
        if (std::strcmp(name, "a:gradFill") == 0) {
            // Angles are in 60000ths of a degree, clockwise as y points down: 5400000 is 90
            // degrees and runs from top to bottom. Without an angle the gradient runs from left to
            // right.
            const double angle = f.child("a:lin").attribute("ang").as_double(0) / 60000.0 * M_PI / 180.0;
            const QPointF centre(rect.width() / 2, rect.height() / 2);
            const QPointF half(std::cos(angle) * rect.width() / 2, std::sin(angle) * rect.height() / 2);
            QLinearGradient gradient(centre - half, centre + half);
            for (xml_node gs = f.child("a:gsLst").child("a:gs"); gs; gs = gs.next_sibling("a:gs"))
                gradient.setColorAt(qBound(0.0, gs.attribute("pos").as_double(0) / 100000.0, 1.0), colorOf(gs, context));
            push(QBrush(gradient));
            return true;
        }
        if (std::strcmp(name, "a:pattFill") == 0) {
            const QColor bg = colorOf(f.child("a:bgClr"), context);
            const QColor fg = colorOf(f.child("a:fgClr"), context);
            // A Qt pattern brush paints just the marks and leaves the gaps open, so the background
            // goes in first as a solid fill.
            push(bg.isValid() ? bg : QColor(Qt::white));
            push(QBrush(fg.isValid() ? fg : QColor(Qt::black), patternStyle(f.attribute("prst").value())));
            return true;
        }
        if (std::strcmp(name, "a:blipFill") == 0) {
            const QString id = qs(f.child("a:blip").attribute("r:embed").value());
            const QImage image = context.pictures ? context.pictures->picture(id, context.warnings) : QImage();
            // The picture's absence is reported by picture(), and the shape still counts as
            // filled.
            if (image.isNull())
                return true;
            if (const xml_node tile = f.child("a:tile")) {
                // A tile is drawn at its own size, scaled by sx and sy; a picture's size is its
                // pixels at 96 dots per inch unless it says otherwise.
                const double sx = tile.attribute("sx").as_double(100000) / 100000.0;
                const double sy = tile.attribute("sy").as_double(100000) / 100000.0;
                // A brush draws one pixel as one unit, so it has to be scaled to points. At 300
                // dots per inch the factor is 72 / 300 = 0.24, and a tile 300 pixels wide covers
                // 72 points.
                double dpiX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : 96;
                double dpiY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() * 0.0254 : 96;
                QBrush brush(image);
                brush.setTransform(QTransform::fromScale(72.0 / dpiX * sx, 72.0 / dpiY * sy));
                push(brush);
            } else {
                // Without a tile element the picture is stretched over the whole rectangle.
                out.image(rect, image);
            }
            return true;
        }
    }
    return false;
}

/// A shape's border line as it is drawn.
struct LineLook
{
    QPen pen;
    QColor background; // under the pattern of a patterned line, invalid for others
    QString compound;  // sng, dbl, thinThick, thickThin, tri
};

/// Dash and gap lengths in line widths, as the format defines its preset dashes.
QList<qreal> presetDash(const QString &dash)
{
    static const QHash<QString, QList<qreal>> dashes = {
        {QStringLiteral("dash"), {4, 3}},          {QStringLiteral("dot"), {1, 3}},
        {QStringLiteral("dashDot"), {4, 3, 1, 3}}, {QStringLiteral("lgDash"), {8, 3}},
        {QStringLiteral("lgDashDot"), {8, 3, 1, 3}}, {QStringLiteral("lgDashDotDot"), {8, 3, 1, 3, 1, 3}},
        {QStringLiteral("sysDash"), {3, 1}},       {QStringLiteral("sysDot"), {1, 1}},
        {QStringLiteral("sysDashDot"), {3, 1, 1, 1}}, {QStringLiteral("sysDashDotDot"), {3, 1, 1, 1, 1, 1}}};
    // A solid or unknown dash gives an empty list, which lineOf takes as an unbroken line. QPen
    // measures dashes in line widths too, so the numbers can be passed on as they are.
    return dashes.value(dash);
}

/// The border line of a shape; false when it has none.
bool lineOf(xml_node ln, LineLook &look, LayoutContext &context)
{
    // The early returns below come before anything is written to look, so it keeps its old content
    // when the answer is false.
    if (!ln)
        return false;
    if (ln.child("a:noFill"))
        return false;
    QColor color;
    const xml_node pattern = ln.child("a:pattFill");
    if (pattern)
        color = colorOf(pattern.child("a:fgClr"), context);
    else if (ln.child("a:solidFill"))
        color = colorOf(ln.child("a:solidFill"), context);
    else if (ln.child("a:gradFill"))
        color = colorOf(ln.child("a:gradFill").child("a:gsLst").child("a:gs"), context);
    else
        color = Qt::black;
    if (!color.isValid())
        return false;
    const double width = qBound(0.0, emuPoints(ln.attribute("w").value(), 9525), 200.0);
    // Qt draws a pen of width 0 as one device pixel at any zoom; the lower limit of 0.1 keeps the
    // thinnest lines scaling with the page.
    look.pen = QPen(color, qMax(0.1, width));
    look.pen.setJoinStyle(Qt::MiterJoin);
    look.background = QColor();
    if (pattern) {
        look.background = colorOf(pattern.child("a:bgClr"), context);
        if (!look.background.isValid())
            look.background = Qt::white;
        look.pen.setBrush(QBrush(color, patternStyle(pattern.attribute("prst").value())));
    }
    look.compound = qs(ln.attribute("cmpd").value());
    QList<qreal> dashes;
    if (const xml_node custom = ln.child("a:custDash")) {
        // Dash and gap are added as a pair, since QPen needs an even number of entries; the limit
        // of 64 therefore means 32 pairs.
        for (xml_node ds = custom.child("a:ds"); ds && dashes.size() < 64; ds = ds.next_sibling("a:ds")) {
            dashes.append(qBound(0.01, ds.attribute("d").as_double(100000) / 100000.0, 1000.0));
            dashes.append(qBound(0.01, ds.attribute("sp").as_double(100000) / 100000.0, 1000.0));
        }
    } else {
        dashes = presetDash(qs(ln.child("a:prstDash").attribute("val").value()));
    }
    if (!dashes.isEmpty()) {
        const bool round = std::strcmp(ln.attribute("cap").value(), "rnd") == 0;
        // The word processor counts round ends into a dash's length; Qt adds them to it.
        if (round) {
            // Even entries are dashes and odd ones are gaps, and a round end adds half a width on
            // either side. A sysDash of 3 and 1 is handed over as 2 and 2, and a dot of 1 and 3 as
            // 0.01 and 4, which paints a circle.
            for (qsizetype i = 0; i < dashes.size(); ++i)
                dashes[i] = i % 2 == 0 ? qMax(0.01, dashes[i] - 1) : dashes[i] + 1;
        }
        // The cap is set explicitly because QPen's default square cap would make each dash one
        // line width longer.
        look.pen.setCapStyle(round ? Qt::RoundCap : Qt::FlatCap);
        // This also switches the pen to CustomDashLine, the style by which addStrokes recognises a
        // dashed line.
        look.pen.setDashPattern(dashes);
    }
    return true;
}

/// The strokes of a line: one per band of a compound line, each under its pattern's background.
void addStrokes(const LineLook &look, DrawItem item, DisplayList &out)
{
    struct Band
    {
        double offset, width; // in line widths, the offset outwards from the line's middle
    };
    std::vector<Band> bands = {{0, 1}};
    // Bands and gaps together fill the line's width. A dbl line of 3 points becomes two strokes of
    // 1 point, their middles 1 point outside and inside the line's middle. In thickThin the thick
    // band is the outer one, covering 0 to 0.5, and the thin one covers -0.5 to -0.25.
    if (look.compound == QLatin1String("dbl"))
        bands = {{1.0 / 3, 1.0 / 3}, {-1.0 / 3, 1.0 / 3}};
    else if (look.compound == QLatin1String("thickThin"))
        bands = {{0.25, 0.5}, {-0.375, 0.25}};
    else if (look.compound == QLatin1String("thinThick"))
        bands = {{0.375, 0.25}, {-0.25, 0.5}};
    else if (look.compound == QLatin1String("tri"))
        bands = {{5.0 / 12, 1.0 / 6}, {0, 1.0 / 3}, {-5.0 / 12, 1.0 / 6}};
    const double width = look.pen.widthF();
    // Kept apart from item, which the loop overwrites; otherwise the shift of one band would add
    // to that of the next.
    const QRectF rect = item.rect;
    const QLineF line = item.line;
    const double radius = item.radius;
    for (const Band &band : bands) {
        QPen pen = look.pen;
        pen.setWidthF(width * band.width);
        if (pen.style() == Qt::CustomDashLine) {
            // Dashes keep their length when the band is thinner than the line.
            QList<qreal> dashes = look.pen.dashPattern();
            // Dashes are measured in the pen's own width, which has just shrunk. A dash of 4 on a
            // 3 point line is 12 points long; in a band of a third it has to be 12 widths of 1
            // point.
            for (qreal &d : dashes)
                d /= band.width;
            pen.setDashPattern(dashes);
        }
        const double o = width * band.offset;
        if (item.kind == DrawItem::Line) {
            // Moves the line along its normal by o; for a line from left to right a positive
            // offset goes down. A line without length has no normal, and dividing by its length
            // must be avoided.
            const QPointF shift = line.length() > 0 ? QPointF(-line.dy(), line.dx()) / line.length() * o : QPointF();
            item.line = line.translated(shift);
        } else {
            item.rect = rect.adjusted(-o, -o, o, o);
            // Square corners stay square, while round ones follow the band outwards or inwards and
            // stop at zero.
            item.radius = radius > 0 ? qMax(0.0, radius + o) : 0;
        }
        if (look.background.isValid()) {
            QPen under = pen;
            // Same width and dashes as the pattern stroke that follows, so the background shows
            // between the marks and not in the gaps of the dashes.
            under.setBrush(look.background);
            item.pen = under;
            out.items.push_back(item);
        }
        item.pen = pen;
        out.items.push_back(item);
    }
}


// The text is laid out first because it can change the height, on which the fill, the corner
// radius, the text's anchor and the border depend. The new height goes back to the caller through
// size.
DisplayList layoutWsp(xml_node wsp, QSizeF &size, LayoutContext &context)
{
    DisplayList out;
    const xml_node spPr = wsp.child("wps:spPr");
    // A box that fits its text takes the height of the text, taller or shorter than written.
    const xml_node bodyPr = wsp.child("wps:bodyPr");
    const xml_node content = wsp.child("wps:txbx").child("w:txbxContent");
    DisplayList text;
    double textHeight = 0;
    const double l = emu(bodyPr, "lIns", 7.2);
    const double t = emu(bodyPr, "tIns", 3.6);
    const double r = emu(bodyPr, "rIns", 7.2);
    const double b = emu(bodyPr, "bIns", 3.6);
    if (content) {
        // The width is kept at 1 point or more, even where the insets are wider than the box.
        textHeight = layoutStory(content, qMax(1.0, size.width() - l - r), text, context);
        if (bodyPr.child("a:spAutoFit"))
            size.setHeight(qBound(0.0, t + textHeight + b, 20000.0));
    }
    const QRectF rect(0, 0, size.width(), size.height());
    const QString geometry = qs(spPr.child("a:prstGeom").attribute("prst").value());
    double radius = 0;
    if (geometry == QLatin1String("roundRect")) {
        double adj = 16667;
        for (xml_node gd = spPr.child("a:prstGeom").child("a:avLst").child("a:gd"); gd; gd = gd.next_sibling("a:gd")) {
            const QString formula = qs(gd.attribute("fmla").value());
            if (formula.startsWith(QLatin1String("val ")))
                adj = formula.mid(4).toDouble();
        }
        // The adjustment is a share of the shorter side in 100000ths, at most half of it. With the
        // default of 16667 a box of 100 by 60 gets a radius of about 10.
        radius = qMin(size.width(), size.height()) * qBound(0.0, adj, 50000.0) / 100000.0;
    }
    const bool hasStyle = bool(wsp.child("wps:style"));
    if (!addFill(spPr, rect, geometry, radius, out, context) && hasStyle) {
        // A shape that leaves its fill to the theme style: the word processor's text box is white.
        out.fill(rect, QColor(Qt::white));
    }

    if (content) {
        const double height = textHeight;
        const char *anchor = bodyPr.attribute("anchor").value();
        double dy = t;
        // Negative when the text is too tall, and then centred text starts above its inset: in a
        // box 50 high with insets of 3.6, text 60 high leaves -17.2, so dy is 3.6 - 8.6 = -5.
        const double free = size.height() - t - b - height;
        if (std::strcmp(anchor, "ctr") == 0)
            dy += free / 2;
        else if (std::strcmp(anchor, "b") == 0)
            dy += free;
        // Text that overflows its box is cut at the box's edge; text that fits needs no clip.
        const bool overflows = dy < 0 || dy + height > size.height() + 0.01;
        if (overflows) {
            DrawItem clip;
            clip.kind = DrawItem::ClipBegin;
            clip.rect = rect;
            out.items.push_back(clip);
        }
        out.append(std::move(text), QPointF(l, dy));
        if (overflows) {
            // Closes the clip before the border is added, as half of the border's width lies
            // outside the rectangle.
            DrawItem end;
            end.kind = DrawItem::ClipEnd;
            out.items.push_back(end);
        }
    }

    LineLook look;
    const xml_node ln = spPr.child("a:ln");
    // A line element decides for itself, even if it says that there is no line; the thin black
    // border is for a styled shape that has none.
    if (ln ? lineOf(ln, look, context) : hasStyle) {
        if (!ln)
            look.pen = QPen(Qt::black, 0.75);
        DrawItem item;
        item.kind = DrawItem::Stroke;
        item.rect = rect;
        item.ellipse = geometry == QLatin1String("ellipse");
        item.radius = radius;
        if (geometry == QLatin1String("line") || geometry == QLatin1String("straightConnector1")) {
            item.kind = DrawItem::Line;
            // Runs from top left to bottom right; for a shape placed directly in its holder the
            // other diagonal comes from the mirroring in layoutShape.
            item.line = QLineF(rect.topLeft(), rect.bottomRight());
        }
        addStrokes(look, item, out);
    }
    return out;
}

// Draws the picture, or a grey crossed frame of the same size in its place, and then its border.
// The painters are looked up by the same relationship id as the images.
DisplayList layoutPicture(xml_node pic, QSizeF size, LayoutContext &context)
{
    DisplayList out;
    const QString id = qs(pic.child("pic:blipFill").child("a:blip").attribute("r:embed").value());
    const QRectF rect(0, 0, size.width(), size.height());
    // A picture with a painter of its own (a barcode as vectors) is not read at all.
    std::shared_ptr<const PicturePainter> painter =
        context.picturePainters ? context.picturePainters->value(id) : std::shared_ptr<const PicturePainter>();
    const QImage image = painter || !context.pictures ? QImage() : context.pictures->picture(id, context.warnings);
    if (painter) {
        DrawItem item;
        item.kind = DrawItem::Painted;
        item.rect = rect;
        item.painter = std::move(painter);
        out.items.push_back(std::move(item));
    } else if (image.isNull()) {
        // The place of a picture that could not be read stays visible.
        out.line(QLineF(rect.topLeft(), rect.bottomRight()), QPen(Qt::lightGray, 0.5));
        out.line(QLineF(rect.topRight(), rect.bottomLeft()), QPen(Qt::lightGray, 0.5));
        out.stroke(rect, QPen(Qt::lightGray, 0.5));
    } else {
        out.image(rect, image);
    }
    LineLook look;
    if (lineOf(pic.child("pic:spPr").child("a:ln"), look, context)) {
        DrawItem item;
        item.kind = DrawItem::Stroke;
        item.rect = rect;
        addStrokes(look, item, out);
    }
    return out;
}

// Children are placed in the group's own coordinates, which begin at chOff and span chExt, and are
// scaled to the size the group really has. If chExt is 200 wide and the group 100, sx is 0.5, and
// a child at 120 with chOff at 100 lands at 10.
DisplayList layoutGroup(xml_node group, QSizeF size, LayoutContext &context)
{
    DisplayList out;
    const xml_node xfrm = group.child("wpg:grpSpPr").child("a:xfrm");
    const double chX = emu(xfrm.child("a:chOff"), "x"), chY = emu(xfrm.child("a:chOff"), "y");
    const double chW = emu(xfrm.child("a:chExt"), "cx"), chH = emu(xfrm.child("a:chExt"), "cy");
    // A missing or zero extent would divide by zero; the children then keep their own scale.
    const double sx = chW > 0 ? size.width() / chW : 1;
    const double sy = chH > 0 ? size.height() / chH : 1;
    for (xml_node child = group.first_child(); child; child = child.next_sibling()) {
        const char *name = child.name();
        xml_node childXfrm;
        if (std::strcmp(name, "wps:wsp") == 0)
            childXfrm = child.child("wps:spPr").child("a:xfrm");
        else if (std::strcmp(name, "pic:pic") == 0)
            childXfrm = child.child("pic:spPr").child("a:xfrm");
        else if (std::strcmp(name, "wpg:grpSp") == 0)
            childXfrm = child.child("wpg:grpSpPr").child("a:xfrm");
        else
            continue;
        const QPointF at((emu(childXfrm.child("a:off"), "x") - chX) * sx, (emu(childXfrm.child("a:off"), "y") - chY) * sy);
        // A text box that fits its text may change this height, but its place is fixed by then, so
        // it grows or shrinks at the bottom edge.
        QSizeF childSize(emu(childXfrm.child("a:ext"), "cx") * sx, emu(childXfrm.child("a:ext"), "cy") * sy);
        DisplayList drawn;
        if (std::strcmp(name, "wps:wsp") == 0)
            drawn = layoutWsp(child, childSize, context);
        else if (std::strcmp(name, "pic:pic") == 0)
            drawn = layoutPicture(child, childSize, context);
        else if (context.depth < MaxDepth) {
            ++context.depth;
            drawn = layoutGroup(child, childSize, context);
            --context.depth;
        }
        out.append(std::move(drawn), at);
    }
    return out;
}

} // namespace

// Sets size to the final size of the shape, which may differ from the written extent through a
// relative size or a box that fits its text.
DisplayList layoutShape(xml_node holder, QSizeF &size, LayoutContext &context)
{
    const xml_node extent = holder.child("wp:extent");
    size = QSizeF(qBound(0.0, emu(extent, "cx"), 20000.0), qBound(0.0, emu(extent, "cy"), 20000.0));
    // A floating shape sized as a share of its page or margins (the extent is the fallback).
    if (!context.page.isEmpty() && named(holder, "wp:anchor")) {
        const QSizeF page = context.page;
        const QMarginsF m = context.margins;
        // A missing element reads as 0, and then the extent stays in force; 50000 means half.
        const auto share = [](xml_node relative, const char *name) {
            return relative.child(name).text().as_double(0) / 100000;
        };
        const auto along = [](const char *from, double pageLength, double start, double end, bool horizontal) {
            if (std::strcmp(from, "page") == 0)
                return pageLength;
            if (std::strcmp(from, horizontal ? "leftMargin" : "topMargin") == 0 || std::strcmp(from, "insideMargin") == 0)
                return start;
            if (std::strcmp(from, horizontal ? "rightMargin" : "bottomMargin") == 0 || std::strcmp(from, "outsideMargin") == 0)
                return end;
            // Any other reference means the area between the margins. On a page 612 wide with
            // margins of 72 that is 468, so a share of 50000 gives 234.
            return pageLength - start - end;
        };
        const xml_node relH = holder.child("wp14:sizeRelH");
        if (const double w = share(relH, "wp14:pctWidth"); w > 0)
            size.setWidth(qBound(0.0, w * along(relH.attribute("relativeFrom").value(), page.width(), m.left(), m.right(), true), 20000.0));
        const xml_node relV = holder.child("wp14:sizeRelV");
        if (const double h = share(relV, "wp14:pctHeight"); h > 0)
            size.setHeight(qBound(0.0, h * along(relV.attribute("relativeFrom").value(), page.height(), m.top(), m.bottom(), false), 20000.0));
    }
    // The size is already set, so the caller can still keep the shape's place. The warnings are a
    // set, so many such shapes leave one message.
    if (context.depth > MaxDepth) {
        if (context.warnings)
            context.warnings->insert(QStringLiteral("Рамки вложены слишком глубоко: внутренние не показаны."));
        return {};
    }
    // Paired with the decrement after the loop; a return in between would leave the counter too
    // high for the shapes that follow.
    ++context.depth;
    const xml_node data = holder.child("a:graphic").child("a:graphicData");
    DisplayList out;
    xml_node xfrm;
    for (xml_node body = data.first_child(); body; body = body.next_sibling()) {
        if (named(body, "wps:wsp")) {
            out = layoutWsp(body, size, context);
            xfrm = body.child("wps:spPr").child("a:xfrm");
        } else if (named(body, "pic:pic")) {
            out = layoutPicture(body, size, context);
            xfrm = body.child("pic:spPr").child("a:xfrm");
        } else if (named(body, "wpg:wgp")) {
            out = layoutGroup(body, size, context);
            xfrm = body.child("wpg:grpSpPr").child("a:xfrm");
        } else {
            continue;
        }
        // The first content of a known kind is drawn and the rest ignored; with none, xfrm stays
        // empty and reads as no rotation and no mirroring.
        break;
    }
    --context.depth;
    const double rotation = xfrm.attribute("rot").as_double(0) / 60000.0;
    // A mirrored shape or picture; the text of a box stays readable, as the word processors keep it.
    bool flipH = xfrm.attribute("flipH").as_bool(false);
    bool flipV = xfrm.attribute("flipV").as_bool(false);
    if ((flipH || flipV) && holder.select_node(".//w:txbxContent"))
        flipH = flipV = false;
    if ((rotation != 0 || flipH || flipV) && !out.items.empty()) {
        DrawItem begin;
        begin.kind = DrawItem::Transform;
        // Taken after the layout, so the transform uses the height of a box already fitted to its
        // text.
        begin.rect = QRectF(QPointF(0, 0), size);
        begin.rotation = rotation;
        begin.flipH = flipH;
        begin.flipV = flipV;
        // The pair has to enclose everything drawn for the shape, so the opening item goes in
        // front of what is already there.
        out.items.insert(out.items.begin(), begin);
        DrawItem end;
        end.kind = DrawItem::TransformEnd;
        out.items.push_back(end);
    }
    return out;
}

// Turns a relationship target into a part name without a leading slash. From the folder word,
// media/a.png gives word/media/a.png and ../media/a.png gives media/a.png; a target that starts
// with a slash ignores the folder.
QString resolvePartName(const QString &folder, const QString &target)
{
    QStringList parts;
    QString path = target;
    if (path.startsWith(QLatin1Char('/')))
        path = path.mid(1);
    else
        parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &piece : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (piece == QLatin1String("..")) {
            // A path that climbs above the package root gives an empty name, which picture()
            // treats as a picture that cannot be read.
            if (parts.isEmpty())
                return QString();
            parts.removeLast();
        } else if (piece != QLatin1String(".")) {
            parts.append(piece);
        }
    }
    return parts.join(QLatin1Char('/'));
}

Pictures::Pictures(const DocxPackage &package, xml_node relationships, const QString &partFolder)
    : m_package(package), m_folder(partFolder)
{
    // These ids are entered without a prefix, so they are looked up just as the document writes
    // them.
    addPart(relationships, partFolder, QString());
}

// Relationship ids are unique within one part alone, so rId1 may occur in several. The prefix
// keeps them apart, and picture() has to be asked with the same prefix in front of the id.
void Pictures::addPart(xml_node relationships, const QString &partFolder, const QString &prefix)
{
    const QMutexLocker lock(&m_lock);
    for (xml_node r = relationships.child("Relationship"); r; r = r.next_sibling("Relationship")) {
        // An external target is not in the package; its id stays unknown here.
        if (std::strcmp(r.attribute("TargetMode").value(), "External") == 0)
            continue;
        m_targets.insert(prefix + qs(r.attribute("Id").value()), resolvePartName(partFolder, qs(r.attribute("Target").value())));
    }
}

QImage Pictures::picture(const QString &relationshipId, QSet<QString> *warnings)
{
    // Held through reading and decoding, so a second thread that wants the same picture waits and
    // then finds it in the cache.
    const QMutexLocker lock(&m_lock);
    if (const QImage *cached = m_cache.object(relationshipId))
        return *cached;
    const QString part = m_targets.value(relationshipId);
    QImage image;
    if (!part.isEmpty()) {
        const std::optional<QByteArray> bytes = m_package.read(part);
        if (bytes && bytes->size() <= MaxPictureBytes) {
            image = QImage::fromData(*bytes);
            // The product is taken in 64 bits, as 60000 by 60000 would overflow an int.
            if (qint64(image.width()) * image.height() > MaxPicturePixels)
                image = QImage();
        }
    }
    if (image.isNull() && warnings) {
        // The file name tells the reader more than the id, which is used when the id leads to no
        // part.
        const QString name = part.isEmpty() ? relationshipId : QFileInfo(part).fileName();
        warnings->insert(QStringLiteral("Рисунок «%1» не удалось прочитать, он не показан.").arg(name));
    }
    // The cache owns the new image and may delete it at once if it is too large, so the local copy
    // is returned. The cost is in KiB, at least 1: 2000 by 1000 pixels of 4 bytes cost 7812. A
    // failed picture is kept as a null image, and while it stays there it is neither read nor
    // reported again.
    m_cache.insert(relationshipId, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    return image;
}

} // namespace docxview
