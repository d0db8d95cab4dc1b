#include "platform/docx/DocxDocument.h"

#include "platform/docx/DocxLegacyConverter.h"
#include "platform/docx/DocxPackage.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSaveFile>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <unordered_map>
#include <vector>

using pugi::xml_attribute;
using pugi::xml_document;
using pugi::xml_node;

namespace {

constexpr double EmuPerPoint = 12700.0;
constexpr double TwipsPerPoint = 20.0;
constexpr int MaxPageTwips = 31680; // 22 inches, the largest page the format allows
constexpr int MinPageTwips = 144;   // 0.1 inch
constexpr double MaxLengthPoints = 1584.0;

const char *const RelationshipsUri = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char *const OfficeDocumentType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
const char *const SettingsType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings";
const char *const SettingsContentType = "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml";

// Declarations, comments and processing instructions are kept so that a saved part differs from
// the read one only where the engine changed it; a lone blank in w:t is text, not layout.
constexpr unsigned ParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments
    | pugi::parse_pi | pugi::parse_ws_pcdata_single;

bool named(xml_node node, const char *name)
{
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

QString qs(const char *text)
{
    return QString::fromUtf8(text);
}

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

void setAttr(xml_node node, const char *name, const char *value)
{
    xml_attribute a = node.attribute(name);
    if (!a)
        a = node.append_attribute(name);
    a.set_value(value);
}

void setAttr(xml_node node, const char *name, long long value)
{
    setAttr(node, name, QByteArray::number(value).constData());
}

/// ST_OnOff: an element with no value means on.
bool onOff(xml_node node)
{
    if (!node)
        return false;
    const xml_attribute val = node.attribute("w:val");
    if (!val)
        return true;
    const char *v = val.value();
    return !(std::strcmp(v, "false") == 0 || std::strcmp(v, "0") == 0 || std::strcmp(v, "off") == 0);
}

/// The child with the given name, created at its place in the schema's order when missing.
xml_node orderedChild(xml_node parent, const char *name, const std::vector<const char *> &order)
{
    if (xml_node existing = parent.child(name))
        return existing;
    int rank = -1;
    for (int i = 0; i < int(order.size()); ++i) {
        if (std::strcmp(order[size_t(i)], name) == 0)
            rank = i;
    }
    for (xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        for (int i = rank + 1; rank >= 0 && i < int(order.size()); ++i) {
            if (std::strcmp(order[size_t(i)], c.name()) == 0)
                return parent.insert_child_before(name, c);
        }
    }
    return parent.append_child(name);
}

const std::vector<const char *> &sectPrOrder()
{
    static const std::vector<const char *> order = {
        "w:headerReference", "w:footerReference", "w:footnotePr", "w:endnotePr", "w:type", "w:pgSz",
        "w:pgMar", "w:paperSrc", "w:pgBorders", "w:lnNumType", "w:pgNumType", "w:cols", "w:formProt",
        "w:vAlign", "w:noEndnote", "w:titlePg", "w:textDirection", "w:bidi", "w:rtlGutter", "w:docGrid",
        "w:printerSettings", "w:sectPrChange"};
    return order;
}

const std::vector<const char *> &settingsOrder()
{
    static const std::vector<const char *> order = {
        "w:writeProtection", "w:view", "w:zoom", "w:removePersonalInformation", "w:removeDateAndTime",
        "w:doNotDisplayPageBoundaries", "w:displayBackgroundShape", "w:printPostScriptOverText",
        "w:printFractionalCharacterWidth", "w:printFormsData", "w:embedTrueTypeFonts", "w:embedSystemFonts",
        "w:saveSubsetFonts", "w:saveFormsData", "w:mirrorMargins", "w:alignBordersAndEdges",
        "w:bordersDoNotSurroundHeader", "w:bordersDoNotSurroundFooter", "w:gutterAtTop",
        "w:hideSpellingErrors", "w:hideGrammaticalErrors", "w:activeWritingStyle", "w:proofState",
        "w:formsDesign", "w:attachedTemplate", "w:linkStyles", "w:stylePaneFormatFilter",
        "w:stylePaneSortMethod", "w:documentType", "w:mailMerge", "w:revisionView", "w:trackRevisions",
        "w:doNotTrackMoves", "w:doNotTrackFormatting", "w:documentProtection", "w:autoFormatOverride",
        "w:styleLockTheme", "w:styleLockQFSet", "w:defaultTabStop", "w:autoHyphenation",
        "w:consecutiveHyphenLimit", "w:hyphenationZone", "w:doNotHyphenateCaps", "w:showEnvelope",
        "w:summaryLength", "w:clickAndTypeStyle", "w:defaultTableStyle", "w:evenAndOddHeaders",
        "w:bookFoldRevPrinting", "w:bookFoldPrinting", "w:bookFoldPrintingSheets",
        "w:drawingGridHorizontalSpacing", "w:drawingGridVerticalSpacing",
        "w:displayHorizontalDrawingGridEvery", "w:displayVerticalDrawingGridEvery",
        "w:doNotUseMarginsForDrawingGridOrigin", "w:drawingGridHorizontalOrigin",
        "w:drawingGridVerticalOrigin", "w:doNotShadeFormData", "w:noPunctuationKerning",
        "w:characterSpacingControl", "w:printTwoOnOne", "w:strictFirstAndLastChars", "w:noLineBreaksAfter",
        "w:noLineBreaksBefore", "w:savePreviewPicture", "w:doNotValidateAgainstSchema", "w:saveInvalidXml",
        "w:ignoreMixedContent", "w:alwaysShowPlaceholderText", "w:doNotDemarcateInvalidXml",
        "w:saveXmlDataOnly", "w:useXSLTWhenSaving", "w:saveThroughXslt", "w:showXMLTags",
        "w:alwaysMergeEmptyNamespace", "w:updateFields", "w:hdrShapeDefaults", "w:footnotePr",
        "w:endnotePr", "w:compat", "w:docVars", "w:rsids", "m:mathPr", "w:attachedSchema",
        "w:themeFontLang", "w:clrSchemeMapping", "w:doNotIncludeSubdocsInStats",
        "w:doNotAutoCompressPictures", "w:forceUpgrade", "w:captions", "w:readModeInkLockDown",
        "w:smartTagType", "sl:schemaLibrary", "w:shapeDefaults", "w:doNotEmbedSmartTags",
        "w:decimalSymbol", "w:listSeparator"};
    return order;
}

const std::vector<const char *> &tblPrOrder()
{
    static const std::vector<const char *> order = {
        "w:tblStyle", "w:tblpPr", "w:tblOverlap", "w:bidiVisual", "w:tblStyleRowBandSize",
        "w:tblStyleColBandSize", "w:tblW", "w:jc", "w:tblCellSpacing", "w:tblInd", "w:tblBorders",
        "w:shd", "w:tblLayout", "w:tblCellMar", "w:tblLook", "w:tblCaption", "w:tblDescription"};
    return order;
}

struct XmlWriter : pugi::xml_writer
{
    QByteArray out;
    void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), qsizetype(size)); }
};

QByteArray serialize(xml_document &doc)
{
    // Parts are always written as UTF-8, whatever encoding they were read in.
    xml_node declaration = doc.first_child();
    if (declaration.type() == pugi::node_declaration && declaration.attribute("encoding"))
        declaration.attribute("encoding").set_value("UTF-8");
    XmlWriter writer;
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.out;
}

QByteArray serializeNode(xml_node node)
{
    XmlWriter writer;
    node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.out;
}

const char *const NewContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Default Extension="png" ContentType="image/png"/>)"
    R"(<Default Extension="jpeg" ContentType="image/jpeg"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
    R"(<Override PartName="/word/settings.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"/>)"
    R"(</Types>)";

const char *const NewPackageRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

const char *const NewDocumentRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings" Target="settings.xml"/>)"
    R"(</Relationships>)";

// A4 portrait with the margins a Russian word processor proposes: 2 cm top and bottom, 3 cm left,
// 1.5 cm right.
const char *const NewDocument =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<w:document xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006")"
    R"( xmlns:o="urn:schemas-microsoft-com:office:office")"
    R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")"
    R"( xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math")"
    R"( xmlns:v="urn:schemas-microsoft-com:vml")"
    R"( xmlns:wp14="http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing")"
    R"( xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing")"
    R"( xmlns:w10="urn:schemas-microsoft-com:office:word")"
    R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
    R"( xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml")"
    R"( xmlns:wpg="http://schemas.microsoft.com/office/word/2010/wordprocessingGroup")"
    R"( xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape")"
    R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
    R"( xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture")"
    R"( mc:Ignorable="w14 wp14">)"
    R"(<w:body><w:p/><w:sectPr>)"
    R"(<w:pgSz w:w="11906" w:h="16838"/>)"
    R"(<w:pgMar w:top="1134" w:right="850" w:bottom="1134" w:left="1701" w:header="708" w:footer="708" w:gutter="0"/>)"
    R"(<w:cols w:space="708"/><w:docGrid w:linePitch="360"/>)"
    R"(</w:sectPr></w:body></w:document>)";

const char *const NewStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:docDefaults><w:rPrDefault><w:rPr>)"
    R"(<w:rFonts w:ascii="Times New Roman" w:hAnsi="Times New Roman" w:eastAsia="Times New Roman" w:cs="Times New Roman"/>)"
    R"(<w:sz w:val="24"/><w:szCs w:val="24"/><w:lang w:val="ru-RU" w:eastAsia="ru-RU" w:bidi="ar-SA"/>)"
    R"(</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr/></w:pPrDefault></w:docDefaults>)"
    R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>)"
    R"(<w:style w:type="character" w:default="1" w:styleId="DefaultParagraphFont"><w:name w:val="Default Paragraph Font"/><w:uiPriority w:val="1"/><w:semiHidden/><w:unhideWhenUsed/></w:style>)"
    R"(<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/><w:uiPriority w:val="99"/><w:semiHidden/><w:unhideWhenUsed/>)"
    R"(<w:tblPr><w:tblInd w:w="0" w:type="dxa"/><w:tblCellMar><w:top w:w="0" w:type="dxa"/><w:left w:w="108" w:type="dxa"/>)"
    R"(<w:bottom w:w="0" w:type="dxa"/><w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style>)"
    R"(</w:styles>)";

const char *const NewSettings =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<w:settings xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:zoom w:percent="100"/><w:defaultTabStop w:val="708"/><w:characterSpacingControl w:val="doNotCompress"/>)"
    R"(<w:compat><w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" w:val="15"/></w:compat>)"
    R"(</w:settings>)";

const char *const SettingsPartXml =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<w:settings xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"/>)";

// Text boxes get all four insets written: without them LibreOffice adds its own defaults.
const char *const NewTextBoxRun =
    R"(<w:r><w:drawing><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" relativeHeight="1")"
    R"( behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/>)"
    R"(<wp:positionH relativeFrom="page"><wp:posOffset>0</wp:posOffset></wp:positionH>)"
    R"(<wp:positionV relativeFrom="page"><wp:posOffset>0</wp:posOffset></wp:positionV>)"
    R"(<wp:extent cx="0" cy="0"/><wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapNone/><wp:docPr id="1" name=""/>)"
    R"(<wp:cNvGraphicFramePr/><a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">)"
    R"(<a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp>)"
    R"(<wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/></a:xfrm>)"
    R"(<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val="FFFFFF"/></a:solidFill>)"
    R"(<a:ln w="6350"><a:solidFill><a:srgbClr val="000000"/></a:solidFill></a:ln></wps:spPr>)"
    R"(<wps:txbx><w:txbxContent><w:p/></w:txbxContent></wps:txbx>)"
    R"(<wps:bodyPr rot="0" vert="horz" wrap="square" lIns="91440" tIns="45720" rIns="91440" bIns="45720" anchor="t" anchorCtr="0">)"
    R"(<a:noAutofit/></wps:bodyPr></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>)";

