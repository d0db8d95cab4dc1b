/*
 * Reads and edits the background fill and the outline of a DrawingML shape straight in the
 * document's XML tree, with picture fills stored as package parts reached through relationships.
 * The setters check their arguments first, then get the shape's properties from
 * editableShapeProperties, which marks the document changed, and put new elements at their place
 * in the schema's order. A replaced picture is dropped only after the markup has stopped naming
 * it. Line values that the markup has no place for wait in the Shape's pending fields: shapeLine
 * reports them and later setters write them out.
 */
#include "platform/docx/DocxDocumentPrivate.h"

#include "platform/docx/DocxShapeMarkup.h"

#include <QRegularExpression>

#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

using namespace docx;

namespace {

constexpr const char *ImageType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
constexpr double MaxLineWeight = 1584; // what the word processor accepts
// In points: reported by shapeLine for a line without a width, and written by setShapeLineVisible
// when it shows such a line, so the reading stays the same before and after.
constexpr double DefaultLineWeight = 0.75;

// The texture's name travels in its part's name: the markup has no place for it that both
// word processors keep, and a user's picture is stored under a name of the form imageN.
constexpr const char *PresetPartPrefix = "texture";

// A texture's number is its position here plus one, so Papyrus is 1 and Oak is 23. The spelling
// becomes part of the stored part name and is matched again by shapeFill, so renaming or
// reordering an entry changes how existing documents read. Names must be letters only, since the
// pattern in shapeFill accepts nothing else.
const std::array<const char *, 24> PresetNames = {
    "Papyrus",  "Canvas",       "Denim",         "WovenMat",   "WaterDroplets", "PaperBag",
    "FishFossil", "Sand",       "GreenMarble",   "WhiteMarble", "BrownMarble",  "Granite",
    "Newsprint", "RecycledPaper", "Parchment",   "Stationery", "BlueTissuePaper", "PinkTissuePaper",
    "PurpleMesh", "Bouquet",    "Cork",          "Walnut",     "Oak",           "MediumWood"};

// Compound line kinds in the object model's order of line styles.
const std::array<const char *, 5> Compounds = {"sng", "dbl", "thinThick", "thickThin", "tri"};

// The object model's line patterns in its order; the last six presets have numbers past its list.
const std::array<const char *, 54> Patterns = {
    "pct5",     "pct10",     "pct20",      "pct25",      "pct30",      "pct40",      "pct50",     "pct60",
    "pct70",    "pct75",     "pct80",      "pct90",      "dkHorz",     "dkVert",     "dkDnDiag",  "dkUpDiag",
    "smCheck",  "trellis",   "ltHorz",     "ltVert",     "ltDnDiag",   "ltUpDiag",   "smGrid",    "dotDmnd",
    "wdDnDiag", "wdUpDiag",  "dashUpDiag", "dashDnDiag", "narVert",    "narHorz",    "dashVert",  "dashHorz",
    "lgConfetti", "lgGrid",  "horzBrick",  "lgCheck",    "smConfetti", "zigZag",     "solidDmnd", "diagBrick",
    "openDmnd", "plaid",     "sphere",     "weave",      "dotGrid",    "divot",      "shingle",   "wave",
    "horz",     "vert",      "cross",      "dnDiag",     "upDiag",     "diagCross"};
// Numbers 1 to 48, pct5 to wave, can be set. The six after them, from horz at 49, can only be
// reported by shapeLine for a document that already holds them.
constexpr int SettablePatterns = 48;

// The schema fixes the sequence of a shape property's children: geometry, then fill, then line,
// then effects. orderedChild is given this list so that a new fill does not land after a:ln, which
// would make the markup invalid.
const std::vector<const char *> &spPrOrder()
{
    static const std::vector<const char *> order = {
        "a:xfrm",     "a:custGeom", "a:prstGeom", "a:noFill",    "a:solidFill", "a:gradFill", "a:blipFill",
        "a:pattFill", "a:grpFill",  "a:ln",       "a:effectLst", "a:effectDag", "a:scene3d",  "a:sp3d",
        "a:extLst"};
    return order;
}

// The same for the children of a:ln: the fill comes first, then the dash, the join and the line
// ends.
const std::vector<const char *> &lnOrder()
{
    static const std::vector<const char *> order = {"a:noFill", "a:solidFill", "a:gradFill", "a:pattFill",
                                                    "a:prstDash", "a:custDash", "a:round",   "a:bevel",
                                                    "a:miter",    "a:headEnd",  "a:tailEnd", "a:extLst"};
    return order;
}

bool isOneOf(xml_node node, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (named(node, name))
            return true;
    }
    return false;
}

