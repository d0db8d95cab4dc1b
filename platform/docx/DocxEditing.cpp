/*
 * Gives a window what it needs to edit a text box in place: the range of text selected in a shape,
 * the box's w:txbxContent as markup, a way to put changed markup back, and a counter that tells
 * when the content changed. Both directions reach the text through textBoxContentOf on the shape's
 * holder. Selecting only stores a new selection, while writing markup ends in touch, which raises
 * the revision.
 */
#include "platform/docx/DocxDocumentPrivate.h"

#include "platform/docx/DocxShapeMarkup.h"

#include <algorithm>

using namespace docx;

namespace {

// The markup a text box may take: inline pictures are characters of its text; any other drawing
// would be a shape the engine's index does not know.
bool holdsShapes(xml_node story)
{
    return story.find_node([](xml_node n) {
        if (named(n, "w:drawing"))
            return !n.child("wp:inline") || n.child("wp:anchor");
        return named(n, "w:pict") || named(n, "mc:AlternateContent") || named(n, "w:object");
    });
}

} // namespace

quint64 DocxDocument::revision() const
{
    return d->revision;
}

bool DocxDocument::selectShapeText(int index, qsizetype start, qsizetype end)
{
    Shape *shape = d->shapeAt(index);
    if (!shape || !textBoxContentOf(shape->holder)) {
        d->error = QStringLiteral("У фигуры с номером %1 нет текста.").arg(index + 1);
        return false;
    }
    const qsizetype size = storyText(textBoxContentOf(shape->holder)).text.size();
    // The end is clamped first and the start then against it, so a range that is too long or
    // reversed still gives valid positions: with 10 characters, 8 to 3 becomes 3 to 3.
    end = std::clamp<qsizetype>(end, 0, size);
    start = std::clamp<qsizetype>(start, 0, end);
    d->sel = Selection{Selection::ShapeText, shape, start, end, false};
    return true;
}

bool DocxDocument::selectionRange(qsizetype &start, qsizetype &end) const
{
    if (d->sel.kind == Selection::ShapeSelected)
        return false;
    const xml_node story = d->storyOf(d->sel);
    if (!story)
        return false;
    // Settles the stored selection against the story's current text; start and end are read from
    // it only afterwards.
    d->resolveSelection(storyText(story));
    start = d->sel.start;
    end = d->sel.end;
    return true;
}

QByteArray DocxDocument::shapeTextMarkup(int index) const
{
    const Shape *shape = d->shapeAt(index);
    const xml_node story = shape ? textBoxContentOf(shape->holder) : xml_node();
    return story ? serializeNode(story) : QByteArray();
}

bool DocxDocument::setShapeTextMarkup(int index, const QByteArray &markup)
{
    Shape *shape = d->shapeAt(index);
    if (!shape || !textBoxContentOf(shape->holder))
        return d->fail(QStringLiteral("У фигуры с номером %1 нет текста.").arg(index + 1));
    xml_document parsed;
    // parse_ws_pcdata_single keeps a text of blanks alone, such as a w:t holding one space, which
    // default parsing would drop.
    const pugi::xml_parse_result result = parsed.load_buffer(markup.constData(), size_t(markup.size()),
                                                             pugi::parse_default | pugi::parse_ws_pcdata_single);
    const xml_node content = parsed.document_element();
    if (!result || !named(content, "w:txbxContent"))
        return d->fail(QStringLiteral("Текст надписи не удалось записать: разметка повреждена."));
    // Shapes registered by their nodes would be left pointing at freed markup.
    const bool registered = textBoxContentOf(shape->holder).find_node([this](xml_node n) {
        return d->byHolder.count(n.internal_object()) != 0;
    });
    if (holdsShapes(content) || holdsShapes(textBoxContentOf(shape->holder)) || registered)
        return d->fail(QStringLiteral("Текст надписи, в котором есть свои фигуры, здесь не изменяется."));
    // Comes after the checks, so that refused markup leaves the shape as it was.
    d->dropFallback(shape);
    xml_node story = textBoxContentOf(shape->holder);
    while (xml_node child = story.first_child())
        story.remove_child(child);
    for (xml_node child = content.first_child(); child; child = child.next_sibling())
        story.append_copy(child);
    d->touch();
    return true;
}