// ---------------------------------------------------------------------------------------------
// Shapes in the markup

xml_node choiceDrawing(xml_node alternate)
{
    for (xml_node choice = alternate.child("mc:Choice"); choice; choice = choice.next_sibling("mc:Choice")) {
        if (xml_node drawing = choice.child("w:drawing"))
            return drawing;
    }
    return {};
}

/// The w:drawing of a shape's holder (mc:AlternateContent or w:drawing), null for VML.
xml_node drawingOf(xml_node holder)
{
    if (named(holder, "w:drawing"))
        return holder;
    if (named(holder, "mc:AlternateContent"))
        return choiceDrawing(holder);
    return {};
}

xml_node anchorOf(xml_node holder)
{
    xml_node drawing = drawingOf(holder);
    if (!drawing)
        return {};
    if (xml_node anchor = drawing.child("wp:anchor"))
        return anchor;
    return drawing.child("wp:inline");
}

xml_node graphicDataOf(xml_node anchor)
{
    return anchor.child("a:graphic").child("a:graphicData");
}

bool isVmlShapeElement(xml_node node)
{
    return node.type() == pugi::node_element && std::strncmp(node.name(), "v:", 2) == 0
        && !named(node, "v:shapetype");
}

xml_node vmlShapeIn(xml_node pict)
{
    for (xml_node c = pict.first_child(); c; c = c.next_sibling()) {
        if (isVmlShapeElement(c))
            return c;
    }
    return {};
}

/// The VML copy of a shape: the whole shape of a w:pict, or the fallback of mc:AlternateContent.
xml_node vmlOf(xml_node holder)
{
    if (named(holder, "w:pict"))
        return vmlShapeIn(holder);
    if (named(holder, "mc:AlternateContent"))
        return vmlShapeIn(holder.child("mc:Fallback").child("w:pict"));
    return {};
}

xml_node textBoxContentOf(xml_node holder)
{
    if (xml_node anchor = anchorOf(holder)) {
        xml_node data = graphicDataOf(anchor);
        return data.child("wps:wsp").child("wps:txbx").child("w:txbxContent");
    }
    if (named(holder, "w:pict"))
        return vmlShapeIn(holder).child("v:textbox").child("w:txbxContent");
    return {};
}

int shapeTypeOf(xml_node holder)
{
    if (xml_node anchor = anchorOf(holder)) {
        xml_node data = graphicDataOf(anchor);
        if (xml_node wsp = data.child("wps:wsp")) {
            if (wsp.child("wps:txbx"))
                return DocxShapeType::TextBox;
            const char *geometry = wsp.child("wps:spPr").child("a:prstGeom").attribute("prst").value();
            if (wsp.child("wps:cNvCnPr") || std::strcmp(geometry, "line") == 0
                || std::strstr(geometry, "Connector") != nullptr)
                return DocxShapeType::Line;
            return DocxShapeType::AutoShape;
        }
        if (data.child("pic:pic"))
            return DocxShapeType::Picture;
        if (data.child("wpg:wgp"))
            return DocxShapeType::Group;
        return DocxShapeType::AutoShape;
    }
    xml_node vml = vmlOf(holder);
    if (!vml)
        return 0;
    if (vml.child("v:textbox"))
        return DocxShapeType::TextBox;
    if (named(vml, "v:line"))
        return DocxShapeType::Line;
    if (named(vml, "v:image") || vml.child("v:imagedata"))
        return DocxShapeType::Picture;
    if (named(vml, "v:group"))
        return DocxShapeType::Group;
    return DocxShapeType::AutoShape;
}

// VML geometry lives in a CSS-like style attribute.
double cssLengthPoints(QString value)
{
    value = value.trimmed();
    struct Unit
    {
        const char *suffix;
        double points;
    };
    static const Unit units[] = {{"pt", 1.0}, {"in", 72.0}, {"cm", 72.0 / 2.54}, {"mm", 72.0 / 25.4},
                                 {"px", 0.75}, {"pc", 12.0}, {"emu", 1.0 / EmuPerPoint}};
    for (const Unit &u : units) {
        if (value.endsWith(QLatin1String(u.suffix)))
            return value.chopped(int(std::strlen(u.suffix))).toDouble() * u.points;
    }
    return value.toDouble() * 0.75; // bare numbers are pixels
}

QString styleValue(const QString &style, const QString &key)
{
    for (const QString &item : style.split(QLatin1Char(';'))) {
        const int colon = item.indexOf(QLatin1Char(':'));
        if (colon > 0 && item.left(colon).trimmed() == key)
            return item.mid(colon + 1).trimmed();
    }
    return {};
}

QString withStyleValue(const QString &style, const QString &key, const QString &value)
{
    QStringList items = style.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    bool found = false;
    for (QString &item : items) {
        const int colon = item.indexOf(QLatin1Char(':'));
        if (colon > 0 && item.left(colon).trimmed() == key) {
            item = key + QLatin1Char(':') + value;
            found = true;
        }
    }
    if (!found)
        items.append(key + QLatin1Char(':') + value);
    return items.join(QLatin1Char(';'));
}

QString pointsText(double points)
{
    return QString::number(points, 'g', 10) + QStringLiteral("pt");
}

void setVmlStyle(xml_node vml, const QString &key, double points)
{
    if (!vml)
        return;
    const QString style = qs(vml.attribute("style").value());
    setAttr(vml, "style", utf8(withStyleValue(style, key, pointsText(points))).constData());
}

long long posOffsetEmu(xml_node position)
{
    return position.child("wp:posOffset").text().as_llong(0);
}

void setPosOffset(xml_node position, long long emu)
{
    // An alignment ("center", "left") gives way to an explicit offset, as when a user drags the shape.
    while (xml_node c = position.first_child())
        position.remove_child(c);
    position.append_child("wp:posOffset").text().set(QByteArray::number(emu).constData());
}

// ---------------------------------------------------------------------------------------------
// Text of a story (the body or a text box) as one string, with the nodes behind each character

struct Piece
{
    enum Kind { Text, Symbol, ParagraphEnd };
    Kind kind;
    xml_node node;      // w:t, a symbol element, or the paragraph for its end
    xml_node run;       // null for a paragraph end
    xml_node paragraph;
    qsizetype start;
    qsizetype length;
};

struct StoryText
{
    QString text;
    std::vector<Piece> pieces;

    /// The piece holding character pos (its paragraph end counts), or -1 past the end.
    int pieceAt(qsizetype pos) const
    {
        size_t lo = 0, hi = pieces.size();
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (pieces[mid].start + pieces[mid].length <= pos)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo < pieces.size() ? int(lo) : -1;
    }
};

bool skippedInText(std::string_view name)
{
    static const std::unordered_set<std::string_view> skipped = {
        "w:pPr", "w:rPr", "w:instrText", "w:delText", "w:drawing", "w:pict", "w:txbxContent", "w:object",
        "w:sectPr", "w:tblPr", "w:trPr", "w:tcPr", "w:tblGrid", "w:del", "w:moveFrom", "mc:Fallback",
        "w:fldChar", "w:footnoteReference", "w:endnoteReference", "w:commentReference", "w:bookmarkStart",
        "w:bookmarkEnd", "w:proofErr", "w:lastRenderedPageBreak", "w:sdtPr", "w:sdtEndPr"};
    return skipped.count(name) != 0;
}

void appendPiece(StoryText &story, Piece::Kind kind, xml_node node, xml_node run, xml_node paragraph,
                 const QString &text)
{
    story.pieces.push_back(Piece{kind, node, run, paragraph, story.text.size(), text.size()});
    story.text += text;
}

void collectText(xml_node parent, StoryText &story, xml_node paragraph, xml_node run)
{
    for (xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        const std::string_view name(c.name());
        if (name == "w:p") {
            collectText(c, story, c, {});
            appendPiece(story, Piece::ParagraphEnd, c, {}, c, QStringLiteral("\r"));
        } else if (name == "w:r") {
            collectText(c, story, paragraph, c);
        } else if (run && name == "w:t") {
            const QString text = qs(c.child_value());
            if (!text.isEmpty())
                appendPiece(story, Piece::Text, c, run, paragraph, text);
        } else if (skippedInText(name)) {
            continue;
        } else if (run && name == "w:tab") {
            appendPiece(story, Piece::Symbol, c, run, paragraph, QStringLiteral("\t"));
        } else if (run && (name == "w:br" || name == "w:cr")) {
            const bool page = std::strcmp(c.attribute("w:type").value(), "page") == 0;
            appendPiece(story, Piece::Symbol, c, run, paragraph, page ? QStringLiteral("\f") : QStringLiteral("\v"));
        } else if (run && name == "w:noBreakHyphen") {
            appendPiece(story, Piece::Symbol, c, run, paragraph, QStringLiteral("-"));
        } else if (name == "mc:AlternateContent") {
            if (!run) {
                if (xml_node choice = c.child("mc:Choice"))
                    collectText(choice, story, paragraph, run);
            }
        } else {
            collectText(c, story, paragraph, run);
        }
    }
}

StoryText storyText(xml_node story)
{
    StoryText text;
    collectText(story, text, {}, {});
    return text;
}

/// Appends text to a run as w:t, w:tab and w:br elements.
// XML 1.0 has no other control characters, no U+FFFE and U+FFFF and no unpaired surrogate:
// one of them in a cell would make the word processor refuse the whole document, and a NUL
// would cut the text short. They are dropped.
QString xmlCharacters(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        const char16_t u = ch.unicode();
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            kept += ch;
            kept += text[++i];
        } else if ((u >= 0x20 || u == 0x9 || u == 0xA || u == 0xD || u == 0xB || u == 0xC) && !ch.isSurrogate()
                   && u != 0xFFFE && u != 0xFFFF) {
            kept += ch;
        }
    }
    return kept;
}

void appendRunContent(xml_node run, const QString &raw)
{
    const QString text = xmlCharacters(raw);
    QString chunk;
    const auto flush = [&] {
        if (chunk.isEmpty())
            return;
        xml_node t = run.append_child("w:t");
        t.append_attribute("xml:space") = "preserve";
        t.text().set(utf8(chunk).constData());
        chunk.clear();
    };
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\t')) {
            flush();
            run.append_child("w:tab");
        } else if (ch == QLatin1Char('\v')) {
            flush();
            run.append_child("w:br");
        } else if (ch == QLatin1Char('\f')) {
            flush();
            run.append_child("w:br").append_attribute("w:type") = "page";
        } else {
            chunk += ch;
        }
    }
    flush();
}

void setTextPreserving(xml_node t, const QString &text)
{
    if (!t.attribute("xml:space"))
        t.append_attribute("xml:space") = "preserve";
    t.text().set(utf8(text).constData());
}

bool runHasContent(xml_node run)
{
    for (xml_node c = run.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && !named(c, "w:rPr"))
            return true;
    }
    return false;
}

xml_node paragraphOf(xml_node node)
{
    while (node && !named(node, "w:p"))
        node = node.parent();
    return node;
}

/// Splits the run so that child starts the second half; offset splits a w:t's text.
/// Returns the run that begins at the split point. Children are moved, not copied, so that
/// shapes in the run keep their identity.
xml_node splitRun(xml_node run, xml_node child, qsizetype offset)
{
    bool contentBefore = offset > 0;
    for (xml_node c = run.first_child(); c && c != child && !contentBefore; c = c.next_sibling())
        contentBefore = c.type() == pugi::node_element && !named(c, "w:rPr");
    if (!contentBefore)
        return run;
    xml_node second = run.parent().insert_child_after("w:r", run);
    for (xml_attribute a = run.first_attribute(); a; a = a.next_attribute())
        second.append_attribute(a.name()) = a.value();
    if (xml_node rPr = run.child("w:rPr"))
        second.append_copy(rPr);
    xml_node firstMoved = child;
    if (offset > 0) {
        const QString text = qs(child.child_value());
        xml_node t = second.append_child("w:t");
        setTextPreserving(t, text.mid(offset));
        setTextPreserving(child, text.left(offset));
        firstMoved = child.next_sibling();
    }
    while (firstMoved) {
        xml_node next = firstMoved.next_sibling();
        second.append_move(firstMoved);
        firstMoved = next;
    }
    return second;
}