// The first match in document order; the order of the names does not matter. Only direct children
// are looked at, and a null parent gives a null node, so lookups can be chained without checks
// between them.
xml_node firstOf(xml_node parent, std::initializer_list<const char *> names)
{
    for (xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (isOneOf(c, names))
            return c;
    }
    return {};
}

void removeAll(xml_node parent, std::initializer_list<const char *> names)
{
    for (xml_node c = parent.first_child(); c;) {
        // Taken before the removal, because a removed node can no longer lead to its sibling.
        xml_node next = c.next_sibling();
        if (isOneOf(c, names))
            parent.remove_child(c);
        c = next;
    }
}

// The shape's own fill. The line's fill uses the same element names but sits inside a:ln, and
// looking at direct children only keeps the two apart.
xml_node shapeFillOf(xml_node spPr)
{
    return firstOf(spPr, {"a:noFill", "a:solidFill", "a:gradFill", "a:blipFill", "a:pattFill", "a:grpFill"});
}

xml_node colourOf(xml_node parent)
{
    return firstOf(parent, {"a:srgbClr", "a:schemeClr", "a:prstClr", "a:sysClr", "a:scrgbClr", "a:hslClr"});
}

// Gives a value only for colours that state their RGB in the markup: a:srgbClr, or a:sysClr
// through the value last computed for it. Theme, preset and other colours give nullopt, as does a
// null node, because the empty text does not parse as a number.
std::optional<quint32> rgbOf(xml_node colour)
{
    const char *hex = named(colour, "a:srgbClr") ? colour.attribute("val").value()
        : named(colour, "a:sysClr")              ? colour.attribute("lastClr").value()
                                                 : "";
    bool ok = false;
    const quint32 value = QByteArray(hex).toUInt(&ok, 16);
    // The length check refuses text that parses but is not a full colour: "FFF" is valid
    // hexadecimal, yet it would be read as 000FFF.
    if (!ok || std::strlen(hex) != 6)
        return std::nullopt;
    return value;
}

// Six upper-case digits with leading zeros, which rgbOf requires when reading back: 0xFF becomes
// "0000FF". Bits above the low 24 are dropped.
QByteArray colorText(quint32 rgb)
{
    return QByteArray::number(rgb & 0xFFFFFF, 16).rightJustified(6, '0').toUpper();
}

void appendRgb(xml_node parent, quint32 rgb)
{
    parent.append_child("a:srgbClr").append_attribute("val") = colorText(rgb).constData();
}

/// The colour elements of a line's fill that carry its transparency.
std::vector<xml_node> lineColours(xml_node ln)
{
    // For a pattern the foreground comes first, and shapeLine takes the line's transparency from
    // the first entry. The result is empty for a hidden line, a gradient, or a line whose colour
    // comes from the theme.
    std::vector<xml_node> out;
    if (xml_node solid = ln.child("a:solidFill")) {
        if (xml_node c = colourOf(solid))
            out.push_back(c);
    } else if (xml_node pattern = ln.child("a:pattFill")) {
        for (const char *which : {"a:fgClr", "a:bgClr"}) {
            if (xml_node c = colourOf(pattern.child(which)))
                out.push_back(c);
        }
    }
    return out;
}

// The markup stores opacity in thousandths of a percent, so an alpha of 75000 reads as a
// transparency of 0.25. No a:alpha, or one without a value, means opaque. The clamp keeps values
// outside the format's range within 0 to 1.
double transparencyOf(xml_node colour)
{
    if (xml_node alpha = colour.child("a:alpha"))
        return std::clamp(1.0 - alpha.attribute("val").as_double(100000) / 100000.0, 0.0, 1.0);
    return 0;
}

void setTransparency(xml_node colour, double transparency)
{
    // The old alpha goes first so that two never stand side by side. An opaque colour gets no
    // a:alpha at all, and 0.25 is written as 75000.
    colour.remove_child("a:alpha");
    if (transparency > 0)
        setAttr(colour.append_child("a:alpha"), "val", std::llround((1 - transparency) * 100000));
}

// Null for a shape that is not held as a DrawingML wps:wsp. Callers notice this by the absent
// wps:spPr and report the old format.
xml_node wspOf(xml_node holder)
{
    return graphicDataOf(anchorOf(holder)).child("wps:wsp");
}

// Without an a:ln of its own the shape takes its line from its style, so it counts as visible just
// when it has one. With an a:ln, only an explicit a:noFill hides it.
bool lineVisible(xml_node wsp)
{
    const xml_node ln = wsp.child("wps:spPr").child("a:ln");
    if (!ln)
        return bool(wsp.child("wps:style"));
    return !ln.child("a:noFill");
}

