/*
 * Puts values from a package's custom XML into the plain-text content controls bound to them, by
 * rewriting the controls' runs in the document tree. bindContentControls first collects the bound
 * controls, then parses the data parts and files them by item id. For each control it looks up the
 * data, follows the path to an element, gathers that element's text and replaces the runs shown. A
 * control whose data, element or text is not found stays as it was.
 */
#include "platform/docx/view/ViewModel.h"

#include "platform/docx/DocxPackage.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace docxview {

namespace {

// The element a content control's w:xpath names: steps from the root, each an element name
// (its prefix not compared, as the prefixes of the data need not be the document's) with an
// optional position among its namesakes. Null for anything else.
xml_node boundElement(const pugi::xml_document &data, const char *path)
{
    // Group 1 is the name without its prefix, group 2 the position: "ns0:item[2]" gives "item" and
    // "2". A step such as "@id" or "text()" does not match, so the whole path gives null.
    static const QRegularExpression step(QStringLiteral("^(?:[\\w.-]+:)?([\\w.-]+)(?:\\[(\\d+)\\])?$"));
    const QStringList steps = QString::fromUtf8(path).split(QLatin1Char('/'));
    // A path from the root starts with a slash, so its first piece is empty: "/a/b" splits into
    // "", "a" and "b".
    if (steps.size() < 2 || !steps.front().isEmpty())
        return {};
    xml_node at = data;
    for (qsizetype i = 1; i < steps.size(); ++i) {
        const QRegularExpressionMatch m = step.match(steps[i]);
        if (!m.hasMatch())
            return {};
        const QByteArray name = m.captured(1).toUtf8();
        // Positions count from 1, and a step without one takes the first namesake. With [0] the
        // loop below does not run and the result is null.
        int wanted = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
        xml_node found;
        for (xml_node c = at.first_child(); c && wanted > 0; c = c.next_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            const char *full = c.name();
            const char *colon = std::strchr(full, ':');
            if (std::strcmp(colon ? colon + 1 : full, name.constData()) == 0 && --wanted == 0)
                found = c;
        }
        if (!found)
            return {};
        at = found;
    }
    return at;
}

// The text of all descendants in document order, walked with a stack of its own instead of
// recursion. A null element gives an empty string.
QString textOf(xml_node element)
{
    QString text;
    std::vector<xml_node> stack{element};
    while (!stack.empty()) {
        const xml_node n = stack.back();
        stack.pop_back();
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            text += qs(n.value());
        // Pushed last to first, so that the first child is taken off the stack first.
        for (xml_node c = n.last_child(); c; c = c.previous_sibling())
            stack.push_back(c);
    }
    return text;
}

// The runs of a plain-text control shown with the bound value, in its first run's format.
void showValue(xml_node content, const QString &value)
{
    // The caller makes sure there is a run. The new one goes before it, so whatever stands ahead,
    // such as the paragraph's properties, is left alone.
    const xml_node first = content.child("w:r");
    const xml_node rPr = first.child("w:rPr");
    xml_node run = content.insert_child_before("w:r", first);
    if (rPr)
        run.append_copy(rPr);
    QString piece;
    auto flush = [&] {
        if (piece.isEmpty())
            return;
        xml_node t = run.append_child("w:t");
        // Without this, spaces at the ends of a piece could be dropped when the text is read.
        t.append_attribute("xml:space") = "preserve";
        t.text().set(piece.toUtf8().constData());
        piece.clear();
    };
    for (const QChar c : value) {
        // Line ends and tabs become elements of their own: "A\nB" gives a w:t with A, a w:br and a
        // w:t with B. Carriage returns are dropped, so "\r\n" makes one break.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\t')) {
            flush();
            run.append_child(c == QLatin1Char('\n') ? "w:br" : "w:tab");
        } else if (c != QLatin1Char('\r')) {
            piece += c;
        }
    }
    flush();
    // Everything after the new run goes, not only runs. The old format was copied before this, as
    // its node is removed here.
    while (run.next_sibling())
        content.remove_child(run.next_sibling());
}

} // namespace