/// Where new run-level content goes for a text position: into parent, before `before`
/// (null: at the end of parent).
struct InsertPoint
{
    xml_node parent;
    xml_node before;
    xml_node paragraph;
};

xml_node trailingPageBreakRun(xml_node paragraph)
{
    xml_node last = paragraph.last_child();
    while (last && last.type() != pugi::node_element)
        last = last.previous_sibling();
    if (named(last, "w:r")) {
        for (xml_node c = last.first_child(); c; c = c.next_sibling()) {
            if (named(c, "w:br") && std::strcmp(c.attribute("w:type").value(), "page") == 0)
                return last;
        }
    }
    return {};
}

InsertPoint insertPoint(const StoryText &story, qsizetype pos)
{
    const int i = story.pieceAt(pos);
    if (i < 0)
        return {};
    const Piece &p = story.pieces[size_t(i)];
    if (p.kind == Piece::ParagraphEnd) {
        // At the end of a paragraph: after its last text, or at its very end.
        if (i > 0 && story.pieces[size_t(i) - 1].paragraph == p.paragraph) {
            xml_node run = story.pieces[size_t(i) - 1].run;
            return InsertPoint{run.parent(), run.next_sibling(), p.paragraph};
        }
        return InsertPoint{p.paragraph, {}, p.paragraph};
    }
    xml_node second = splitRun(p.run, p.node, pos - p.start);
    return InsertPoint{second.parent(), second, p.paragraph};
}

/// The run whose formatting text inserted at pos takes: the character at pos when replacing,
/// else the character before it in the same paragraph, else the one after.
xml_node formatRunAt(const StoryText &story, qsizetype pos, bool replacing)
{
    const int at = story.pieceAt(pos);
    if (at < 0)
        return {};
    const Piece &p = story.pieces[size_t(at)];
    if (replacing && p.run)
        return p.run;
    const int before = story.pieceAt(pos - 1);
    if (pos > 0 && before >= 0 && story.pieces[size_t(before)].run
        && story.pieces[size_t(before)].paragraph == p.paragraph)
        return story.pieces[size_t(before)].run;
    return p.run;
}

void removeEmptyRuns(const std::vector<xml_node> &runs)
{
    for (xml_node run : runs) {
        if (run && run.parent() && !runHasContent(run))
            run.parent().remove_child(run);
    }
}

void deleteRange(const StoryText &story, qsizetype start, qsizetype end)
{
    std::vector<xml_node> touched;
    std::vector<xml_node> mergeAfter;
    for (auto it = story.pieces.rbegin(); it != story.pieces.rend(); ++it) {
        const Piece &p = *it;
        const qsizetype a = std::max(start, p.start);
        const qsizetype b = std::min(end, p.start + p.length);
        if (a >= b)
            continue;
        if (p.kind == Piece::Text) {
            const QString text = qs(p.node.child_value());
            const QString rest = text.left(a - p.start) + text.mid(b - p.start);
            if (rest.isEmpty())
                p.node.parent().remove_child(p.node);
            else
                setTextPreserving(p.node, rest);
            touched.push_back(p.run);
        } else if (p.kind == Piece::Symbol) {
            p.node.parent().remove_child(p.node);
            touched.push_back(p.run);
        } else {
            mergeAfter.push_back(p.paragraph);
        }
    }
    removeEmptyRuns(touched);
    // A deleted paragraph mark joins the next paragraph onto this one.
    for (xml_node paragraph : mergeAfter) {
        xml_node next = paragraph.next_sibling();
        while (next && next.type() != pugi::node_element)
            next = next.next_sibling();
        if (!named(next, "w:p"))
            continue;
        for (xml_node c = next.first_child(); c;) {
            xml_node following = c.next_sibling();
            if (!named(c, "w:pPr"))
                paragraph.append_move(c);
            c = following;
        }
        next.parent().remove_child(next);
    }
}

/// A copy of the paragraph's properties, without a section break it may carry.
void copyParagraphProperties(xml_node from, xml_node to)
{
    if (xml_node pPr = from.child("w:pPr")) {
        xml_node copy = to.prepend_copy(pPr);
        copy.remove_child("w:sectPr");
    }
}

/// Splits the paragraph holding pos; returns the new paragraph that starts at pos.
xml_node splitParagraph(const StoryText &story, qsizetype pos)
{
    InsertPoint point = insertPoint(story, pos);
    if (!point.paragraph)
        return {};
    xml_node paragraph = point.paragraph;
    xml_node before = point.before;
    xml_node parent = point.parent;
    while (parent && parent != paragraph) {
        // A split inside a hyperlink or similar moves the whole container.
        before = parent.next_sibling();
        parent = parent.parent();
    }
    xml_node second = paragraph.parent().insert_child_after("w:p", paragraph);
    copyParagraphProperties(paragraph, second);
    while (before) {
        xml_node next = before.next_sibling();
        second.append_move(before);
        before = next;
    }
    return second;
}

void stripCopyIds(xml_node node)
{
    for (xml_node n = node; n;) {
        if (n.type() == pugi::node_element) {
            n.remove_attribute("w14:paraId");
            n.remove_attribute("w14:textId");
            n.remove_attribute("wp14:anchorId");
            n.remove_attribute("wp14:editId");
            n.remove_attribute("o:spid");
        }
        // Pre-order walk bounded by the subtree.
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && n != node && !n.next_sibling())
            n = n.parent();
        if (!n || n == node)
            break;
        n = n.next_sibling();
    }
}

int indexInParent(xml_node node, const char *name, xml_node parent)
{
    int i = 0;
    for (xml_node c = parent.child(name); c; c = c.next_sibling(name)) {
        ++i;
        if (c == node)
            return i;
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------

struct Shape
{
    xml_node run;
    xml_node holder; // mc:AlternateContent, w:drawing or w:pict, a child of run
    int type = 0;
    QString name;
    size_t index = 0;
};

struct Selection
{
    enum Kind { Body, ShapeSelected, ShapeText };
    Kind kind = Body;
    Shape *shape = nullptr;
    qsizetype start = 0;
    qsizetype end = 0;
    bool atBodyEnd = false;
};

struct DocxDocument::Private
{
    DocxPackage package;
    QString path;
    QString error;
    bool modified = false;

    QString documentPart = QStringLiteral("word/document.xml");
    QString relsPart = QStringLiteral("word/_rels/document.xml.rels");
    QString settingsPart;
    xml_document document;
    xml_document settings;
    xml_document contentTypes;
    xml_document rels;
    bool documentDirty = false;
    bool settingsDirty = false;
    bool contentTypesDirty = false;
    bool relsDirty = false;

    std::vector<std::unique_ptr<Shape>> shapes; // document order
    QHash<QString, Shape *> byName;
    std::unordered_map<const void *, Shape *> byHolder;
    QHash<QString, int> nameCounters;
    long long maxDocPrId = 0;
    long long maxRelativeHeight = 0;
    int maxRelId = 0;
    Selection sel;

    xml_node root() const { return document.document_element(); }
    xml_node body() const { return root().child("w:body"); }

    bool fail(const QString &message)
    {
        error = message;
        return false;
    }
    QString fileName() const { return path.isEmpty() ? QStringLiteral("Документ") : QFileInfo(path).fileName(); }
    void touch()
    {
        modified = true;
        documentDirty = true;
    }

    bool parsePart(const QString &part, xml_document &doc, bool required);
    bool load(const QByteArray &bytes);
    void reset();
    void readRelationships();
    QString relationshipsPrefix() const;

    // Shapes.
    void scanShapes(xml_node node, bool inRun);
    Shape *registerShape(xml_node run, xml_node holder, size_t at);
    void renumberFrom(size_t at);
    Shape *shapeAt(int index) const
    {
        return index >= 0 && size_t(index) < shapes.size() ? shapes[size_t(index)].get() : nullptr;
    }
    QString uniqueName(const QString &wanted);
    void dropFallback(Shape *shape);
    xml_node lastBodyParagraph();
    xml_node selectionParagraph();
    xml_node newShapeRun(xml_node paragraph);
    size_t orderPositionFor(xml_node run) const;
    Shape *lastShapeIn(xml_node node) const;
    void prepareCopy(xml_node run, const QString &name);
    bool setExtent(Shape *shape, bool width, double points);
    bool setPosition(Shape *shape, bool horizontal, double points);

    // Text.
    xml_node storyOf(const Selection &s);
    xml_node editableStory(Selection &s);
    qsizetype bodyEnd(const StoryText &text) const { return std::max<qsizetype>(0, text.text.size() - 1); }
    void resolveSelection(const StoryText &text);
    qsizetype replaceRange(xml_node story, qsizetype start, qsizetype end, const QString &text);
    qsizetype insertLines(xml_node story, qsizetype pos, const QString &text, xml_node format);
    xml_node insertDateField(xml_node story, qsizetype pos, const QString &instruction, const QString &result);

    // Page setup.
    xml_node sectPr();
    xml_node settingsRoot(bool create);

    // Parts and relationships.
    QString contentTypeOf(const QString &partName) const;
    void addContentType(const QString &partName, const QString &contentType);
    QString addRelationship(const QString &type, const QString &target, bool external);
    QString uniquePartName(const QString &wanted) const;
    QString partOfTarget(const QString &target) const;

    // Tables.
    std::vector<xml_node> tablesOf(xml_node story) const;
    xml_node table(int index);
    double storyWidthTwips(xml_node story);
};

DocxDocument::DocxDocument() : d(std::make_unique<Private>())
{
    createNew();
}

DocxDocument::~DocxDocument() = default;

QString DocxDocument::errorString() const
{
    return d->error;
}

QString DocxDocument::path() const
{
    return d->path;
}

bool DocxDocument::isModified() const
{
    return d->modified;
}

void DocxDocument::Private::reset()
{
    shapes.clear();
    byName.clear();
    byHolder.clear();
    nameCounters.clear();
    maxDocPrId = 0;
    maxRelativeHeight = 0;
    maxRelId = 0;
    sel = Selection{};
    documentDirty = settingsDirty = contentTypesDirty = relsDirty = false;
    modified = false;
}

void DocxDocument::createNew()
{
    d = std::make_unique<Private>();
    d->package.write(QStringLiteral("[Content_Types].xml"), QByteArray(NewContentTypes));
    d->package.write(QStringLiteral("_rels/.rels"), QByteArray(NewPackageRels));
    d->package.write(QStringLiteral("word/document.xml"), QByteArray(NewDocument));
    d->package.write(QStringLiteral("word/_rels/document.xml.rels"), QByteArray(NewDocumentRels));
    d->package.write(QStringLiteral("word/styles.xml"), QByteArray(NewStyles));
    d->package.write(QStringLiteral("word/settings.xml"), QByteArray(NewSettings));
    d->load(d->package.read(QStringLiteral("[Content_Types].xml")).value_or(QByteArray()));
    d->modified = false;
}

bool DocxDocument::Private::parsePart(const QString &part, xml_document &doc, bool required)
{
    doc.reset();
    if (!package.contains(part)) {
        if (required)
            return fail(QStringLiteral("Файл \"%1\" не является документом Word: в нём нет части %2.").arg(fileName(), part));
        return true;
    }
    const std::optional<QByteArray> bytes = package.read(part);
    if (!bytes)
        return fail(package.errorString());
    const pugi::xml_parse_result result =
        doc.load_buffer(bytes->constData(), size_t(bytes->size()), ParseFlags, pugi::encoding_auto);
    if (!result) {
        return fail(QStringLiteral("Файл \"%1\" повреждён: часть %2 содержит ошибку XML (%3, позиция %4).")
                        .arg(fileName(), part, qs(result.description()))
                        .arg(result.offset));
    }
    return true;
}

QString DocxDocument::Private::partOfTarget(const QString &target) const
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    const int slash = documentPart.lastIndexOf(QLatin1Char('/'));
    QStringList parts = documentPart.left(slash).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &piece : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (piece == QLatin1String(".."))
            parts.removeLast();
        else if (piece != QLatin1String("."))
            parts.append(piece);
    }
    return parts.join(QLatin1Char('/'));
}