/// Gives a line without a colour of its own (hidden, or coloured by the theme) one: the theme's
/// when it has one, else black. Returns the line's fill.
xml_node colouredLine(xml_node ln, xml_node wsp)
{
    // a:noFill is left out of the list on purpose, so a hidden line falls through and gets a
    // colour. A gradient is returned as it is, and colourOf finds no single colour in it.
    if (xml_node fill = firstOf(ln, {"a:solidFill", "a:pattFill", "a:gradFill"}))
        return fill;
    ln.remove_child("a:noFill");
    xml_node solid = orderedChild(ln, "a:solidFill", lnOrder());
    // The style's line reference holds the colour the theme gives the line. Copying it keeps the
    // look while giving the line an element that can carry an alpha.
    if (xml_node theme = colourOf(wsp.child("wps:style").child("a:lnRef")))
        solid.append_copy(theme);
    else
        appendRgb(solid, 0);
    return solid;
}

// Goes by the leading bytes of the data, never by a file name. For an unknown format it returns an
// empty string and leaves contentType as it was; callers test the result before they touch the
// document.
QString partExtension(const QByteArray &data, QString &contentType)
{
    if (data.startsWith("\x89PNG\r\n\x1a\n")) {
        contentType = QStringLiteral("image/png");
        return QStringLiteral("png");
    }
    if (data.startsWith("\xff\xd8\xff")) {
        contentType = QStringLiteral("image/jpeg");
        return QStringLiteral("jpeg");
    }
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a")) {
        contentType = QStringLiteral("image/gif");
        return QStringLiteral("gif");
    }
    if (data.startsWith("BM")) {
        contentType = QStringLiteral("image/bmp");
        return QStringLiteral("bmp");
    }
    return {};
}

} // namespace

xml_node DocxDocument::Private::editableShapeProperties(int index)
{
    Shape *shape = shapeAt(index);
    if (!shape) {
        fail(QStringLiteral("Нет фигуры с номером %1.").arg(index + 1));
        return {};
    }
    // Checked before anything is changed, so a shape in the old format is refused with the
    // document left as it was.
    if (!wspOf(shape->holder).child("wps:spPr")) {
        fail(QStringLiteral("Фон и линию фигуры \"%1\" изменить нельзя: она записана в старом формате.")
                 .arg(shape->name));
        return {};
    }
    dropFallback(shape);
    touch();
    // Looked up again from the holder instead of keeping the node found before dropFallback
    // changed the markup.
    return wspOf(shape->holder).child("wps:spPr");
}

// Stores the bytes, registers their content type and links them to the main part. Nothing in the
// body refers to the returned id yet; the caller must write it into the markup.
QString DocxDocument::Private::addPicturePart(const QByteArray &data, const QString &partName,
                                              const QString &contentType)
{
    package.write(partName, data);
    addContentType(partName, contentType);
    const int slash = documentPart.lastIndexOf(QLatin1Char('/'));
    const QString base = documentPart.left(slash + 1);
    // A target is relative to the main part's folder where it can be: word/media/image1.png
    // becomes media/image1.png when the main part is word/document.xml. A part outside that folder
    // gets an absolute name with a leading slash.
    const QString target = partName.startsWith(base) ? partName.mid(base.size()) : QLatin1Char('/') + partName;
    const QString prefix = relationshipsPrefix();
    // The markup will name the picture through an attribute with this prefix, which is not
    // well-formed XML in namespace terms unless the root declares it.
    const QByteArray declaration = utf8(QStringLiteral("xmlns:") + prefix);
    if (!root().attribute(declaration.constData()))
        root().append_attribute(declaration.constData()) = RelationshipsUri;
    return addRelationship(qs(ImageType), target, false);
}

