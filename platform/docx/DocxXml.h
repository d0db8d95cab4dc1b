#pragma once

// Markup helpers shared by the engine's files. pugixml stays inside platform/docx.

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <functional>
#include <vector>

struct DocxTextFormat;
enum class DocxAlignment;

namespace docx {

using pugi::xml_attribute;
using pugi::xml_document;
using pugi::xml_node;

constexpr double EmuPerPoint = 12700.0;
constexpr double TwipsPerPoint = 20.0;
constexpr int MaxPageTwips = 31680; // 22 inches, the largest page the format allows
constexpr int MinPageTwips = 144;   // 0.1 inch
constexpr double MaxLengthPoints = 1584.0;

extern const char *const RelationshipsUri;
extern const char *const OfficeDocumentType;
extern const char *const SettingsType;
extern const char *const SettingsContentType;

// Declarations, comments and processing instructions are kept so that a saved part differs from
// the read one only where the engine changed it; a lone blank in w:t is text, not layout.
constexpr unsigned ParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments
    | pugi::parse_pi | pugi::parse_ws_pcdata_single;

bool named(xml_node node, const char *name);
QString qs(const char *text);
QByteArray utf8(const QString &text);
void setAttr(xml_node node, const char *name, const char *value);
void setAttr(xml_node node, const char *name, long long value);
/// ST_OnOff: an element with no value means on.
bool onOff(xml_node node);

/// The child with the given name, created at its place in the schema's order when missing.
xml_node orderedChild(xml_node parent, const char *name, const std::vector<const char *> &order);
const std::vector<const char *> &sectPrOrder();
const std::vector<const char *> &settingsOrder();
const std::vector<const char *> &tblPrOrder();
const std::vector<const char *> &tcPrOrder();
const std::vector<const char *> &trPrOrder();
const std::vector<const char *> &pPrOrder();
const std::vector<const char *> &rPrOrder();

/// Writes the members the format sets into a w:rPr, at their places in the schema's order.
void writeTextFormat(xml_node rPr, const DocxTextFormat &format);
/// The w:jc value of an alignment.
const char *alignmentName(DocxAlignment alignment);

QByteArray serialize(xml_document &doc);
/// The same handed to sink piece by piece, never held whole.
void serializeTo(xml_document &doc, const std::function<void(const char *, size_t)> &sink);
QByteArray serializeNode(xml_node node);

std::vector<xml_node> childrenNamed(xml_node parent, const char *name);
/// 1-based position of node among parent's children called name, 0 when it is none of them.
int indexInParent(xml_node node, const char *name, xml_node parent);
/// Drops the ids that must stay unique in a document from a subtree about to be copied.
void stripCopyIds(xml_node node);

/// Calls visit for every element under root (root excluded) in document order, without
/// recursion: documents nest as deep as their author likes. visit returns false to skip the
/// element's children.
template<typename Visit>
void walkElements(xml_node root, Visit visit)
{
    xml_node n = root.first_child();
    while (n) {
        bool descend = false;
        if (n.type() == pugi::node_element)
            descend = visit(n);
        if (descend && n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && n != root && !n.next_sibling())
            n = n.parent();
        if (!n || n == root)
            break;
        n = n.next_sibling();
    }
}

} // namespace docx