void DocxDocument::Private::readRelationships()
{
    maxRelId = 0;
    settingsPart.clear();
    for (xml_node r = rels.document_element().child("Relationship"); r; r = r.next_sibling("Relationship")) {
        const QString id = qs(r.attribute("Id").value());
        if (id.startsWith(QLatin1String("rId")))
            maxRelId = std::max(maxRelId, id.mid(3).toInt());
        if (std::strcmp(r.attribute("Type").value(), SettingsType) == 0)
            settingsPart = partOfTarget(qs(r.attribute("Target").value()));
    }
}

bool DocxDocument::Private::load(const QByteArray &)
{
    reset();
    if (!package.contains(QStringLiteral("[Content_Types].xml")))
        return fail(QStringLiteral("Файл \"%1\" не является документом Word: в нём нет части [Content_Types].xml.")
                        .arg(fileName()));
    if (!parsePart(QStringLiteral("[Content_Types].xml"), contentTypes, true))
        return false;

    documentPart = QStringLiteral("word/document.xml");
    xml_document packageRels;
    if (!parsePart(QStringLiteral("_rels/.rels"), packageRels, false))
        return false;
    for (xml_node r = packageRels.document_element().child("Relationship"); r; r = r.next_sibling("Relationship")) {
        if (std::strcmp(r.attribute("Type").value(), OfficeDocumentType) == 0) {
            QString target = qs(r.attribute("Target").value());
            while (target.startsWith(QLatin1Char('/')))
                target = target.mid(1);
            if (!target.isEmpty())
                documentPart = target;
        }
    }
    const int slash = documentPart.lastIndexOf(QLatin1Char('/'));
    relsPart = documentPart.left(slash + 1) + QStringLiteral("_rels/") + documentPart.mid(slash + 1)
        + QStringLiteral(".rels");
    if (!parsePart(documentPart, document, true))
        return false;
    if (!named(root(), "w:document") || !body())
        return fail(QStringLiteral("Файл \"%1\" не является документом Word: в части %2 нет текста документа.")
                        .arg(fileName(), documentPart));
    if (!parsePart(relsPart, rels, false))
        return false;
    if (!rels.document_element()) {
        rels.load_string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"/>)",
                         ParseFlags);
    }
    readRelationships();
    if (!settingsPart.isEmpty() && !parsePart(settingsPart, settings, false))
        return false;

    for (const pugi::xpath_node &n : document.select_nodes("//wp:docPr"))
        maxDocPrId = std::max(maxDocPrId, n.node().attribute("id").as_llong(0));
    scanShapes(body(), false);
    renumberFrom(0);
    return true;
}

bool DocxDocument::open(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!QFileInfo(path).isFile()) {
        d->error = QStringLiteral("Файл \"%1\" не найден.").arg(name);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        d->error = QStringLiteral("Не удалось открыть файл \"%1\": нет доступа (%2).").arg(name, file.errorString());
        return false;
    }
    if (file.size() > DocxPackage::MaxFileSize) {
        d->error = QStringLiteral("Файл \"%1\" слишком велик для документа Word.").arg(name);
        return false;
    }
    QByteArray bytes = file.readAll();
    file.close();
    if (DocxLegacyConverter::isCompoundFile(bytes)) {
        QString error;
        std::optional<QByteArray> converted = DocxLegacyConverter::convert(path, error);
        if (!converted) {
            d->error = error;
            return false;
        }
        bytes = *converted;
    }
    auto opened = std::make_unique<Private>();
    opened->path = path;
    if (!opened->package.openData(bytes, name)) {
        d->error = opened->package.errorString();
        return false;
    }
    if (!opened->load(bytes)) {
        d->error = opened->error;
        return false;
    }
    d = std::move(opened);
    return true;
}

QByteArray DocxDocument::toBytes()
{
    if (d->documentDirty)
        d->package.write(d->documentPart, serialize(d->document));
    if (d->settingsDirty && !d->settingsPart.isEmpty())
        d->package.write(d->settingsPart, serialize(d->settings));
    if (d->contentTypesDirty)
        d->package.write(QStringLiteral("[Content_Types].xml"), serialize(d->contentTypes));
    if (d->relsDirty)
        d->package.write(d->relsPart, serialize(d->rels));
    d->documentDirty = d->settingsDirty = d->contentTypesDirty = d->relsDirty = false;
    const std::optional<QByteArray> bytes = d->package.serialize();
    if (!bytes) {
        d->error = d->package.errorString();
        return {};
    }
    return *bytes;
}

bool DocxDocument::save()
{
    if (d->path.isEmpty()) {
        d->error = QStringLiteral("Документ ещё не сохранялся: укажите имя файла.");
        return false;
    }
    return saveAs(d->path);
}

bool DocxDocument::saveAs(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    try {
        const QByteArray bytes = toBytes();
        if (bytes.isEmpty())
            return false;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            d->error = QStringLiteral("Не удалось сохранить документ \"%1\": %2.").arg(name, file.errorString());
            return false;
        }
    } catch (const std::exception &e) {
        d->error = QStringLiteral("Не удалось сохранить документ \"%1\": %2.").arg(name, qs(e.what()));
        return false;
    }
    d->path = path;
    d->modified = false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Shapes

void DocxDocument::Private::scanShapes(xml_node node, bool inRun)
{
    for (xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        const char *name = c.name();
        if (std::strcmp(name, "w:txbxContent") == 0 || std::strcmp(name, "w:rPr") == 0
            || std::strcmp(name, "w:pPr") == 0 || std::strcmp(name, "w:sectPr") == 0)
            continue;
        if (inRun && std::strcmp(name, "mc:AlternateContent") == 0 && choiceDrawing(c)) {
            registerShape(node, c, shapes.size());
        } else if (inRun && std::strcmp(name, "w:drawing") == 0) {
            registerShape(node, c, shapes.size());
        } else if (inRun && std::strcmp(name, "w:pict") == 0) {
            if (vmlShapeIn(c))
                registerShape(node, c, shapes.size());
        } else if (std::strcmp(name, "mc:AlternateContent") == 0) {
            if (xml_node choice = c.child("mc:Choice"))
                scanShapes(choice, inRun);
        } else {
            scanShapes(c, std::strcmp(name, "w:r") == 0);
        }
    }
}

Shape *DocxDocument::Private::registerShape(xml_node run, xml_node holder, size_t at)
{
    auto shape = std::make_unique<Shape>();
    shape->run = run;
    shape->holder = holder;
    shape->type = shapeTypeOf(holder);
    if (xml_node anchor = anchorOf(holder)) {
        shape->name = qs(anchor.child("wp:docPr").attribute("name").value());
        maxRelativeHeight = std::max(maxRelativeHeight, anchor.attribute("relativeHeight").as_llong(0));
    } else if (xml_node vml = vmlOf(holder)) {
        shape->name = qs(vml.attribute("id").value());
    }
    if (shape->name.isEmpty() || byName.contains(shape->name))
        shape->name = uniqueName(QStringLiteral("Фигура"));
    Shape *raw = shape.get();
    byName.insert(raw->name, raw);
    byHolder[holder.internal_object()] = raw;
    shapes.insert(shapes.begin() + qsizetype(at), std::move(shape));
    return raw;
}

void DocxDocument::Private::renumberFrom(size_t at)
{
    for (size_t i = at; i < shapes.size(); ++i)
        shapes[i]->index = i;
}

QString DocxDocument::Private::uniqueName(const QString &wanted)
{
    if (!wanted.isEmpty() && !byName.contains(wanted))
        return wanted;
    // Word names copies "Name 2", "Name 3", ...; a counter per base keeps this constant time.
    QString base = wanted.isEmpty() ? QStringLiteral("Фигура") : wanted;
    const int space = base.lastIndexOf(QLatin1Char(' '));
    if (space > 0) {
        bool number = false;
        base.mid(space + 1).toInt(&number);
        if (number)
            base = base.left(space);
    }
    int &counter = nameCounters[base];
    if (counter == 0)
        counter = 1;
    QString name;
    do {
        name = base + QLatin1Char(' ') + QString::number(++counter);
    } while (byName.contains(name));
    return name;
}

void DocxDocument::Private::dropFallback(Shape *shape)
{
    if (!named(shape->holder, "mc:AlternateContent"))
        return;
    xml_node drawing = choiceDrawing(shape->holder);
    byHolder.erase(shape->holder.internal_object());
    xml_node moved = shape->run.insert_move_before(drawing, shape->holder);
    shape->run.remove_child(shape->holder);
    shape->holder = moved;
    byHolder[moved.internal_object()] = shape;
    touch();
}

xml_node DocxDocument::Private::lastBodyParagraph()
{
    xml_node b = body();
    xml_node last = b.last_child();
    while (last && (last.type() != pugi::node_element || named(last, "w:sectPr")))
        last = last.previous_sibling();
    if (named(last, "w:p"))
        return last;
    if (xml_node sect = b.child("w:sectPr"))
        return b.insert_child_before("w:p", sect);
    return b.append_child("w:p");
}

xml_node DocxDocument::Private::selectionParagraph()
{
    if (sel.kind != Selection::Body && sel.shape) {
        if (xml_node p = paragraphOf(sel.shape->run))
            return p;
    }
    if (sel.kind == Selection::Body && !sel.atBodyEnd) {
        const StoryText text = storyText(body());
        const int i = text.pieceAt(sel.end);
        if (i >= 0)
            return text.pieces[size_t(i)].paragraph;
    }
    return lastBodyParagraph();
}

xml_node DocxDocument::Private::newShapeRun(xml_node paragraph)
{
    if (xml_node pageBreak = trailingPageBreakRun(paragraph))
        return paragraph.insert_child_before("w:r", pageBreak);
    return paragraph.append_child("w:r");
}

Shape *DocxDocument::Private::lastShapeIn(xml_node node) const
{
    for (xml_node c = node.last_child(); c; c = c.previous_sibling()) {
        if (c.type() != pugi::node_element || named(c, "w:txbxContent") || named(c, "w:pPr") || named(c, "w:rPr"))
            continue;
        const auto found = byHolder.find(c.internal_object());
        if (found != byHolder.end())
            return found->second;
        if (named(c, "w:t") || named(c, "w:tblPr") || named(c, "w:tcPr") || named(c, "w:drawing")
            || named(c, "w:pict") || named(c, "mc:Fallback"))
            continue;
        if (Shape *inside = lastShapeIn(c))
            return inside;
    }
    return nullptr;
}

/// Position in document order of a shape about to be registered for run: after the last shape
/// that precedes it. Walks back from the run, which is short when shapes are added at the end.
size_t DocxDocument::Private::orderPositionFor(xml_node run) const
{
    xml_node b = body();
    for (xml_node node = run; node && node != b; node = node.parent()) {
        for (xml_node prev = node.previous_sibling(); prev; prev = prev.previous_sibling()) {
            if (prev.type() != pugi::node_element)
                continue;
            const auto found = byHolder.find(prev.internal_object());
            if (found != byHolder.end())
                return found->second->index + 1;
            if (Shape *inside = lastShapeIn(prev))
                return inside->index + 1;
        }
    }
    return 0;
}