// Must be called after the old reference has left the markup, otherwise the search finds it and
// keeps the picture. In every doubtful case the part stays: an orphan costs only space, while
// removing a picture still in use would break the document.
void DocxDocument::Private::dropPictureIfUnused(const QString &relationshipId)
{
    const QByteArray id = utf8(relationshipId);
    const QByteArray prefix = utf8(relationshipsPrefix() + QLatin1Char(':'));
    bool used = false;
    walkElements(document, [&](xml_node n) {
        // Any attribute with the relationships prefix counts, not just embed, since links and
        // other elements can share the same id.
        for (xml_attribute a = n.first_attribute(); a && !used; a = a.next_attribute())
            used = std::strncmp(a.name(), prefix.constData(), size_t(prefix.size())) == 0 && id == a.value();
        return !used;
    });
    xml_node relationships = rels.document_element();
    xml_node r = relationships.find_child_by_attribute("Relationship", "Id", id.constData());
    // An external relationship is left alone, as its target is not a part of this package.
    if (used || !r || std::strcmp(r.attribute("TargetMode").value(), "External") == 0)
        return;
    const QString part = partOfTarget(qs(r.attribute("Target").value()));
    relationships.remove_child(r);
    relsDirty = true;
    if (part.isEmpty())
        return;
    // Two relationships may lead to one part, written differently, so resolved names are compared
    // and not the targets' text. The part then stays although its relationship is gone.
    for (xml_node other = relationships.child("Relationship"); other; other = other.next_sibling("Relationship")) {
        if (partOfTarget(qs(other.attribute("Target").value())) == part)
            return;
    }
    // Another part's relationships may name the picture too (a header, say); then it stays.
    const QByteArray fileName = utf8(QFileInfo(part).fileName());
    for (const QString &entry : package.entryNames()) {
        if (entry.endsWith(QLatin1String(".rels")) && entry != relsPart) {
            const std::optional<QByteArray> bytes = package.read(entry);
            // A plain search for the file name is enough here. It can match a picture of the same
            // name in another folder, but that only keeps a part that could have gone, and an
            // unreadable entry also counts as a use.
            if (!bytes || bytes->contains(fileName))
                return;
        }
    }
    package.remove(part);
    xml_node types = contentTypes.document_element();
    const QByteArray partName = utf8(QLatin1Char('/') + part);
    for (xml_node o = types.child("Override"); o; o = o.next_sibling("Override")) {
        // Part names compare without regard to case in the package format. Only an Override names
        // this single part; a Default covers a whole extension and may serve other pictures, so it
        // stays.
        if (qstricmp(o.attribute("PartName").value(), partName.constData()) == 0) {
            types.remove_child(o);
            contentTypesDirty = true;
            break;
        }
    }
}

bool DocxDocument::shapeFill(int index, DocxFill &fill) const
{
    const Shape *shape = d->shapeAt(index);
    if (!shape)
        return d->fail(QStringLiteral("Нет фигуры с номером %1.").arg(index + 1));
    const xml_node wsp = wspOf(shape->holder);
    const xml_node spPr = wsp.child("wps:spPr");
    if (!spPr)
        return d->fail(QStringLiteral("Фон фигуры \"%1\" прочесть нельзя: она записана в старом формате.")
                           .arg(shape->name));
    fill = DocxFill{};
    const xml_node f = shapeFillOf(spPr);
    if (!f) {
        // With no fill element a style may still supply a fill from the theme, which is reported
        // as Other because its colour is not in the shape's markup.
        fill.kind = wsp.child("wps:style") ? DocxFill::Other : DocxFill::None;
    } else if (named(f, "a:noFill")) {
        fill.kind = DocxFill::None;
    } else if (named(f, "a:solidFill")) {
        fill.kind = DocxFill::Solid;
        // A solid fill whose colour is given by the theme or by a preset name is still Solid, but
        // its colour reads as 0.
        fill.color = rgbOf(colourOf(f)).value_or(0);
    } else if (named(f, "a:blipFill")) {
        // A tiled picture is a texture and a stretched one a picture, matching the two forms
        // writeBlipFill produces.
        fill.kind = f.child("a:tile") ? DocxFill::UserTexture : DocxFill::Picture;
        const QByteArray prefix = utf8(d->relationshipsPrefix() + QStringLiteral(":embed"));
        const xml_node r = d->rels.document_element().find_child_by_attribute(
            "Relationship", "Id", f.child("a:blip").attribute(prefix.constData()).value());
        // The optional suffix allows for a number added to keep part names apart: textureOak_2.png
        // still gives "Oak", which is preset 23. A name not in the list stays a user texture.
        static const QRegularExpression presetPart(QStringLiteral("^%1([A-Za-z]+)(_\\d+)?\\.png$").arg(qs(PresetPartPrefix)));
        const QRegularExpressionMatch m = presetPart.match(QFileInfo(qs(r.attribute("Target").value())).fileName());
        if (fill.kind == DocxFill::UserTexture && m.hasMatch()) {
            for (size_t i = 0; i < PresetNames.size(); ++i) {
                if (m.captured(1) == QLatin1String(PresetNames[i])) {
                    fill.kind = DocxFill::PresetTexture;
                    fill.preset = int(i) + 1;
                }
            }
        }
    } else {
        fill.kind = DocxFill::Other;
    }
    return true;
}

