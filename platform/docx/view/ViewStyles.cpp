/*
 * Turns the formatting markup of a Word document into resolved paragraph and run properties, with
 * lengths in points and colours as QColor. Styles::load indexes the style and theme nodes and has
 * to run first; the later lookups walk that index from a style to the one it is based on.
 * Formatting is built in layers: applyParagraphProps and applyRunProps overlay the settings
 * present in one node on what is already there, so callers go from the general layer to the
 * specific one. Resolved style chains are kept in two caches under one mutex. The index holds
 * pugixml node handles, not copies, so the parsed documents must outlive it.
 */
#include "platform/docx/view/ViewModel.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace docxview {

// pugixml does not resolve namespaces, so the name is matched with its prefix as written: "w:p",
// not "p".
bool named(xml_node node, const char *name)
{
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

// Reads a Word toggle: no element is off, an element without w:val is on, and otherwise the value
// decides. So <w:b/> turns bold on, and <w:b w:val="0"/> turns off bold that a style had set.
// "none" counts as off so that w:u can go through here too.
bool onOff(xml_node node)
{
    if (!node)
        return false;
    const pugi::xml_attribute val = node.attribute("w:val");
    if (!val)
        return true;
    const char *v = val.value();
    return !(std::strcmp(v, "false") == 0 || std::strcmp(v, "0") == 0 || std::strcmp(v, "off") == 0
             || std::strcmp(v, "none") == 0);
}

QString qs(const char *text)
{
    return QString::fromUtf8(text);
}

// Returns nothing for a bare number, which tells the caller to apply its own unit (twips, EMU or
// half-points). "21cm" gives 21 * 72 / 2.54, about 595.3 points. The text must not be null.
std::optional<double> unitLength(const char *text)
{
    // Strict documents and some writers give a length with its unit: "595.3pt", "21cm", "8.5in".
    static const struct
    {
        const char *unit;
        double points;
    } units[] = {{"pt", 1}, {"cm", 72 / 2.54}, {"mm", 72 / 25.4}, {"in", 72}, {"pc", 12}, {"pi", 12}};
    const size_t length = std::strlen(text);
    // Each unit is two letters long, so a usable length needs at least one more character in
    // front; this also keeps the offset below from going negative.
    if (length < 3)
        return std::nullopt;
    for (const auto &u : units) {
        if (std::strcmp(text + length - 2, u.unit) != 0)
            continue;
        bool ok = false;
        // Trimming after the unit is cut off lets "21 cm" through. QByteArray parses in the C
        // locale, so the decimal point does not depend on the user's settings.
        const double value = QByteArray(text, qsizetype(length - 2)).trimmed().toDouble(&ok);
        return ok && std::isfinite(value) ? std::optional<double>(value * u.points) : std::nullopt;
    }
    return std::nullopt;
}

// A bare number is EMU, and a number with a unit is taken as that length. The fallback is in EMU
// as well, because it passes through the same division; it applies when strtod finds no number at
// the start of the text.
double emuPoints(const char *text, double fallbackEmu)
{
    if (const std::optional<double> points = unitLength(text))
        return *points;
    char *end = nullptr;
    const double value = std::strtod(text, &end);
    return (end == text ? fallbackEmu : value) / EmuPerPoint;
}

// The fallback is in points, unlike the attribute, which is in twentieths of a point unless it
// carries a unit. Passing the current value as the fallback therefore keeps an inherited length
// when the attribute is missing, as applyParagraphProps does.
double twips(xml_node node, const char *attribute, double fallback)
{
    const pugi::xml_attribute a = node.attribute(attribute);
    if (!a)
        return fallback;
    if (const std::optional<double> points = unitLength(a.value()))
        return *points;
    return a.as_double(fallback * TwipsPerPoint) / TwipsPerPoint;
}

// The lookup ignores case and surrounding spaces, but a family without a twin comes back exactly
// as it was given.
QString substituteFamily(const QString &family)
{
    // The metric twins LibreOffice uses, so both lay a word out at the same width.
    static const QHash<QString, QString> twins = {
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("arial narrow"), QStringLiteral("Liberation Sans Narrow")},
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("times"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("courier"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("tahoma"), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("verdana"), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("calibri"), QStringLiteral("Carlito")},
        {QStringLiteral("cambria"), QStringLiteral("Caladea")},
        // Bullets of the symbol fonts: LibreOffice's own symbol font holds them at the same codes.
        {QStringLiteral("symbol"), QStringLiteral("OpenSymbol")},
        {QStringLiteral("wingdings"), QStringLiteral("OpenSymbol")},
        {QStringLiteral("wingdings 2"), QStringLiteral("OpenSymbol")},
        {QStringLiteral("wingdings 3"), QStringLiteral("OpenSymbol")},
    };
    const auto it = twins.constFind(family.trimmed().toLower());
    return it == twins.constEnd() ? family : it.value();
}

// Accepts exactly six hex digits, so "FF0000" is opaque red, while null, empty, "auto" and other
// lengths give the fallback. Callers pass an invalid QColor as the fallback when they need to tell
// "no colour" from a real one.
QColor hexColor(const char *text, const QColor &fallback)
{
    if (!text || !*text || std::strcmp(text, "auto") == 0)
        return fallback;
    const QString hex = qs(text);
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    if (!ok || hex.size() != 6)
        return fallback;
    return QColor::fromRgb(value);
}

namespace {

// Names match case-sensitively. An unlisted name, "none" among them, gives an invalid QColor,
// which is how a run cancels a highlight it inherited.
QColor highlightColor(const char *name)
{
    static const QHash<QString, QColor> colors = {
        {QStringLiteral("yellow"), QColor(255, 255, 0)},      {QStringLiteral("green"), QColor(0, 255, 0)},
        {QStringLiteral("cyan"), QColor(0, 255, 255)},        {QStringLiteral("magenta"), QColor(255, 0, 255)},
        {QStringLiteral("blue"), QColor(0, 0, 255)},          {QStringLiteral("red"), QColor(255, 0, 0)},
        {QStringLiteral("darkBlue"), QColor(0, 0, 128)},      {QStringLiteral("darkCyan"), QColor(0, 128, 128)},
        {QStringLiteral("darkGreen"), QColor(0, 128, 0)},     {QStringLiteral("darkMagenta"), QColor(128, 0, 128)},
        {QStringLiteral("darkRed"), QColor(128, 0, 0)},       {QStringLiteral("darkYellow"), QColor(128, 128, 0)},
        {QStringLiteral("darkGray"), QColor(128, 128, 128)},  {QStringLiteral("lightGray"), QColor(192, 192, 192)},
        {QStringLiteral("black"), QColor(0, 0, 0)},           {QStringLiteral("white"), QColor(255, 255, 255)},
    };
    return colors.value(qs(name));
}

} // namespace

// Overlays one w:rPr on props. Elements that are absent leave their fields alone, and a null node
// changes nothing, so callers can pass a missing w:rPr without checking. Styles is needed to turn
// theme font names into families.
void applyRunProps(RunProps &props, xml_node rPr, const Styles *styles)
{
    if (!rPr)
        return;
    for (xml_node n = rPr.first_child(); n; n = n.next_sibling()) {
        const char *name = n.name();
        if (std::strcmp(name, "w:rFonts") == 0) {
            // A theme font named beside a family wins over it; LibreOffice takes the ASCII font
            // for the text of Western scripts.
            QString family;
            // The first attribute that yields a family wins. A theme reference whose font is empty
            // in the theme does not end the search: asciiTheme="minorHAnsi" without a minor font
            // moves on to w:ascii.
            for (const char *attribute : {"w:asciiTheme", "w:ascii", "w:hAnsiTheme", "w:hAnsi"}) {
                const char *value = n.attribute(attribute).value();
                if (!*value)
                    continue;
                family = std::strstr(attribute, "Theme") && styles ? styles->themeFont(value) : qs(value);
                if (!family.isEmpty())
                    break;
            }
            // An element that names none of these four attributes, for example one with just w:cs,
            // keeps the inherited family.
            if (!family.isEmpty())
                props.family = family;
        } else if (std::strcmp(name, "w:sz") == 0) {
            // A bare w:sz counts half-points, so a length with a unit is doubled to match: "24"
            // and "12pt" both end as 12 points. Sizes outside 1 to 1638 points, and a missing
            // value read as 0, leave the inherited size in place.
            const std::optional<double> points = unitLength(n.attribute("w:val").value());
            const double half = points ? *points * 2 : n.attribute("w:val").as_double(0);
            if (half >= 2 && half <= 3276)
                props.points = half / 2;
        } else if (std::strcmp(name, "w:b") == 0) {
            props.bold = onOff(n);
        } else if (std::strcmp(name, "w:i") == 0) {
            props.italic = onOff(n);
        } else if (std::strcmp(name, "w:caps") == 0) {
            props.caps = onOff(n);
        } else if (std::strcmp(name, "w:smallCaps") == 0) {
            props.smallCaps = onOff(n);
        } else if (std::strcmp(name, "w:strike") == 0 || std::strcmp(name, "w:dstrike") == 0) {
            props.strike = onOff(n);
        } else if (std::strcmp(name, "w:kern") == 0) {
            // The value is the font size from which kerning starts; it is reduced to on or off
            // here, with zero meaning off.
            props.kerning = n.attribute("w:val").as_int(0) > 0;
        } else if (std::strcmp(name, "w:vanish") == 0) {
            props.hidden = onOff(n);
        } else if (std::strcmp(name, "w:u") == 0) {
            // The many underline kinds collapse to a flag: "single", "double" or "wave" turn it
            // on, "none" turns it off.
            props.underline = onOff(n);
        } else if (std::strcmp(name, "w:color") == 0) {
            props.color = hexColor(n.attribute("w:val").value(), Qt::black);
        } else if (std::strcmp(name, "w:highlight") == 0) {
            props.highlight = highlightColor(n.attribute("w:val").value());
        } else if (std::strcmp(name, "w:shd") == 0) {
            // Shading shares the highlight field. A fill of "auto" is invalid here and leaves the
            // field as it is, unlike w:highlight above, which overwrites it even with an invalid
            // colour.
            const QColor fill = hexColor(n.attribute("w:fill").value(), QColor());
            if (fill.isValid())
                props.highlight = fill;
        } else if (std::strcmp(name, "w:vertAlign") == 0) {
            const char *v = n.attribute("w:val").value();
            // 1 is raised and -1 lowered. Anything else, such as "baseline", gives 0 and so undoes
            // a position set by a style.
            props.vertAlign = std::strcmp(v, "superscript") == 0 ? 1 : std::strcmp(v, "subscript") == 0 ? -1 : 0;
        } else if (std::strcmp(name, "w:spacing") == 0) {
            props.spacing = twips(n, "w:val");
        }
    }
}

// Overlays one w:pPr on props in the same way as applyRunProps. Most lengths pass the current
// value as the fallback, so an element that sets one attribute does not wipe its neighbours.
void applyParagraphProps(ParaProps &props, xml_node pPr)
{
    if (!pPr)
        return;
    for (xml_node n = pPr.first_child(); n; n = n.next_sibling()) {
        const char *name = n.name();
        if (std::strcmp(name, "w:jc") == 0) {
            const char *v = n.attribute("w:val").value();
            // Alignment codes: 0 is start, left or an unknown value, 1 centre, 2 right, 3
            // justified.
            if (std::strcmp(v, "center") == 0)
                props.align = 1;
            else if (std::strcmp(v, "right") == 0 || std::strcmp(v, "end") == 0)
                props.align = 2;
            else if (std::strcmp(v, "both") == 0 || std::strcmp(v, "distribute") == 0 || std::strcmp(v, "justify") == 0)
                props.align = 3;
            else
                props.align = 0;
        } else if (std::strcmp(name, "w:ind") == 0) {
            // Strict documents write start and end where others write left and right. The newer
            // name wins if both are present; with neither, the inherited indent stays.
            props.left = twips(n, n.attribute("w:start") ? "w:start" : "w:left", props.left);
            props.right = twips(n, n.attribute("w:end") ? "w:end" : "w:right", props.right);
            // A hanging indent is stored as a negative first line: w:hanging="360" becomes -18
            // points. It takes precedence over w:firstLine, and with neither attribute the
            // inherited value stays.
            if (n.attribute("w:hanging"))
                props.firstLine = -twips(n, "w:hanging");
            else if (n.attribute("w:firstLine"))
                props.firstLine = twips(n, "w:firstLine");
        } else if (std::strcmp(name, "w:spacing") == 0) {
            props.before = twips(n, "w:before", props.before);
            props.after = twips(n, "w:after", props.after);
            // pugixml's as_bool goes by the first character and accepts 1, t and y in either case,
            // so "on" has to be compared separately.
            if (const pugi::xml_attribute a = n.attribute("w:beforeAutospacing"))
                props.autoBefore = a.as_bool() || std::strcmp(a.value(), "on") == 0;
            if (const pugi::xml_attribute a = n.attribute("w:afterAutospacing"))
                props.autoAfter = a.as_bool() || std::strcmp(a.value(), "on") == 0;
            if (n.attribute("w:line")) {
                const char *rule = n.attribute("w:lineRule").value();
                // Brought back to twips because the automatic rule counts in 240ths of a line,
                // whereas the other two rules need points. A bare "360" gives 1.5 lines under the
                // automatic rule and 18 points under exact or atLeast. The 12 point default is one
                // line, 240.
                const double line = twips(n, "w:line", 12) * TwipsPerPoint;
                if (std::strcmp(rule, "exact") == 0) {
                    props.lineRule = LineRule::Exact;
                    props.line = line / TwipsPerPoint;
                } else if (std::strcmp(rule, "atLeast") == 0) {
                    props.lineRule = LineRule::AtLeast;
                    props.line = line / TwipsPerPoint;
                } else {
                    props.lineRule = LineRule::Auto;
                    // For this rule props.line is a multiple of the line height, not a length, so
                    // it must be read together with lineRule. Zero or negative values become
                    // single spacing.
                    props.line = line > 0 ? line / 240.0 : 1.0;
                }
            }
        } else if (std::strcmp(name, "w:pBdr") == 0) {
            // Handles one side of the paragraph border. A missing side keeps the inherited rule,
            // while "nil" or "none" resets it to a default Rule.
            auto rule = [](xml_node side, ParaProps::Rule &out) {
                if (!side)
                    return;
                const char *val = side.attribute("w:val").value();
                if (std::strcmp(val, "nil") == 0 || std::strcmp(val, "none") == 0) {
                    out = ParaProps::Rule();
                    return;
                }
                // w:sz is in eighths of a point: the default 4 is half a point, and the limits of
                // 0.25 and 12 points correspond to 2 and 96. w:space is already in points.
                out.width = qBound(0.25, side.attribute("w:sz").as_double(4) / 8.0, 12.0);
                out.space = qBound(0.0, side.attribute("w:space").as_double(0), 31.0);
                out.color = hexColor(side.attribute("w:color").value(), Qt::black);
            };
            rule(n.child("w:top"), props.top);
            rule(n.child("w:bottom"), props.bottom);
        } else if (std::strcmp(name, "w:pageBreakBefore") == 0) {
            props.pageBreakBefore = onOff(n);
        } else if (std::strcmp(name, "w:bidi") == 0) {
            props.rtl = onOff(n);
        } else if (std::strcmp(name, "w:contextualSpacing") == 0) {
            props.contextualSpacing = onOff(n);
        } else if (std::strcmp(name, "w:shd") == 0) {
            // "auto" gives an invalid colour and so removes shading inherited from a style.
            props.shading = hexColor(n.attribute("w:fill").value(), QColor());
        } else if (std::strcmp(name, "w:tabs") == 0) {
            // Stops add up over the layers, because props.tabs already holds those of the styles
            // below. "clear" is how a later layer takes one away.
            for (xml_node t = n.child("w:tab"); t; t = t.next_sibling("w:tab")) {
                const char *v = t.attribute("w:val").value();
                const double pos = twips(t, "w:pos");
                if (std::strcmp(v, "clear") == 0) {
                    // Positions are compared with a tolerance of half a point, as they are doubles
                    // and may come from different units.
                    std::erase_if(props.tabs, [&](const TabStop &s) { return qAbs(s.position - pos) < 0.5; });
                    continue;
                }
                // A bar tab draws a vertical line and does not stop text, so it adds nothing to
                // the list.
                if (std::strcmp(v, "bar") == 0)
                    continue;
                TabStop stop;
                stop.position = pos;
                // Tab kinds: 0 is left or unknown, 1 centre, 2 right, 3 decimal.
                stop.kind = std::strcmp(v, "center") == 0                                  ? 1
                    : (std::strcmp(v, "right") == 0 || std::strcmp(v, "end") == 0) ? 2
                    : std::strcmp(v, "decimal") == 0                                     ? 3
                                                                                         : 0;
                props.tabs.push_back(stop);
            }
            // New stops are appended after inherited ones, so the list is sorted again to keep
            // positions ascending.
            std::sort(props.tabs.begin(), props.tabs.end(),
                      [](const TabStop &a, const TabStop &b) { return a.position < b.position; });
        }
    }
}

// Gives the space between two neighbouring paragraphs. With 10 points after and 6 before, it is 16
// if adds is set and 10 otherwise.
double paragraphGap(const ParaProps &above, const ParaProps &below, bool adds)
{
    const bool sameStyle = above.styleId == below.styleId;
    const bool inList = above.listed && below.listed;
    // Each paragraph's flags drop its own side only. If the upper one has contextual spacing and
    // the lower one of the same style does not, the space after goes and the space before stays.
    // Automatic spacing likewise disappears between two list items.
    const double after = (above.contextualSpacing && sameStyle) || (above.autoAfter && inList) ? 0 : above.after;
    const double before = (below.contextualSpacing && sameStyle) || (below.autoBefore && inList) ? 0 : below.before;
    return adds ? after + before : qMax(after, before);
}

// Replaces the indexed styles, theme and caches. The caches must go too, since their entries were
// resolved from the former styles. No lock is taken here, so loading must not overlap with
// paragraph() or run() on another thread.
void Styles::load(xml_node stylesRoot, xml_node themeRoot)
{
    m_styles.clear();
    m_paragraphCache.clear();
    m_runCache.clear();
    m_theme.clear();
    if (themeRoot) {
        xml_node scheme = themeRoot.child("a:themeElements").child("a:clrScheme");
        for (xml_node c = scheme.first_child(); c; c = c.next_sibling()) {
            // Keys lose the "a:" prefix, so themeColor can look up "dk1" or "accent1" directly.
            QString name = qs(c.name());
            if (name.startsWith(QLatin1String("a:")))
                name = name.mid(2);
            // A system colour has no fixed value of its own; lastClr holds the one it had when the
            // document was saved.
            const xml_node srgb = c.child("a:srgbClr");
            const xml_node sys = c.child("a:sysClr");
            const QColor color = srgb ? hexColor(srgb.attribute("val").value(), QColor())
                                      : hexColor(sys.attribute("lastClr").value(), QColor());
            if (color.isValid())
                m_theme.insert(name, color);
        }
    }
    m_themeFonts.clear();
    // With no theme, pugixml's null nodes carry through the chain and both fonts become empty
    // strings, which makes applyRunProps try the next font attribute.
    const xml_node fonts = themeRoot.child("a:themeElements").child("a:fontScheme");
    m_themeFonts.insert(QStringLiteral("major"), qs(fonts.child("a:majorFont").child("a:latin").attribute("typeface").value()));
    m_themeFonts.insert(QStringLiteral("minor"), qs(fonts.child("a:minorFont").child("a:latin").attribute("typeface").value()));
    // The theme is read before this check, so theme colours and fonts work even without a styles
    // part.
    if (!stylesRoot)
        return;
    xml_node defaults = stylesRoot.child("w:docDefaults");
    m_defaultPPr = defaults.child("w:pPrDefault").child("w:pPr");
    m_defaultRPr = defaults.child("w:rPrDefault").child("w:rPr");
    for (xml_node s = stylesRoot.child("w:style"); s; s = s.next_sibling("w:style")) {
        Style style;
        style.type = qs(s.attribute("w:type").value());
        style.basedOn = qs(s.child("w:basedOn").attribute("w:val").value());
        style.pPr = s.child("w:pPr");
        style.rPr = s.child("w:rPr");
        style.tblPr = s.child("w:tblPr");
        const QString id = qs(s.attribute("w:styleId").value());
        const char *isDefault = s.attribute("w:default").value();
        // Word marks one default style per type, so the type is checked as well; a default table
        // or character style must not become the paragraph default.
        if (style.type == QLatin1String("paragraph") && (std::strcmp(isDefault, "1") == 0 || std::strcmp(isDefault, "true") == 0))
            m_defaultParagraphStyle = id;
        m_styles.insert(id, style);
    }
    // Used when no paragraph style is marked as default but the document has the customary one.
    if (m_defaultParagraphStyle.isEmpty() && m_styles.contains(QStringLiteral("Normal")))
        m_defaultParagraphStyle = QStringLiteral("Normal");
}

// Applies the ancestors first, so that a style overrides what it is based on. The depth limit ends
// the recursion when styles are based on each other in a circle. An unknown id adds nothing.
void Styles::applyStyleParagraph(const QString &id, ParaProps &props, int depth) const
{
    const auto it = m_styles.constFind(id);
    if (it == m_styles.constEnd() || depth > 20)
        return;
    if (!it->basedOn.isEmpty())
        applyStyleParagraph(it->basedOn, props, depth + 1);
    applyParagraphProps(props, it->pPr);
}

// Works like applyStyleParagraph, for paragraph and character styles alike, because both kinds sit
// in the same map.
void Styles::applyStyleRun(const QString &id, RunProps &props, int depth) const
{
    const auto it = m_styles.constFind(id);
    if (it == m_styles.constEnd() || depth > 20)
        return;
    if (!it->basedOn.isEmpty())
        applyStyleRun(it->basedOn, props, depth + 1);
    applyRunProps(props, it->rPr, this);
}

// Finds the list and level of a paragraph. Its own w:numPr comes first; what is missing there is
// taken from the nearest style in the chain that has it. Number and level are sought separately,
// so a style may give the level and its ancestor the list.
Styles::ListRef Styles::numberingOf(xml_node pPr) const
{
    ListRef ref;
    const xml_node own = pPr.child("w:numPr");
    if (const xml_node numId = own.child("w:numId"))
        ref.numId = qs(numId.attribute("w:val").value());
    if (const xml_node ilvl = own.child("w:ilvl"))
        ref.level = ilvl.attribute("w:val").as_int(0);
    const char *style = pPr.child("w:pStyle").attribute("w:val").value();
    QString id = *style ? qs(style) : m_defaultParagraphStyle;
    // A list number on the paragraph itself shuts out those of the styles. "0", which means no
    // list, is kept as it is, so a paragraph can leave the list of its style.
    const bool ownList = own.child("w:numId");
    for (int depth = 0; depth < 20 && !id.isEmpty() && (ref.numId.isEmpty() || ref.level < 0); ++depth) {
        const auto it = m_styles.constFind(id);
        if (it == m_styles.constEnd())
            break;
        const xml_node numPr = it->pPr.child("w:numPr");
        if (ref.numId.isEmpty() && !ownList && numPr.child("w:numId")) {
            ref.numId = qs(numPr.child("w:numId").attribute("w:val").value());
            // Records the style the paragraph uses, even if the number was found in an ancestor of
            // that style.
            ref.styleId = *style ? qs(style) : m_defaultParagraphStyle;
        }
        if (ref.level < 0 && numPr.child("w:ilvl"))
            ref.level = numPr.child("w:ilvl").attribute("w:val").as_int(0);
        id = it->basedOn;
    }
    return ref;
}

// Looks at this one style and not at its ancestors, unlike numberingOf.
QString Styles::styleNumId(const QString &styleId) const
{
    const auto it = m_styles.constFind(styleId);
    return it == m_styles.constEnd() ? QString() : qs(it->pPr.child("w:numPr").child("w:numId").attribute("w:val").value());
}

ParaProps Styles::paragraph(xml_node pPr, xml_node levelPPr, xml_node tablePPr) const
{
    // A long document has few styles and many paragraphs: resolve each style chain once.
    const char *style = pPr.child("w:pStyle").attribute("w:val").value();
    const QString id = *style ? qs(style) : m_defaultParagraphStyle;
    // In a table the table style's paragraph properties lie between the document defaults and
    // the default paragraph style's: what that style sets itself stays, as in Word.
    const xml_node table = id == m_defaultParagraphStyle ? tablePPr : xml_node();
    // The table node's address is part of the key, because the default style resolves differently
    // under each table style. Without it, the first table's result would be reused for the others.
    const QString key = table ? id + QLatin1Char('|') + QString::number(quintptr(table.internal_object())) : id;
    ParaProps props;
    {
        // The lock covers the lookup, the resolving and the copy into props. The copy matters: a
        // later insert by another thread may move the entries of the hash.
        const QMutexLocker lock(&m_cacheLock);
        auto it = m_paragraphCache.find(key);
        if (it == m_paragraphCache.end()) {
            ParaProps base;
            applyParagraphProps(base, m_defaultPPr);
            applyParagraphProps(base, table);
            applyStyleParagraph(id, base, 0);
            // Set after the chain is applied; paragraphGap compares it to detect neighbours of the
            // same style.
            base.styleId = id;
            it = m_paragraphCache.insert(key, base);
        }
        props = it.value();
    }
    // The list level overrides the style's indents, and the paragraph's own properties override
    // both. They vary by paragraph, so they stay out of the cache.
    applyParagraphProps(props, levelPPr);
    applyParagraphProps(props, pPr);
    // Resolved last, since a later layer may still switch automatic spacing on or off. When it is
    // on, it replaces an explicit distance.
    if (props.autoBefore)
        props.before = AutoSpacing;
    if (props.autoAfter)
        props.after = AutoSpacing;
    return props;
}

// Resolves a run from the defaults, the paragraph style, the character style, the table style's
// text and its own w:rPr, later ones winning. From pPr it takes just the style name.
RunProps Styles::run(xml_node pPr, xml_node rPr, xml_node tableRPr) const
{
    const char *style = pPr.child("w:pStyle").attribute("w:val").value();
    const char *runStyle = rPr.child("w:rStyle").attribute("w:val").value();
    const QString id = *style ? qs(style) : m_defaultParagraphStyle;
    // Names both styles, as the cached part depends on that pair. The table's run properties are
    // not in the key and must therefore be applied outside the cached part.
    const QString key = id + QLatin1Char('|') + qs(runStyle);
    RunProps props;
    {
        const QMutexLocker lock(&m_cacheLock);
        auto it = m_runCache.find(key);
        if (it == m_runCache.end()) {
            RunProps base;
            applyRunProps(base, m_defaultRPr, this);
            applyStyleRun(id, base, 0);
            if (*runStyle)
                applyStyleRun(qs(runStyle), base, 0);
            it = m_runCache.insert(key, base);
        }
        props = it.value();
    }
    if (id == m_defaultParagraphStyle)
        applyRunProps(props, tableRPr, this);
    applyRunProps(props, rPr, this);
    return props;
}

// Returns the whole w:tblPr of the nearest style in the chain that has cell margins, or a null
// node.
xml_node Styles::tableStyleProps(const QString &styleId) const
{
    return nearestTableProps(styleId, "w:tblCellMar");
}

xml_node Styles::tableStyleBorders(const QString &styleId) const
{
    return nearestTableProps(styleId, "w:tblBorders").child("w:tblBorders");
}

// The nearest style with the wanted child wins outright; nothing is merged from its ancestors. The
// step limit stops circular chains.
xml_node Styles::nearestTableProps(const QString &styleId, const char *child) const
{
    QString id = styleId;
    for (int depth = 0; depth < 20 && !id.isEmpty(); ++depth) {
        const auto it = m_styles.constFind(id);
        if (it == m_styles.constEnd())
            break;
        if (it->tblPr.child(child))
            return it->tblPr;
        id = it->basedOn;
    }
    return {};
}

QString Styles::themeFont(const char *name) const
{
    // majorHAnsi, minorAscii, majorBidi and the rest: the script part is ours to choose.
    if (std::strncmp(name, "major", 5) == 0)
        return m_themeFonts.value(QStringLiteral("major"));
    if (std::strncmp(name, "minor", 5) == 0)
        return m_themeFonts.value(QStringLiteral("minor"));
    return {};
}

// The two nodes are found independently: if a style has just w:rPr and its parent has w:pPr, one
// comes from each. Either may be null. Within a node, settings are not merged with those of
// ancestors.
std::pair<xml_node, xml_node> Styles::tableStyleText(const QString &styleId) const
{
    xml_node pPr, rPr;
    QString id = styleId;
    for (int depth = 0; depth < 20 && !id.isEmpty() && !(pPr && rPr); ++depth) {
        const auto it = m_styles.constFind(id);
        if (it == m_styles.constEnd())
            break;
        if (!pPr)
            pPr = it->pPr;
        if (!rPr)
            rPr = it->rPr;
        id = it->basedOn;
    }
    return {pPr, rPr};
}

// DrawingML text and background names are mapped to the theme's own dark and light slots; other
// names pass unchanged. A name not in the theme gives an invalid colour.
QColor Styles::themeColor(const QString &name) const
{
    static const QHash<QString, QString> aliases = {
        {QStringLiteral("bg1"), QStringLiteral("lt1")}, {QStringLiteral("tx1"), QStringLiteral("dk1")},
        {QStringLiteral("bg2"), QStringLiteral("lt2")}, {QStringLiteral("tx2"), QStringLiteral("dk2")},
    };
    return m_theme.value(aliases.value(name, name));
}

// Resolves a WordprocessingML colour. The theme reference goes first, and the plain w:color value
// serves when there is none or the theme lacks it.
QColor Styles::wordColor(xml_node element) const
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("dark1"), QStringLiteral("dk1")},        {QStringLiteral("light1"), QStringLiteral("lt1")},
        {QStringLiteral("dark2"), QStringLiteral("dk2")},        {QStringLiteral("light2"), QStringLiteral("lt2")},
        {QStringLiteral("text1"), QStringLiteral("dk1")},        {QStringLiteral("background1"), QStringLiteral("lt1")},
        {QStringLiteral("text2"), QStringLiteral("dk2")},        {QStringLiteral("background2"), QStringLiteral("lt2")},
        {QStringLiteral("hyperlink"), QStringLiteral("hlink")}, {QStringLiteral("followedHyperlink"), QStringLiteral("folHlink")},
    };
    const QString theme = qs(element.attribute("w:themeColor").value());
    // Names outside the table, such as "accent1", are the same in both vocabularies and pass
    // through.
    QColor color = theme.isEmpty() ? QColor() : themeColor(names.value(theme, theme));
    if (color.isValid()) {
        // Tint lightens towards white, shade darkens towards black, both on the colour's lightness.
        bool ok = false;
        const int tint = QByteArray(element.attribute("w:themeTint").value()).toInt(&ok, 16);
        float h, s, l, a;
        color.getHslF(&h, &s, &l, &a);
        // The hex value is the share of the original lightness that is kept. A tint of "99" is 153
        // / 255 = 0.6, so lightness 0.5 becomes 0.5 * 0.6 + 0.4 = 0.7. A shade of "33" is 0.2 and
        // takes 0.5 down to 0.1. A missing attribute fails to parse and changes nothing.
        if (ok && tint >= 0 && tint <= 255)
            l = l * float(tint) / 255 + (1 - float(tint) / 255);
        const int shade = QByteArray(element.attribute("w:themeShade").value()).toInt(&ok, 16);
        if (ok && shade >= 0 && shade <= 255)
            l = l * float(shade) / 255;
        // The bound absorbs float rounding, since QColor rejects a lightness outside 0 to 1.
        return QColor::fromHslF(h, s, qBound(0.0f, l, 1.0f), a);
    }
    return hexColor(element.attribute("w:color").value(), QColor());
}

} // namespace docxview