void DocxDocument::Private::prepareCopy(xml_node run, const QString &name)
{
    stripCopyIds(run);
    for (xml_node holder = run.first_child(); holder; holder = holder.next_sibling()) {
        xml_node anchor = anchorOf(holder);
        if (anchor) {
            xml_node docPr = anchor.child("wp:docPr");
            setAttr(docPr, "id", ++maxDocPrId);
            setAttr(docPr, "name", utf8(name).constData());
            if (anchor.attribute("relativeHeight"))
                setAttr(anchor, "relativeHeight", ++maxRelativeHeight);
        } else if (xml_node vml = vmlOf(holder)) {
            setAttr(vml, "id", utf8(name).constData());
        }
    }
}

int DocxDocument::shapeCount() const
{
    return int(d->shapes.size());
}

int DocxDocument::shapeIndex(const QString &name) const
{
    const Shape *shape = d->byName.value(name, nullptr);
    return shape ? int(shape->index) : -1;
}

QString DocxDocument::shapeName(int index) const
{
    const Shape *shape = d->shapeAt(index);
    return shape ? shape->name : QString();
}

int DocxDocument::shapeType(int index) const
{
    const Shape *shape = d->shapeAt(index);
    return shape ? shape->type : 0;
}

bool DocxDocument::shapeGeometry(int index, DocxShapeGeometry &geometry) const
{
    const Shape *shape = d->shapeAt(index);
    if (!shape) {
        d->error = QStringLiteral("Нет фигуры с номером %1.").arg(index + 1);
        return false;
    }
    geometry = DocxShapeGeometry{};
    if (xml_node anchor = anchorOf(shape->holder)) {
        if (named(anchor, "wp:anchor")) {
            geometry.left = double(posOffsetEmu(anchor.child("wp:positionH"))) / EmuPerPoint;
            geometry.top = double(posOffsetEmu(anchor.child("wp:positionV"))) / EmuPerPoint;
        }
        xml_node extent = anchor.child("wp:extent");
        geometry.width = double(extent.attribute("cx").as_llong()) / EmuPerPoint;
        geometry.height = double(extent.attribute("cy").as_llong()) / EmuPerPoint;
        return true;
    }
    const QString style = qs(vmlOf(shape->holder).attribute("style").value());
    geometry.left = cssLengthPoints(styleValue(style, QStringLiteral("margin-left")));
    geometry.top = cssLengthPoints(styleValue(style, QStringLiteral("margin-top")));
    geometry.width = cssLengthPoints(styleValue(style, QStringLiteral("width")));
    geometry.height = cssLengthPoints(styleValue(style, QStringLiteral("height")));
    return true;
}

bool DocxDocument::Private::setPosition(Shape *shape, bool horizontal, double points)
{
    if (!std::isfinite(points) || std::abs(points) > MaxLengthPoints * 2)
        return fail(QStringLiteral("Недопустимое положение фигуры: %1 пт.").arg(points));
    const long long emu = std::llround(points * EmuPerPoint);
    if (xml_node anchor = anchorOf(shape->holder)) {
        if (!named(anchor, "wp:anchor"))
            return fail(QStringLiteral("Фигуру \"%1\", встроенную в текст, нельзя передвинуть.").arg(shape->name));
        setPosOffset(anchor.child(horizontal ? "wp:positionH" : "wp:positionV"), emu);
    }
    setVmlStyle(vmlOf(shape->holder), horizontal ? QStringLiteral("margin-left") : QStringLiteral("margin-top"),
                points);
    touch();
    return true;
}

bool DocxDocument::Private::setExtent(Shape *shape, bool width, double points)
{
    if (!std::isfinite(points) || points < 0 || points > MaxLengthPoints)
        return fail(QStringLiteral("Недопустимый размер фигуры: %1 пт.").arg(points));
    const long long emu = std::llround(points * EmuPerPoint);
    const char *attribute = width ? "cx" : "cy";
    if (xml_node anchor = anchorOf(shape->holder)) {
        setAttr(anchor.child("wp:extent"), attribute, emu);
        xml_node data = graphicDataOf(anchor);
        xml_node xfrms[] = {data.child("wps:wsp").child("wps:spPr").child("a:xfrm"),
                                  data.child("pic:pic").child("pic:spPr").child("a:xfrm"),
                                  data.child("wpg:wgp").child("wpg:grpSpPr").child("a:xfrm")};
        for (xml_node xfrm : xfrms) {
            if (xfrm)
                setAttr(xfrm.child("a:ext") ? xfrm.child("a:ext") : xfrm.append_child("a:ext"), attribute, emu);
        }
    }
    setVmlStyle(vmlOf(shape->holder), width ? QStringLiteral("width") : QStringLiteral("height"), points);
    touch();
    return true;
}

bool DocxDocument::setShapeLeft(int index, double points)
{
    Shape *shape = d->shapeAt(index);
    return shape ? d->setPosition(shape, true, points) : d->fail(QStringLiteral("Нет фигуры с номером %1.").arg(index + 1));
}

bool DocxDocument::setShapeTop(int index, double points)
{
    Shape *shape = d->shapeAt(index);
    return shape ? d->setPosition(shape, false, points) : d->fail(QStringLiteral("Нет фигуры с номером %1.").arg(index + 1));
}

bool DocxDocument::setShapeWidth(int index, double points)
{
    Shape *shape = d->shapeAt(index);
    return shape ? d->setExtent(shape, true, points) : d->fail(QStringLiteral("Нет фигуры с номером %1.").arg(index + 1));
}

bool DocxDocument::setShapeHeight(int index, double points)
{
    Shape *shape = d->shapeAt(index);
    return shape ? d->setExtent(shape, false, points) : d->fail(QStringLiteral("Нет фигуры с номером %1.").arg(index + 1));
}

int DocxDocument::duplicateShape(int index)
{
    Shape *source = d->shapeAt(index);
    if (!source) {
        d->error = QStringLiteral("Нет фигуры с номером %1.").arg(index + 1);
        return -1;
    }
    xml_node paragraph = d->selectionParagraph();
    xml_node run = d->newShapeRun(paragraph);
    if (xml_node rPr = source->run.child("w:rPr"))
        run.append_copy(rPr);
    // The copy carries only the DrawingML choice: a stale VML fallback would show other text.
    xml_node drawing = drawingOf(source->holder);
    xml_node holder = run.append_copy(drawing ? drawing : source->holder);
    const QString name = d->uniqueName(source->name);
    d->prepareCopy(run, name);
    const size_t at = d->orderPositionFor(run);
    Shape *shape = d->registerShape(run, holder, at);
    d->renumberFrom(at);
    d->touch();
    return int(shape->index);
}

QString DocxDocument::Private::relationshipsPrefix() const
{
    for (xml_attribute a = root().first_attribute(); a; a = a.next_attribute()) {
        if (std::strncmp(a.name(), "xmlns:", 6) == 0 && std::strcmp(a.value(), RelationshipsUri) == 0)
            return qs(a.name() + 6);
    }
    return QStringLiteral("r");
}

QString DocxDocument::Private::contentTypeOf(const QString &partName) const
{
    const QByteArray wanted = utf8(QLatin1Char('/') + partName);
    xml_node types = contentTypes.document_element();
    for (xml_node o = types.child("Override"); o; o = o.next_sibling("Override")) {
        if (qstricmp(o.attribute("PartName").value(), wanted.constData()) == 0)
            return qs(o.attribute("ContentType").value());
    }
    const QByteArray extension = utf8(QFileInfo(partName).suffix());
    for (xml_node x = types.child("Default"); x; x = x.next_sibling("Default")) {
        if (qstricmp(x.attribute("Extension").value(), extension.constData()) == 0)
            return qs(x.attribute("ContentType").value());
    }
    return {};
}

void DocxDocument::Private::addContentType(const QString &partName, const QString &contentType)
{
    if (contentType.isEmpty() || contentTypeOf(partName) == contentType)
        return;
    xml_node types = contentTypes.document_element();
    const QString extension = QFileInfo(partName).suffix();
    bool hasDefault = false;
    for (xml_node x = types.child("Default"); x; x = x.next_sibling("Default"))
        hasDefault |= qstricmp(x.attribute("Extension").value(), utf8(extension).constData()) == 0;
    if (!hasDefault && !extension.isEmpty()) {
        xml_node x = types.prepend_child("Default");
        x.append_attribute("Extension") = utf8(extension).constData();
        x.append_attribute("ContentType") = utf8(contentType).constData();
    } else {
        xml_node o = types.append_child("Override");
        o.append_attribute("PartName") = utf8(QLatin1Char('/') + partName).constData();
        o.append_attribute("ContentType") = utf8(contentType).constData();
    }
    contentTypesDirty = true;
}

QString DocxDocument::Private::addRelationship(const QString &type, const QString &target, bool external)
{
    const QString id = QStringLiteral("rId%1").arg(++maxRelId);
    xml_node r = rels.document_element().append_child("Relationship");
    r.append_attribute("Id") = utf8(id).constData();
    r.append_attribute("Type") = utf8(type).constData();
    r.append_attribute("Target") = utf8(target).constData();
    if (external)
        r.append_attribute("TargetMode") = "External";
    relsDirty = true;
    return id;
}

QString DocxDocument::Private::uniquePartName(const QString &wanted) const
{
    if (!package.contains(wanted))
        return wanted;
    const QFileInfo info(wanted);
    const QString dir = wanted.left(wanted.size() - info.fileName().size());
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("%1%2_%3.%4").arg(dir, info.completeBaseName()).arg(n).arg(info.suffix());
        if (!package.contains(name))
            return name;
    }
}

DocxShapeClip DocxDocument::copyShape(int index) const
{
    DocxShapeClip clip;
    const Shape *shape = d->shapeAt(index);
    if (!shape) {
        d->error = QStringLiteral("Нет фигуры с номером %1.").arg(index + 1);
        return clip;
    }
    xml_document scratch;
    xml_node run = scratch.append_child("w:r");
    if (xml_node rPr = shape->run.child("w:rPr"))
        run.append_copy(rPr);
    xml_node drawing = drawingOf(shape->holder);
    run.append_copy(drawing ? drawing : shape->holder);

    clip.relationshipsPrefix = d->relationshipsPrefix();
    for (xml_attribute a = d->root().first_attribute(); a; a = a.next_attribute()) {
        if (std::strncmp(a.name(), "xmlns:", 6) == 0)
            clip.namespaces.append(DocxShapeClip::Namespace{qs(a.name() + 6), qs(a.value())});
    }
    // Pictures and links the shape refers to travel with it.
    const QByteArray prefix = utf8(clip.relationshipsPrefix + QLatin1Char(':'));
    QStringList ids;
    for (const pugi::xpath_node &n : scratch.select_nodes("//*")) {
        for (xml_attribute a = n.node().first_attribute(); a; a = a.next_attribute()) {
            if (std::strncmp(a.name(), prefix.constData(), size_t(prefix.size())) == 0 && !ids.contains(qs(a.value())))
                ids.append(qs(a.value()));
        }
    }
    for (const QString &id : ids) {
        xml_node r = d->rels.document_element().find_child_by_attribute("Relationship", "Id", utf8(id).constData());
        if (!r)
            continue;
        DocxShapeClip::Part part;
        part.relationshipId = id;
        part.relationshipType = qs(r.attribute("Type").value());
        if (std::strcmp(r.attribute("TargetMode").value(), "External") == 0) {
            part.externalTarget = qs(r.attribute("Target").value());
        } else {
            part.partName = d->partOfTarget(qs(r.attribute("Target").value()));
            part.contentType = d->contentTypeOf(part.partName);
            part.data = d->package.read(part.partName).value_or(QByteArray());
        }
        clip.parts.append(part);
    }
    clip.runXml = serializeNode(run);
    clip.type = shape->type;
    clip.name = shape->name;
    return clip;
}