std::optional<QByteArray> DocxDocument::shapeFillPicture(int index) const
{
    const Shape *shape = d->shapeAt(index);
    if (!shape) {
        d->fail(QStringLiteral("Нет фигуры с номером %1.").arg(index + 1));
        return std::nullopt;
    }
    const QByteArray embed = utf8(d->relationshipsPrefix() + QStringLiteral(":embed"));
    const xml_node blip = wspOf(shape->holder).child("wps:spPr").child("a:blipFill").child("a:blip");
    const xml_node r = d->rels.document_element().find_child_by_attribute("Relationship", "Id",
                                                                          blip.attribute(embed.constData()).value());
    // An external target lies outside the package, so there are no bytes to hand out and the shape
    // is reported as having no background picture.
    const QString part = r && std::strcmp(r.attribute("TargetMode").value(), "External") != 0
        ? d->partOfTarget(qs(r.attribute("Target").value()))
        : QString();
    if (part.isEmpty()) {
        d->fail(QStringLiteral("У фигуры \"%1\" нет фонового рисунка.").arg(shape->name));
        return std::nullopt;
    }
    std::optional<QByteArray> data = d->package.read(part);
    if (!data)
        d->fail(QStringLiteral("Фоновый рисунок фигуры \"%1\" не читается. %2").arg(shape->name, d->package.errorString()));
    return data;
}

bool DocxDocument::setShapeFillColor(int index, quint32 color)
{
    xml_node spPr = d->editableShapeProperties(index);
    if (!spPr)
        return false;
    const xml_node old = spPr.child("a:blipFill");
    // Copied out as text now, because the node that holds the id is removed by the next step,
    // while the relationship can be dropped only after that.
    const QString oldPicture = qs(old.child("a:blip").attribute(utf8(d->relationshipsPrefix() + QStringLiteral(":embed")).constData()).value());
    removeAll(spPr, {"a:noFill", "a:solidFill", "a:gradFill", "a:blipFill", "a:pattFill", "a:grpFill"});
    appendRgb(orderedChild(spPr, "a:solidFill", spPrOrder()), color);
    if (!oldPicture.isEmpty())
        d->dropPictureIfUnused(oldPicture);
    return true;
}

namespace {

/// Replaces the shape's fill by a picture fill naming relationshipId; returns the old picture's id.
QString writeBlipFill(xml_node spPr, const QString &relationshipsPrefix, const QString &relationshipId, bool tiled)
{
    const QByteArray embed = utf8(relationshipsPrefix + QStringLiteral(":embed"));
    // Read before removeAll deletes the a:blipFill that names it; empty when the shape had no
    // picture fill. The caller passes it to dropPictureIfUnused.
    const QString old = qs(spPr.child("a:blipFill").child("a:blip").attribute(embed.constData()).value());
    removeAll(spPr, {"a:noFill", "a:solidFill", "a:gradFill", "a:blipFill", "a:pattFill", "a:grpFill"});
    xml_node blipFill = orderedChild(spPr, "a:blipFill", spPrOrder());
    setAttr(blipFill, "dpi", "0");
    setAttr(blipFill, "rotWithShape", "1");
    blipFill.append_child("a:blip").append_attribute(embed.constData()) = utf8(relationshipId).constData();
    // The order of these appends is the schema's: a:blip, a:srcRect, then either a:tile or
    // a:stretch. An empty a:srcRect crops nothing.
    blipFill.append_child("a:srcRect");
    if (tiled) {
        // At its own size from the top left, as the word processor writes a texture.
        static const char *const attributes[][2] = {{"tx", "0"},      {"ty", "0"},       {"sx", "100000"},
                                                    {"sy", "100000"}, {"flip", "none"},  {"algn", "tl"}};
        xml_node tile = blipFill.append_child("a:tile");
        for (const auto &attribute : attributes)
            tile.append_attribute(attribute[0]) = attribute[1];
    } else {
        blipFill.append_child("a:stretch").append_child("a:fillRect");
    }
    return old;
}

} // namespace

bool DocxDocument::setShapeFillPresetTexture(int index, int texture, const QByteArray &png)
{
    if (texture < 1 || texture > int(PresetNames.size()))
        return d->fail(QStringLiteral("Нет текстуры с номером %1.").arg(texture));
    QString contentType;
    // Other formats are refused even when they are known, because the part name below ends in .png
    // and shapeFill recognises a preset only by that name.
    if (partExtension(png, contentType) != QLatin1String("png"))
        return d->fail(QStringLiteral("Рисунок текстуры не в формате PNG."));
    xml_node spPr = d->editableShapeProperties(index);
    if (!spPr)
        return false;
    const QString part = d->uniquePartName(
        QStringLiteral("word/media/%1%2.png").arg(qs(PresetPartPrefix), qs(PresetNames[size_t(texture - 1)])));
    const QString id = d->addPicturePart(png, part, contentType);
    // The picture is added first, since the fill needs its relationship id, and the old one is
    // dropped last, when nothing in this shape names it any more.
    const QString old = writeBlipFill(spPr, d->relationshipsPrefix(), id, true);
    if (!old.isEmpty())
        d->dropPictureIfUnused(old);
    return true;
}