bool hasCustomXml(const DocxPackage &package)
{
    const QStringList names = package.entryNames();
    return std::any_of(names.begin(), names.end(), [](const QString &n) { return n.startsWith(QLatin1String("customXml/")); });
}

// Changes the tree under root in place; nodes taken earlier from the replaced runs are no longer
// valid afterwards.
void bindContentControls(xml_node root, const DocxPackage &package)
{
    // The custom XML parts by the item ids their properties give.
    QHash<QString, std::shared_ptr<pugi::xml_document>> stores;
    auto parsed = [&](const QString &part) -> std::shared_ptr<pugi::xml_document> {
        if (!package.contains(part))
            return {};
        const std::optional<QByteArray> bytes = package.read(part);
        auto doc = std::make_shared<pugi::xml_document>();
        if (!bytes || !doc->load_buffer(bytes->constData(), size_t(bytes->size())))
            return {};
        return doc;
    };
    if (!hasCustomXml(package))
        return; // no data to bind: the body is not searched
    const QStringList names = package.entryNames();
    std::vector<xml_node> controls;
    for (const pugi::xpath_node &x : root.select_nodes(".//w:sdt[w:sdtPr/w:dataBinding and w:sdtPr/w:text]"))
        controls.push_back(x.node());
    // Checked before any data part is parsed, so a document without bound controls costs one
    // search.
    if (controls.empty())
        return;
    for (const QString &name : names) {
        static const QRegularExpression item(QStringLiteral("^(.*/)?([^/]+\\.xml)$"));
        if (!name.startsWith(QLatin1String("customXml/")) || name.contains(QLatin1String("/_rels/"))
            || name.contains(QLatin1String("itemProps")))
            continue;
        const QRegularExpressionMatch m = item.match(name);
        // For "customXml/item1.xml" this reads "customXml/_rels/item1.xml.rels", which leads to
        // the part's properties.
        const std::shared_ptr<pugi::xml_document> rels =
            parsed(m.captured(1) + QStringLiteral("_rels/") + m.captured(2) + QStringLiteral(".rels"));
        if (!rels)
            continue;
        for (xml_node r = rels->document_element().child("Relationship"); r; r = r.next_sibling("Relationship")) {
            if (!QByteArray(r.attribute("Type").value()).endsWith("/customXmlProps"))
                continue;
            const std::shared_ptr<pugi::xml_document> props =
                parsed(resolvePartName(m.captured(1).chopped(1), qs(r.attribute("Target").value())));
            const xml_node ds = props ? props->document_element() : xml_node();
            const char *colon = std::strchr(ds.name(), ':');
            // The attribute takes the prefix of its element: the root "ds:datastoreItem" gives
            // "ds:itemID".
            const QByteArray idName = colon ? QByteArray(ds.name(), int(colon - ds.name() + 1)) + "itemID" : "itemID";
            // Ids are compared in upper case, here and in the lookup below, since the two places
            // may write the same id in different case.
            const QString id = qs(ds.attribute(idName.constData()).value()).toUpper();
            if (!id.isEmpty())
                if (const std::shared_ptr<pugi::xml_document> data = parsed(name))
                    stores.insert(id, data);
        }
    }
    for (xml_node sdt : controls) {
        const xml_node binding = sdt.child("w:sdtPr").child("w:dataBinding");
        const auto store = stores.constFind(qs(binding.attribute("w:storeItemID").value()).toUpper());
        if (store == stores.constEnd())
            continue;
        const xml_node element = boundElement(**store, binding.attribute("w:xpath").value());
        const QString value = element ? textOf(element) : QString();
        if (value.isEmpty())
            continue; // the control keeps what it shows (its placeholder)
        xml_node content = sdt.child("w:sdtContent");
        // A control around a paragraph shows the value in it.
        if (content.child("w:p") && !content.child("w:p").next_sibling("w:p"))
            content = content.child("w:p");
        // Content with no run of its own, such as several paragraphs, is left unchanged; showValue
        // needs a run to take the format from.
        if (content.child("w:r"))
            showValue(content, value);
    }
}

} // namespace docxview