int DocxDocument::pasteShape(const DocxShapeClip &clip)
{
    if (clip.isEmpty()) {
        d->error = QStringLiteral("Буфер обмена пуст.");
        return -1;
    }
    xml_document scratch;
    if (!scratch.load_buffer(clip.runXml.constData(), size_t(clip.runXml.size()), ParseFlags, pugi::encoding_utf8)
        || !named(scratch.document_element(), "w:r")) {
        d->error = QStringLiteral("Содержимое буфера обмена повреждено.");
        return -1;
    }
    xml_node root = d->root();
    for (const DocxShapeClip::Namespace &ns : clip.namespaces) {
        const QByteArray attribute = utf8(QStringLiteral("xmlns:") + ns.prefix);
        if (!root.attribute(attribute.constData()))
            root.append_attribute(attribute.constData()) = utf8(ns.uri).constData();
    }
    QHash<QString, QString> newIds;
    for (const DocxShapeClip::Part &part : clip.parts) {
        if (!part.externalTarget.isEmpty()) {
            newIds.insert(part.relationshipId, d->addRelationship(part.relationshipType, part.externalTarget, true));
            continue;
        }
        const QString partName = d->uniquePartName(part.partName);
        d->package.write(partName, part.data);
        d->addContentType(partName, part.contentType);
        const int slash = d->documentPart.lastIndexOf(QLatin1Char('/'));
        const QString base = d->documentPart.left(slash + 1);
        const QString target = partName.startsWith(base) ? partName.mid(base.size()) : QLatin1Char('/') + partName;
        newIds.insert(part.relationshipId, d->addRelationship(part.relationshipType, target, false));
    }
    const QByteArray prefix = utf8(clip.relationshipsPrefix + QLatin1Char(':'));
    const QByteArray ownPrefix = utf8(d->relationshipsPrefix() + QLatin1Char(':'));
    if (!newIds.isEmpty()) {
        for (const pugi::xpath_node &n : scratch.select_nodes("//*")) {
            for (xml_attribute a = n.node().first_attribute(); a; a = a.next_attribute()) {
                if (std::strncmp(a.name(), prefix.constData(), size_t(prefix.size())) == 0) {
                    const auto found = newIds.find(qs(a.value()));
                    if (found != newIds.end())
                        a.set_value(utf8(*found).constData());
                    if (prefix != ownPrefix)
                        a.set_name((ownPrefix + QByteArray(a.name() + prefix.size())).constData());
                }
            }
        }
    }
    xml_node paragraph = d->selectionParagraph();
    xml_node anchorRun = d->newShapeRun(paragraph);
    xml_node run = paragraph.insert_copy_before(scratch.document_element(), anchorRun);
    paragraph.remove_child(anchorRun);
    xml_node holder;
    for (xml_node c = run.first_child(); c && !holder; c = c.next_sibling()) {
        if (named(c, "w:drawing") || named(c, "w:pict") || named(c, "mc:AlternateContent"))
            holder = c;
    }
    if (!holder) {
        paragraph.remove_child(run);
        d->error = QStringLiteral("Содержимое буфера обмена повреждено.");
        return -1;
    }
    const QString name = d->uniqueName(clip.name);
    d->prepareCopy(run, name);
    const size_t at = d->orderPositionFor(run);
    Shape *shape = d->registerShape(run, holder, at);
    d->renumberFrom(at);
    d->touch();
    d->sel = Selection{Selection::ShapeSelected, shape, 0, 0, false};
    return int(shape->index);
}