bool DocxDocument::setShapeFillPicture(int index, const QByteArray &picture, bool tiled)
{
    QString contentType;
    const QString extension = partExtension(picture, contentType);
    if (extension.isEmpty())
        return d->fail(QStringLiteral("Рисунок не в формате PNG, JPEG, GIF или BMP."));
    xml_node spPr = d->editableShapeProperties(index);
    if (!spPr)
        return false;
    QString part;
    // Tries image1, image2 and so on until a name is free. The extension is part of the name
    // tested, so image1.png does not stop a JPEG from becoming image1.jpeg.
    for (int n = 1; part.isEmpty() || d->package.contains(part); ++n)
        part = QStringLiteral("word/media/image%1.%2").arg(n).arg(extension);
    const QString id = d->addPicturePart(picture, part, contentType);
    const QString old = writeBlipFill(spPr, d->relationshipsPrefix(), id, tiled);
    if (!old.isEmpty())
        d->dropPictureIfUnused(old);
    return true;
}

bool DocxDocument::shapeLine(int index, DocxLine &line) const
{
    const Shape *shape = d->shapeAt(index);
    if (!shape)
        return d->fail(QStringLiteral("Нет фигуры с номером %1.").arg(index + 1));
    const xml_node wsp = wspOf(shape->holder);
    if (!wsp.child("wps:spPr"))
        return d->fail(QStringLiteral("Линию фигуры \"%1\" прочесть нельзя: она записана в старом формате.")
                           .arg(shape->name));
    line = DocxLine{};
    line.visible = lineVisible(wsp);
    const xml_node ln = wsp.child("wps:spPr").child("a:ln");
    for (size_t i = 0; i < Compounds.size(); ++i) {
        if (std::strcmp(ln.attribute("cmpd").value(), Compounds[i]) == 0)
            line.style = int(i) + 1;
    }
    const QByteArray dash = ln.child("a:prstDash").attribute("val").value();
    const bool round = std::strcmp(ln.attribute("cap").value(), "rnd") == 0;
    // A dash of 2 and one of 3 share the value sysDot and differ only by the round cap, as
    // setShapeLineDash writes them. Several markup values fold into one number here, so setting a
    // dash just read may write another name: "dot" reads as 3 and goes back as a round sysDot.
    if (dash == "sysDot" || dash == "dot")
        line.dash = round || dash == "dot" ? 3 : 2;
    else if (dash == "dash" || dash == "sysDash" || ln.child("a:custDash"))
        line.dash = 4;
    else if (dash == "dashDot" || dash == "sysDashDot")
        line.dash = 5;
    else if (dash == "sysDashDotDot" || dash == "lgDashDotDot")
        line.dash = 6;
    else if (dash == "lgDash")
        line.dash = 7;
    else if (dash == "lgDashDot")
        line.dash = 8;
    if (const xml_node pattern = ln.child("a:pattFill")) {
        for (size_t i = 0; i < Patterns.size(); ++i) {
            if (std::strcmp(pattern.attribute("prst").value(), Patterns[i]) == 0)
                line.pattern = int(i) + 1;
        }
        line.color = rgbOf(colourOf(pattern.child("a:fgClr")));
        line.patternColor = rgbOf(colourOf(pattern.child("a:bgClr")));
    } else {
        line.color = rgbOf(colourOf(ln.child("a:solidFill")));
    }
    // The width is stored in EMU, 12700 to the point, so w="9525" reads as 0.75 pt.
    if (const xml_attribute w = ln.attribute("w"))
        line.weight = w.as_double(0) / EmuPerPoint;
    else
        line.weight = DefaultLineWeight;
    const std::vector<xml_node> colours = lineColours(ln);
    if (!colours.empty())
        line.transparency = transparencyOf(colours.front());
    // The pending values stand in only while the markup cannot hold them, so a caller reads back
    // what it has set even before a pattern is chosen or the line is shown.
    if (line.pattern == 0 && shape->pendingPatternColor)
        line.patternColor = shape->pendingPatternColor;
    if (!line.visible && shape->pendingLineTransparency)
        line.transparency = *shape->pendingLineTransparency;
    return true;
}

namespace {

// Writes the transparency set while the line was hidden into its colours and forgets it. It must
// run after the line has got a fill, otherwise there is no colour to put it on.
void applyPendingTransparency(docx::Shape *shape, xml_node ln)
{
    if (!shape || !shape->pendingLineTransparency)
        return;
    for (xml_node colour : lineColours(ln))
        setTransparency(colour, *shape->pendingLineTransparency);
    shape->pendingLineTransparency.reset();
}

} // namespace