int DocxDocument::addTextBox(double left, double top, double width, double height)
{
    xml_document scratch;
    scratch.load_string(NewTextBoxRun, ParseFlags);
    xml_node root = d->root();
    const char *const needed[][2] = {
        {"xmlns:wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
        {"xmlns:wps", "http://schemas.microsoft.com/office/word/2010/wordprocessingShape"},
        {"xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main"}};
    for (const auto &ns : needed) {
        if (!root.attribute(ns[0]))
            root.append_attribute(ns[0]) = ns[1];
    }
    xml_node paragraph = d->selectionParagraph();
    xml_node anchorRun = d->newShapeRun(paragraph);
    xml_node run = paragraph.insert_copy_before(scratch.document_element(), anchorRun);
    paragraph.remove_child(anchorRun);
    const QString name = d->uniqueName(QStringLiteral("Надпись %1").arg(d->maxDocPrId + 1));
    d->prepareCopy(run, name);
    const size_t at = d->orderPositionFor(run);
    Shape *shape = d->registerShape(run, run.child("w:drawing"), at);
    d->renumberFrom(at);
    d->touch();
    const int index = int(shape->index);
    if (!setShapeLeft(index, left) || !setShapeTop(index, top) || !setShapeWidth(index, width)
        || !setShapeHeight(index, height))
        return -1;
    return index;
}

QString DocxDocument::shapeText(int index) const
{
    const Shape *shape = d->shapeAt(index);
    if (!shape)
        return {};
    return storyText(textBoxContentOf(shape->holder)).text;
}

// ---------------------------------------------------------------------------------------------
// Selection and text

void DocxDocument::selectBodyStart()
{
    d->sel = Selection{};
}

void DocxDocument::selectBodyEnd()
{
    d->sel = Selection{};
    d->sel.atBodyEnd = true;
}

bool DocxDocument::selectShape(int index)
{
    Shape *shape = d->shapeAt(index);
    if (!shape) {
        d->error = QStringLiteral("Нет фигуры с номером %1.").arg(index + 1);
        return false;
    }
    d->sel = Selection{Selection::ShapeSelected, shape, 0, 0, false};
    return true;
}

int DocxDocument::selectionShape() const
{
    return d->sel.kind == Selection::Body || !d->sel.shape ? -1 : int(d->sel.shape->index);
}

xml_node DocxDocument::Private::storyOf(const Selection &s)
{
    if (s.kind == Selection::Body || !s.shape)
        return body();
    return textBoxContentOf(s.shape->holder);
}

xml_node DocxDocument::Private::editableStory(Selection &s)
{
    if (s.kind != Selection::Body && s.shape)
        dropFallback(s.shape);
    return storyOf(s);
}

void DocxDocument::Private::resolveSelection(const StoryText &text)
{
    if (sel.kind == Selection::Body && sel.atBodyEnd) {
        sel.start = sel.end = bodyEnd(text);
        sel.atBodyEnd = false;
    }
    if (sel.kind == Selection::ShapeSelected)
        sel.start = sel.end = 0;
    const qsizetype size = text.text.size();
    sel.end = std::clamp<qsizetype>(sel.end, 0, size);
    sel.start = std::clamp<qsizetype>(sel.start, 0, sel.end);
}

QString DocxDocument::selectedText() const
{
    if (d->sel.kind == Selection::ShapeSelected)
        return {};
    xml_node story = d->storyOf(d->sel);
    if (!story)
        return {};
    const StoryText text = storyText(story);
    d->resolveSelection(text);
    return text.text.mid(d->sel.start, d->sel.end - d->sel.start);
}

QString DocxDocument::bodyText() const
{
    return storyText(d->body()).text;
}

bool DocxDocument::find(const QString &text, bool wrap)
{
    xml_node story = d->storyOf(d->sel);
    if (!story || text.isEmpty()) {
        d->error = QStringLiteral("Нечего искать.");
        return false;
    }
    const StoryText content = storyText(story);
    d->resolveSelection(content);
    const qsizetype from = d->sel.kind == Selection::ShapeSelected ? 0 : d->sel.end;
    qsizetype found = content.text.indexOf(text, from);
    if (found < 0 && wrap)
        found = content.text.indexOf(text, 0);
    if (found < 0) {
        d->error = QStringLiteral("Текст \"%1\" не найден.").arg(text);
        return false;
    }
    if (d->sel.kind == Selection::ShapeSelected)
        d->sel.kind = Selection::ShapeText;
    d->sel.start = found;
    d->sel.end = found + text.size();
    return true;
}

qsizetype DocxDocument::Private::insertLines(xml_node story, qsizetype pos, const QString &text, xml_node format)
{
    // Paragraph marks in the text start new paragraphs; the rest goes into runs. Characters
    // that cannot be stored are dropped first, so the positions count what is stored.
    QString normalized = xmlCharacters(text);
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    normalized.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    const QStringList lines = normalized.split(QLatin1Char('\r'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            const StoryText content = storyText(story);
            if (!splitParagraph(content, pos))
                break;
            ++pos;
        }
        if (lines[i].isEmpty())
            continue;
        const StoryText content = storyText(story);
        InsertPoint point = insertPoint(content, pos);
        if (!point.parent)
            break;
        xml_node run = point.before ? point.parent.insert_child_before("w:r", point.before)
                                    : point.parent.append_child("w:r");
        if (format)
            run.append_copy(format);
        appendRunContent(run, lines[i]);
        pos += lines[i].size();
    }
    return pos;
}

/// Replaces [start, end) of the story with text in the formatting of the first replaced
/// character. Returns the position after the new text.
qsizetype DocxDocument::Private::replaceRange(xml_node story, qsizetype start, qsizetype end, const QString &text)
{
    StoryText content = storyText(story);
    // The formatting is copied aside first: the deletion may remove its run.
    xml_document scratch;
    xml_node format;
    if (xml_node run = formatRunAt(content, start, end > start)) {
        if (xml_node rPr = run.child("w:rPr"))
            format = scratch.append_copy(rPr);
    } else if (const int i = content.pieceAt(start); i >= 0) {
        if (xml_node rPr = content.pieces[size_t(i)].paragraph.child("w:pPr").child("w:rPr"))
            format = scratch.append_copy(rPr);
    }
    if (end > start) {
        deleteRange(content, start, end);
    }
    touch();
    if (text.isEmpty())
        return start;
    return insertLines(story, start, text, format);
}

int DocxDocument::replaceAll(const QString &text, const QString &replacement)
{
    if (text.isEmpty()) {
        d->error = QStringLiteral("Нечего искать.");
        return -1;
    }
    if (!d->storyOf(d->sel)) {
        d->error = QStringLiteral("У выделенной фигуры нет текста.");
        return -1;
    }
    const StoryText probe = storyText(d->storyOf(d->sel));
    std::vector<qsizetype> hits;
    for (qsizetype at = probe.text.indexOf(text); at >= 0; at = probe.text.indexOf(text, at + text.size()))
        hits.push_back(at);
    if (hits.empty())
        return 0;
    xml_node story = d->editableStory(d->sel);
    for (auto it = hits.rbegin(); it != hits.rend(); ++it)
        d->replaceRange(story, *it, *it + text.size(), replacement);
    return int(hits.size());
}

bool DocxDocument::setSelectedText(const QString &text)
{
    if (!d->storyOf(d->sel)) {
        d->error = QStringLiteral("У выделенной фигуры нет текста.");
        return false;
    }
    xml_node story = d->editableStory(d->sel);
    d->resolveSelection(storyText(story));
    if (d->sel.kind == Selection::ShapeSelected)
        d->sel.kind = Selection::ShapeText;
    const qsizetype end = d->replaceRange(story, d->sel.start, d->sel.end, text);
    d->sel.end = end;
    return true;
}

bool DocxDocument::insertBodyText(const QString &text, bool atEnd)
{
    xml_node story = d->body();
    const StoryText content = storyText(story);
    const qsizetype pos = atEnd ? d->bodyEnd(content) : 0;
    d->replaceRange(story, pos, pos, text);
    return true;
}

bool DocxDocument::insertShapeText(int index, const QString &text, bool atEnd)
{
    Shape *shape = d->shapeAt(index);
    if (!shape || !textBoxContentOf(shape->holder)) {
        d->error = QStringLiteral("У фигуры с номером %1 нет текста.").arg(index + 1);
        return false;
    }
    d->dropFallback(shape);
    xml_node story = textBoxContentOf(shape->holder);
    const StoryText content = storyText(story);
    const qsizetype pos = atEnd ? std::max<qsizetype>(0, content.text.size() - 1) : 0;
    d->replaceRange(story, pos, pos, text);
    return true;
}

xml_node DocxDocument::Private::insertDateField(xml_node story, qsizetype pos, const QString &instruction,
                                                const QString &result)
{
    const StoryText content = storyText(story);
    xml_document scratch;
    xml_node format;
    if (xml_node run = formatRunAt(content, pos, false)) {
        if (xml_node rPr = run.child("w:rPr"))
            format = scratch.append_copy(rPr);
    }
    InsertPoint point = insertPoint(content, pos);
    if (!point.parent)
        return {};
    xml_node field = point.before ? point.parent.insert_child_before("w:fldSimple", point.before)
                                  : point.parent.append_child("w:fldSimple");
    field.append_attribute("w:instr") = utf8(instruction).constData();
    xml_node run = field.append_child("w:r");
    if (format)
        run.append_copy(format);
    appendRunContent(run, result);
    touch();
    return field;
}

bool DocxDocument::insertDateTime(const QString &format, bool asField, const QDateTime &now)
{
    if (!d->storyOf(d->sel)) {
        d->error = QStringLiteral("У выделенной фигуры нет текста.");
        return false;
    }
    const QString text = formatWordDate(format, now);
    if (!asField)
        return setSelectedText(text);
    xml_node story = d->editableStory(d->sel);
    d->resolveSelection(storyText(story));
    if (d->sel.kind == Selection::ShapeSelected)
        d->sel.kind = Selection::ShapeText;
    if (d->sel.end > d->sel.start)
        d->replaceRange(story, d->sel.start, d->sel.end, QString());
    // A picture without date parts is a time of day, which Word keeps in a TIME field.
    const bool hasDate = format.contains(QLatin1Char('d')) || format.contains(QLatin1Char('M'))
        || format.contains(QLatin1Char('y'));
    const QString instruction = QStringLiteral(" %1 \\@ \"%2\" ")
                                    .arg(hasDate || format.isEmpty() ? QStringLiteral("DATE") : QStringLiteral("TIME"),
                                         format);
    if (!d->insertDateField(story, d->sel.start, instruction, text))
        return d->fail(QStringLiteral("Не удалось вставить дату."));
    d->sel.end = d->sel.start + text.size();
    return true;
}

bool DocxDocument::newPage()
{
    xml_node paragraph = d->lastBodyParagraph();
    paragraph.append_child("w:r").append_child("w:br").append_attribute("w:type") = "page";
    xml_node next = paragraph.parent().insert_child_after("w:p", paragraph);
    copyParagraphProperties(paragraph, next);
    d->touch();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Page setup

xml_node DocxDocument::Private::sectPr()
{
    xml_node b = body();
    xml_node sect = b.child("w:sectPr");
    if (!sect)
        sect = b.append_child("w:sectPr");
    return sect;
}

xml_node DocxDocument::Private::settingsRoot(bool create)
{
    if (settings.document_element() || !create)
        return settings.document_element();
    settings.load_string(SettingsPartXml, ParseFlags);
    if (settingsPart.isEmpty()) {
        settingsPart = uniquePartName(QStringLiteral("word/settings.xml"));
        const int slash = documentPart.lastIndexOf(QLatin1Char('/'));
        addRelationship(qs(SettingsType), settingsPart.mid(slash + 1), false);
        addContentType(settingsPart, qs(SettingsContentType));
        // An Override is needed whatever the Default for .xml says.
        if (contentTypeOf(settingsPart) != qs(SettingsContentType)) {
            xml_node o = contentTypes.document_element().append_child("Override");
            o.append_attribute("PartName") = utf8(QLatin1Char('/') + settingsPart).constData();
            o.append_attribute("ContentType") = SettingsContentType;
            contentTypesDirty = true;
        }
    }
    settingsDirty = true;
    return settings.document_element();
}

double DocxDocument::pageValue(DocxPageField field) const
{
    xml_node sect = d->body().child("w:sectPr");
    xml_node size = sect.child("w:pgSz");
    xml_node margins = sect.child("w:pgMar");
    const auto margin = [&](const char *name, double fallbackTwips) {
        return (margins ? margins.attribute(name).as_double(0) : fallbackTwips) / TwipsPerPoint;
    };
    xml_node settings = d->settings.document_element();
    switch (field) {
    case DocxPageField::BottomMargin:
        return margin("w:bottom", 1440);
    case DocxPageField::DifferentFirstPageHeaderFooter:
        return onOff(sect.child("w:titlePg")) ? 1 : 0;
    case DocxPageField::FirstPageTray:
        return sect.child("w:paperSrc").attribute("w:first").as_int(0);
    case DocxPageField::FooterDistance:
        return margin("w:footer", 720);
    case DocxPageField::Gutter:
        return margin("w:gutter", 0);
    case DocxPageField::HeaderDistance:
        return margin("w:header", 720);
    case DocxPageField::LeftMargin:
        return margin("w:left", 1440);
    case DocxPageField::LineNumbering:
        return sect.child("w:lnNumType") ? 1 : 0;
    case DocxPageField::MirrorMargins:
        return onOff(settings.child("w:mirrorMargins")) ? 1 : 0;
    case DocxPageField::OddAndEvenPagesHeaderFooter:
        return onOff(settings.child("w:evenAndOddHeaders")) ? 1 : 0;
    case DocxPageField::Orientation:
        return std::strcmp(size.attribute("w:orient").value(), "landscape") == 0 ? 1 : 0;
    case DocxPageField::OtherPagesTray:
        return sect.child("w:paperSrc").attribute("w:other").as_int(0);
    case DocxPageField::PageHeight:
        return size.attribute("w:h").as_double(16838) / TwipsPerPoint;
    case DocxPageField::PageWidth:
        return size.attribute("w:w").as_double(11906) / TwipsPerPoint;
    case DocxPageField::RightMargin:
        return margin("w:right", 1440);
    case DocxPageField::SectionStart: {
        const char *type = sect.child("w:type").attribute("w:val").value();
        static const char *const names[] = {"continuous", "nextColumn", "nextPage", "evenPage", "oddPage"};
        for (int i = 0; i < 5; ++i) {
            if (std::strcmp(type, names[i]) == 0)
                return i;
        }
        return 2;
    }
    case DocxPageField::SuppressEndnotes:
        return onOff(sect.child("w:noEndnote")) ? 1 : 0;
    case DocxPageField::TopMargin:
        return margin("w:top", 1440);
    case DocxPageField::VerticalAlignment: {
        const char *align = sect.child("w:vAlign").attribute("w:val").value();
        if (std::strcmp(align, "center") == 0)
            return 1;
        if (std::strcmp(align, "both") == 0)
            return 2;
        if (std::strcmp(align, "bottom") == 0)
            return 3;
        return 0;
    }
    }
    return 0;
}

bool DocxDocument::setPageValue(DocxPageField field, double value)
{
    const auto refuse = [&](const QString &what) {
        d->error = QStringLiteral("Недопустимое значение параметра страницы \"%1\": %2.").arg(what).arg(value);
        return false;
    };
    if (!std::isfinite(value))
        return refuse(QStringLiteral("значение"));
    xml_node sect = d->sectPr();
    const auto setOnOff = [&](xml_node parent, const char *name, const std::vector<const char *> &order) {
        if (value != 0)
            orderedChild(parent, name, order);
        else
            parent.remove_child(name);
    };
    const auto setMargin = [&](const char *name, const QString &what, bool signedValue) {
        if (std::abs(value) > MaxLengthPoints || (!signedValue && value < 0))
            return refuse(what);
        xml_node margins = orderedChild(sect, "w:pgMar", sectPrOrder());
        static const char *const all[] = {"w:top", "w:right", "w:bottom", "w:left", "w:header", "w:footer", "w:gutter"};
        for (const char *a : all) {
            if (!margins.attribute(a))
                setAttr(margins, a, 0LL);
        }
        setAttr(margins, name, std::llround(value * TwipsPerPoint));
        d->touch();
        return true;
    };
    const auto setPageSize = [&](const char *name, const QString &what) {
        const long long twips = std::llround(value * TwipsPerPoint);
        if (twips < MinPageTwips || twips > MaxPageTwips)
            return refuse(what);
        setAttr(orderedChild(sect, "w:pgSz", sectPrOrder()), name, twips);
        d->touch();
        return true;
    };
    const auto setTray = [&](const char *name, const QString &what) {
        if (value < 0 || value > 65535 || value != std::floor(value))
            return refuse(what);
        xml_node source = orderedChild(sect, "w:paperSrc", sectPrOrder());
        if (value == 0)
            source.remove_attribute(name);
        else
            setAttr(source, name, std::llround(value));
        if (!source.first_attribute())
            sect.remove_child(source);
        d->touch();
        return true;
    };
    switch (field) {
    case DocxPageField::BottomMargin:
        return setMargin("w:bottom", QStringLiteral("нижнее поле"), true);
    case DocxPageField::TopMargin:
        return setMargin("w:top", QStringLiteral("верхнее поле"), true);
    case DocxPageField::LeftMargin:
        return setMargin("w:left", QStringLiteral("левое поле"), false);
    case DocxPageField::RightMargin:
        return setMargin("w:right", QStringLiteral("правое поле"), false);
    case DocxPageField::Gutter:
        return setMargin("w:gutter", QStringLiteral("переплёт"), false);
    case DocxPageField::HeaderDistance:
        return setMargin("w:header", QStringLiteral("верхний колонтитул"), false);
    case DocxPageField::FooterDistance:
        return setMargin("w:footer", QStringLiteral("нижний колонтитул"), false);
    case DocxPageField::PageWidth:
        return setPageSize("w:w", QStringLiteral("ширина страницы"));
    case DocxPageField::PageHeight:
        return setPageSize("w:h", QStringLiteral("высота страницы"));
    case DocxPageField::FirstPageTray:
        return setTray("w:first", QStringLiteral("подача бумаги для первой страницы"));
    case DocxPageField::OtherPagesTray:
        return setTray("w:other", QStringLiteral("подача бумаги для остальных страниц"));
    case DocxPageField::DifferentFirstPageHeaderFooter:
        setOnOff(sect, "w:titlePg", sectPrOrder());
        break;
    case DocxPageField::SuppressEndnotes:
        setOnOff(sect, "w:noEndnote", sectPrOrder());
        break;
    case DocxPageField::LineNumbering:
        if (value != 0) {
            xml_node numbering = orderedChild(sect, "w:lnNumType", sectPrOrder());
            if (!numbering.attribute("w:countBy"))
                setAttr(numbering, "w:countBy", 1LL);
        } else {
            sect.remove_child("w:lnNumType");
        }
        break;
    case DocxPageField::MirrorMargins:
    case DocxPageField::OddAndEvenPagesHeaderFooter: {
        const char *name = field == DocxPageField::MirrorMargins ? "w:mirrorMargins" : "w:evenAndOddHeaders";
        xml_node settings = d->settingsRoot(value != 0);
        if (settings)
            setOnOff(settings, name, settingsOrder());
        d->settingsDirty = true;
        d->modified = true;
        return true;
    }
    case DocxPageField::Orientation: {
        if (value != 0 && value != 1)
            return refuse(QStringLiteral("ориентация"));
        xml_node size = orderedChild(sect, "w:pgSz", sectPrOrder());
        const bool landscape = value == 1;
        const long long w = size.attribute("w:w").as_llong(11906);
        const long long h = size.attribute("w:h").as_llong(16838);
        // Turning the page swaps its sides, as the word processor does.
        if ((landscape && w < h) || (!landscape && w > h)) {
            setAttr(size, "w:w", h);
            setAttr(size, "w:h", w);
        }
        if (landscape)
            setAttr(size, "w:orient", "landscape");
        else
            size.remove_attribute("w:orient");
        break;
    }
    case DocxPageField::SectionStart: {
        static const char *const names[] = {"continuous", "nextColumn", "nextPage", "evenPage", "oddPage"};
        if (value < 0 || value > 4 || value != std::floor(value))
            return refuse(QStringLiteral("начало раздела"));
        setAttr(orderedChild(sect, "w:type", sectPrOrder()), "w:val", names[int(value)]);
        break;
    }
    case DocxPageField::VerticalAlignment: {
        static const char *const names[] = {"top", "center", "both", "bottom"};
        if (value < 0 || value > 3 || value != std::floor(value))
            return refuse(QStringLiteral("вертикальное выравнивание"));
        if (value == 0)
            sect.remove_child("w:vAlign");
        else
            setAttr(orderedChild(sect, "w:vAlign", sectPrOrder()), "w:val", names[int(value)]);
        break;
    }
    }
    d->touch();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Tables

std::vector<xml_node> DocxDocument::Private::tablesOf(xml_node story) const
{
    std::vector<xml_node> tables;
    for (xml_node c = story.child("w:tbl"); c; c = c.next_sibling("w:tbl"))
        tables.push_back(c);
    return tables;
}

xml_node DocxDocument::Private::table(int index)
{
    xml_node story = storyOf(sel);
    const std::vector<xml_node> tables = tablesOf(story);
    if (index < 1 || size_t(index) > tables.size()) {
        error = QStringLiteral("Нет таблицы с номером %1.").arg(index);
        return {};
    }
    return tables[size_t(index) - 1];
}

double DocxDocument::Private::storyWidthTwips(xml_node story)
{
    if (story == body()) {
        xml_node sect = body().child("w:sectPr");
        const double width = sect.child("w:pgSz").attribute("w:w").as_double(11906);
        xml_node margins = sect.child("w:pgMar");
        return width - margins.attribute("w:left").as_double(0) - margins.attribute("w:right").as_double(0);
    }
    if (sel.shape) {
        if (xml_node anchor = anchorOf(sel.shape->holder)) {
            xml_node bodyPr = graphicDataOf(anchor).child("wps:wsp").child("wps:bodyPr");
            const double cx = anchor.child("wp:extent").attribute("cx").as_double(0);
            const double insets = bodyPr.attribute("lIns").as_double(91440) + bodyPr.attribute("rIns").as_double(91440);
            return (cx - insets) / EmuPerPoint * TwipsPerPoint;
        }
    }
    return 9000;
}

int DocxDocument::tableCount() const
{
    xml_node story = d->storyOf(d->sel);
    return story ? int(d->tablesOf(story).size()) : 0;
}

int DocxDocument::addTable(int rows, int columns)
{
    if (rows < 1 || columns < 1 || rows > 32767 || columns > 63) {
        d->error = QStringLiteral("Недопустимый размер таблицы: %1 x %2.").arg(rows).arg(columns);
        return 0;
    }
    if (!d->storyOf(d->sel)) {
        d->error = QStringLiteral("У выделенной фигуры нет текста.");
        return 0;
    }
    xml_node story = d->editableStory(d->sel);
    d->resolveSelection(storyText(story));
    qsizetype pos = d->sel.start;
    if (d->sel.end > d->sel.start)
        d->replaceRange(story, d->sel.start, d->sel.end, QString());
    StoryText content = storyText(story);
    const int at = content.pieceAt(pos);
    if (at < 0) {
        d->error = QStringLiteral("Некуда вставить таблицу.");
        return 0;
    }
    // The table goes in front of the paragraph holding the selection, or between the two halves
    // of it; a paragraph always follows, as a cell or text box must end with one.
    xml_node before = content.pieces[size_t(at)].paragraph;
    const bool atParagraphStart = at == 0 || content.pieces[size_t(at) - 1].paragraph != before;
    const bool emptyParagraph = content.pieces[size_t(at)].kind == Piece::ParagraphEnd && atParagraphStart;
    if (!emptyParagraph && !atParagraphStart)
        before = splitParagraph(content, pos);
    const long long width = std::max<long long>(columns * 100, std::llround(d->storyWidthTwips(story)));
    const long long columnWidth = width / columns;

    xml_node table = before.parent().insert_child_before("w:tbl", before);
    xml_node properties = table.append_child("w:tblPr");
    xml_node tableWidth = properties.append_child("w:tblW");
    setAttr(tableWidth, "w:w", 0LL);
    setAttr(tableWidth, "w:type", "auto");
    xml_node borders = properties.append_child("w:tblBorders");
    for (const char *side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
        xml_node border = borders.append_child(side);
        setAttr(border, "w:val", "single");
        setAttr(border, "w:sz", 4LL);
        setAttr(border, "w:space", 0LL);
        setAttr(border, "w:color", "auto");
    }
    setAttr(properties.append_child("w:tblLayout"), "w:type", "fixed");
    xml_node grid = table.append_child("w:tblGrid");
    for (int c = 0; c < columns; ++c)
        setAttr(grid.append_child("w:gridCol"), "w:w", columnWidth);
    for (int r = 0; r < rows; ++r) {
        xml_node row = table.append_child("w:tr");
        for (int c = 0; c < columns; ++c) {
            xml_node cell = row.append_child("w:tc");
            xml_node cellWidth = cell.append_child("w:tcPr").append_child("w:tcW");
            setAttr(cellWidth, "w:w", columnWidth);
            setAttr(cellWidth, "w:type", "dxa");
            cell.append_child("w:p");
        }
    }
    d->touch();
    if (table.parent() != story)
        return tableCount();
    return indexInParent(table, "w:tbl", story);
}

namespace {

std::vector<xml_node> childrenNamed(xml_node parent, const char *name)
{
    std::vector<xml_node> list;
    for (xml_node c = parent.child(name); c; c = c.next_sibling(name))
        list.push_back(c);
    return list;
}

/// Replaces a cell's content by text in the formatting of its first run.
void setCellContent(xml_node cell, const QString &text)
{
    xml_node first = cell.child("w:p");
    xml_document scratch;
    xml_node format;
    if (first) {
        for (xml_node r = first.child("w:r"); r && !format; r = r.next_sibling("w:r")) {
            if (xml_node rPr = r.child("w:rPr"))
                format = scratch.append_copy(rPr);
        }
    }
    xml_document paragraphProperties;
    xml_node pPr;
    if (first && first.child("w:pPr"))
        pPr = paragraphProperties.append_copy(first.child("w:pPr"));
    for (xml_node c = cell.first_child(); c;) {
        xml_node next = c.next_sibling();
        if (!named(c, "w:tcPr"))
            cell.remove_child(c);
        c = next;
    }
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    normalized.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    for (const QString &line : normalized.split(QLatin1Char('\r'))) {
        xml_node paragraph = cell.append_child("w:p");
        if (pPr)
            paragraph.append_copy(pPr).remove_child("w:sectPr");
        if (line.isEmpty())
            continue;
        xml_node run = paragraph.append_child("w:r");
        if (format)
            run.append_copy(format);
        appendRunContent(run, line);
    }
}

} // namespace

bool DocxDocument::setCellText(int table, int row, int column, const QString &text)
{
    if (d->sel.kind != Selection::Body && d->sel.shape)
        d->dropFallback(d->sel.shape);
    xml_node t = d->table(table);
    if (!t)
        return false;
    const std::vector<xml_node> rows = childrenNamed(t, "w:tr");
    if (row < 1 || size_t(row) > rows.size())
        return d->fail(QStringLiteral("В таблице %1 нет строки %2.").arg(table).arg(row));
    const std::vector<xml_node> cells = childrenNamed(rows[size_t(row) - 1], "w:tc");
    if (column < 1 || size_t(column) > cells.size())
        return d->fail(QStringLiteral("В таблице %1 нет столбца %2.").arg(table).arg(column));
    setCellContent(cells[size_t(column) - 1], text);
    d->touch();
    return true;
}

QString DocxDocument::cellText(int table, int row, int column) const
{
    xml_node t = d->table(table);
    const std::vector<xml_node> rows = childrenNamed(t, "w:tr");
    if (row < 1 || size_t(row) > rows.size())
        return {};
    const std::vector<xml_node> cells = childrenNamed(rows[size_t(row) - 1], "w:tc");
    if (column < 1 || size_t(column) > cells.size())
        return {};
    QString text = storyText(cells[size_t(column) - 1]).text;
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

bool DocxDocument::addTableRow(int table)
{
    if (d->sel.kind != Selection::Body && d->sel.shape)
        d->dropFallback(d->sel.shape);
    xml_node t = d->table(table);
    if (!t)
        return false;
    xml_node last = t.last_child();
    while (last && !named(last, "w:tr"))
        last = last.previous_sibling();
    if (!last)
        return d->fail(QStringLiteral("В таблице %1 нет строк.").arg(table));
    xml_node row = t.insert_copy_after(last, last);
    stripCopyIds(row);
    for (xml_node cell = row.child("w:tc"); cell; cell = cell.next_sibling("w:tc")) {
        cell.child("w:tcPr").remove_child("w:vMerge");
        setCellContent(cell, QString());
    }
    d->touch();
    return true;
}

bool DocxDocument::clearTableBorders(int table)
{
    if (d->sel.kind != Selection::Body && d->sel.shape)
        d->dropFallback(d->sel.shape);
    xml_node t = d->table(table);
    if (!t)
        return false;
    xml_node properties = t.child("w:tblPr") ? t.child("w:tblPr") : t.prepend_child("w:tblPr");
    xml_node borders = orderedChild(properties, "w:tblBorders", tblPrOrder());
    while (xml_node c = borders.first_child())
        borders.remove_child(c);
    for (const char *side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"})
        setAttr(borders.append_child(side), "w:val", "nil");
    for (xml_node row = t.child("w:tr"); row; row = row.next_sibling("w:tr")) {
        for (xml_node cell = row.child("w:tc"); cell; cell = cell.next_sibling("w:tc"))
            cell.child("w:tcPr").remove_child("w:tcBorders");
    }
    d->touch();
    return true;
}

// ---------------------------------------------------------------------------------------------

QString formatWordDate(const QString &picture, const QDateTime &when)
{
    // Word's date pictures and Qt's formats share d, M, y, H, h, m, s; AM/PM differs, and
    // letters Qt would read as codes (a, A, p, P, t, z) are literal in Word.
    QString qt;
    for (qsizetype i = 0; i < picture.size(); ++i) {
        const QChar c = picture[i];
        if (c == QLatin1Char('\'')) {
            const qsizetype close = picture.indexOf(QLatin1Char('\''), i + 1);
            const QString literal = close < 0 ? picture.mid(i + 1) : picture.mid(i + 1, close - i - 1);
            qt += QLatin1Char('\'') + literal + QLatin1Char('\'');
            i = close < 0 ? picture.size() : close;
        } else if (picture.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseSensitive) == 0) {
            qt += QStringLiteral("AP");
            i += 4;
        } else if (picture.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseSensitive) == 0) {
            qt += QStringLiteral("ap");
            i += 4;
        } else if (QStringLiteral("dMyHhms").contains(c)) {
            qt += c;
        } else if (c.isLetter()) {
            qt += QLatin1Char('\'') + c + QLatin1Char('\'');
        } else {
            qt += c;
        }
    }
    return QLocale(QLocale::Russian, QLocale::Russia).toString(when, qt);
}