bool DocxDocument::setShapeLineVisible(int index, bool visible)
{
    DocxLine current;
    if (!shapeLine(index, current))
        return false;
    // Nothing to do, so the document is not marked changed and a line from the theme is not
    // replaced by an explicit one.
    if (current.visible == visible)
        return true;
    xml_node spPr = d->editableShapeProperties(index);
    if (!spPr)
        return false;
    xml_node ln = orderedChild(spPr, "a:ln", spPrOrder());
    if (visible) {
        colouredLine(ln, spPr.parent());
        // 0.75 pt is written as 9525 EMU, the same weight shapeLine reports when no width is
        // given.
        if (!ln.attribute("w"))
            setAttr(ln, "w", std::llround(DefaultLineWeight * EmuPerPoint));
        applyPendingTransparency(d->shapeAt(index), ln);
    } else {
        // Hiding removes the fill and its colour, so a line shown again takes the theme's colour
        // or black. Width, dash and compound kind are untouched.
        removeAll(ln, {"a:noFill", "a:solidFill", "a:gradFill", "a:pattFill"});
        orderedChild(ln, "a:noFill", lnOrder());
    }
    return true;
}

bool DocxDocument::setShapeLineStyle(int index, int style)
{
    if (style < 1 || style > int(Compounds.size()))
        return d->fail(QStringLiteral("Нет стиля линии с номером %1.").arg(style));
    xml_node spPr = d->editableShapeProperties(index);
    if (!spPr)
        return false;
    setAttr(orderedChild(spPr, "a:ln", spPrOrder()), "cmpd", Compounds[size_t(style - 1)]);
    return true;
}

bool DocxDocument::setShapeLineDash(int index, int dash)
{
    static const std::array<const char *, 8> dashes = {"solid",  "sysDot",        "sysDot", "dash",
                                                      "dashDot", "sysDashDotDot", "lgDash", "lgDashDot"};
    if (dash < 1 || dash > int(dashes.size()))
        return d->fail(QStringLiteral("Нет вида штриха линии с номером %1.").arg(dash));
    xml_node spPr = d->editableShapeProperties(index);
    if (!spPr)
        return false;
    xml_node ln = orderedChild(spPr, "a:ln", spPrOrder());
    // A custom dash and a preset one are alternatives in the schema, so both must not stand in one
    // line.
    ln.remove_child("a:custDash");
    setAttr(orderedChild(ln, "a:prstDash", lnOrder()), "val", dashes[size_t(dash - 1)]);
    // Round dots are square dots with round ends, as the format draws them.
    if (dash == 3)
        setAttr(ln, "cap", "rnd");
    else if (std::strcmp(ln.attribute("cap").value(), "rnd") == 0)
        ln.remove_attribute("cap");
    return true;
}

bool DocxDocument::setShapeLinePattern(int index, int pattern)
{
    if (pattern < 1 || pattern > SettablePatterns)
        return d->fail(QStringLiteral("Нет узора линии с номером %1.").arg(pattern));
    xml_node spPr = d->editableShapeProperties(index);
    if (!spPr)
        return false;
    xml_node ln = orderedChild(spPr, "a:ln", spPrOrder());
    // The line's colour becomes the pattern's; a second colour already chosen stays.
    xml_document keep;
    // Called before anything is removed, so that a hidden or theme-coloured line also has a colour
    // to hand to the pattern.
    xml_node fill = colouredLine(ln, spPr.parent());
    const xml_node foreground = named(fill, "a:pattFill") ? colourOf(fill.child("a:fgClr")) : colourOf(fill);
    // Colours are copied into a separate document because removeAll below destroys the originals
    // together with their fill. A gradient has no single colour to keep, and the foreground then
    // becomes black.
    if (foreground)
        keep.append_child("fg").append_copy(foreground);
    if (const xml_node background = colourOf(ln.child("a:pattFill").child("a:bgClr")))
        keep.append_child("bg").append_copy(background);
    removeAll(ln, {"a:noFill", "a:solidFill", "a:gradFill", "a:pattFill"});
    xml_node patt = orderedChild(ln, "a:pattFill", lnOrder());
    setAttr(patt, "prst", Patterns[size_t(pattern - 1)]);
    xml_node fg = patt.append_child("a:fgClr");
    xml_node bg = patt.append_child("a:bgClr");
    if (xml_node c = keep.child("fg").first_child())
        fg.append_copy(c);
    else
        appendRgb(fg, 0);
    docx::Shape *shape = d->shapeAt(index);
    // The second colour comes from the earlier pattern if there was one, else from the pending
    // value, else it is white. Either way the pending value is used up.
    if (xml_node c = keep.child("bg").first_child())
        bg.append_copy(c);
    else
        appendRgb(bg, shape->pendingPatternColor.value_or(0xFFFFFF));
    shape->pendingPatternColor.reset();
    // Both colours get the same transparency, since the line has just one. A pending value, set
    // while the line was hidden, then replaces it on both.
    setTransparency(colourOf(bg), transparencyOf(colourOf(fg)));
    applyPendingTransparency(d->shapeAt(index), ln);
    return true;
}

bool DocxDocument::setShapeLineColor(int index, quint32 color)
{
    // Read before the edit, because the transparency lives inside the colour element that is about
    // to be replaced.
    DocxLine current;
    if (!shapeLine(index, current))
        return false;
    xml_node spPr = d->editableShapeProperties(index);
    if (!spPr)
        return false;
    xml_node ln = orderedChild(spPr, "a:ln", spPrOrder());
    xml_node target;
    if (xml_node pattern = ln.child("a:pattFill")) {
        target = pattern.child("a:fgClr");
        // Prepended because the schema wants the foreground ahead of the background.
        if (!target)
            target = pattern.prepend_child("a:fgClr");
        removeAll(target, {"a:srgbClr", "a:schemeClr", "a:prstClr", "a:sysClr", "a:scrgbClr", "a:hslClr"});
    } else {
        // Replacing a:noFill means that giving a hidden line a colour also shows it.
        removeAll(ln, {"a:noFill", "a:solidFill", "a:gradFill"});
        target = orderedChild(ln, "a:solidFill", lnOrder());
    }
    appendRgb(target, color);
    setTransparency(colourOf(target), current.transparency);
    // For a hidden line current.transparency already was the pending value, so it has just been
    // written and must not be applied again later.
    d->shapeAt(index)->pendingLineTransparency.reset();
    return true;
}

bool DocxDocument::setShapeLinePatternColor(int index, quint32 color)
{
    DocxLine current;
    if (!shapeLine(index, current))
        return false;
    // Without a pattern the colour is kept for the pattern chosen later, as the word processor
    // does, so the designer's colour and pattern can be set in either order.
    if (current.pattern == 0) {
        // Only the Shape is changed here, not the markup. setShapeLinePattern picks the value up
        // when it creates the pattern.
        d->shapeAt(index)->pendingPatternColor = color;
        return true;
    }
    xml_node spPr = d->editableShapeProperties(index);
    if (!spPr)
        return false;
    xml_node pattern = spPr.child("a:ln").child("a:pattFill");
    xml_node bg = pattern.child("a:bgClr");
    if (!bg)
        bg = pattern.append_child("a:bgClr");
    removeAll(bg, {"a:srgbClr", "a:schemeClr", "a:prstClr", "a:sysClr", "a:scrgbClr", "a:hslClr"});
    appendRgb(bg, color);
    // The new colour element starts opaque, so the line's transparency has to be put back to keep
    // it equal to the foreground's.
    setTransparency(colourOf(bg), current.transparency);
    return true;
}

bool DocxDocument::setShapeLineWeight(int index, double points)
{
    // The finiteness test is needed for NaN, which passes both comparisons. The upper limit of
    // 1584 pt is 20116800 EMU, the largest line width the format allows.
    if (!std::isfinite(points) || points < 0 || points > MaxLineWeight)
        return d->fail(QStringLiteral("Недопустимая толщина линии: %1 пт.").arg(points));
    xml_node spPr = d->editableShapeProperties(index);
    if (!spPr)
        return false;
    setAttr(orderedChild(spPr, "a:ln", spPrOrder()), "w", std::llround(points * EmuPerPoint));
    return true;
}

bool DocxDocument::setShapeLineTransparency(int index, double transparency)
{
    if (!std::isfinite(transparency) || transparency < 0 || transparency > 1)
        return d->fail(QStringLiteral("Недопустимая прозрачность линии: %1.").arg(transparency));
    DocxLine current;
    if (!shapeLine(index, current))
        return false;
    // A hidden line keeps the value for when it is shown.
    if (!current.visible) {
        d->shapeAt(index)->pendingLineTransparency = transparency;
        return true;
    }
    // Checked before editableShapeProperties so that a refusal leaves the document unchanged. A
    // gradient keeps a colour for each stop, and lineColours gives none of them. A line without a
    // fill has an empty name here and goes on.
    if (firstOf(wspOf(d->shapeAt(index)->holder).child("wps:spPr").child("a:ln"), {"a:solidFill", "a:pattFill", "a:gradFill"})
            .name() == std::string_view("a:gradFill"))
        return d->fail(QStringLiteral("Прозрачность линии фигуры \"%1\" с переходом цвета задать нельзя.").arg(shapeName(index)));
    xml_node spPr = d->editableShapeProperties(index);
    if (!spPr)
        return false;
    xml_node ln = orderedChild(spPr, "a:ln", spPrOrder());
    // A visible line may still be coloured only by the theme. It gets a colour element of its own
    // first, as lineColours would otherwise be empty and the value would be lost.
    colouredLine(ln, spPr.parent());
    for (xml_node colour : lineColours(ln))
        setTransparency(colour, transparency);
    return true;
}
