/*
 * Ties footnote and endnote references in the body to the stories they point at and gives them
 * their printed marks. Notes::load gathers the stories by id, then goes through the references
 * with one counter per kind, and stores a Note under the reference's node; noteMark turns the
 * count into text. Notes::note answers from that map, so load has to run first, and the node asked
 * for must come from the same loaded tree.
 */
#include "platform/docx/view/ViewModel.h"

#include <cstring>

namespace docxview {

namespace {

// Roman marks are built from the largest value down, with pairs such as iv in the table, so 14
// gives x and then iv. Letters end with z at 26; from 27 on the mark is a plain number.
QString noteMark(int n, const char *format)
{
    if (std::strcmp(format, "lowerRoman") == 0 || std::strcmp(format, "upperRoman") == 0) {
        static const std::pair<int, const char *> parts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                             {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                             {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"},
                                                             {1, "i"}};
        QString out;
        for (int rest = n; const auto &[value, text] : parts) {
            while (rest >= value && rest < 4000) {
                out += QLatin1String(text);
                rest -= value;
            }
        }
        return std::strcmp(format, "upperRoman") == 0 ? out.toUpper() : out;
    }
    if ((std::strcmp(format, "lowerLetter") == 0 || std::strcmp(format, "upperLetter") == 0) && n <= 26)
        return QString(QChar(char16_t((format[0] == 'l' ? u'a' : u'A') + n - 1)));
    return QString::number(n);
}

} // namespace

void Notes::load(xml_node footnotes, xml_node endnotes, xml_node settings, xml_node body)
{
    m_byReference.clear();
    m_endnotes.clear();
    m_separator = xml_node();
    // One table per kind, as a footnote and an endnote may carry the same id.
    QHash<QString, xml_node> stories[2];
    for (int kind = 0; kind < 2; ++kind) {
        const xml_node root = kind == 0 ? footnotes : endnotes;
        for (xml_node n = root.first_child(); n; n = n.next_sibling()) {
            const char *type = n.attribute("w:type").value();
            if (kind == 0 && std::strcmp(type, "separator") == 0)
                m_separator = n;
            // Separators and other special stories are not notes; a missing type counts as normal.
            if (*type && std::strcmp(type, "normal") != 0)
                continue;
            stories[kind].insert(qs(n.attribute("w:id").value()), n);
        }
    }
    if (stories[0].isEmpty() && stories[1].isEmpty())
        return;
    // Footnotes count in Arabic numbers, endnotes in small Roman ones, unless the settings say.
    const char *formats[2] = {settings.child("w:footnotePr").child("w:numFmt").attribute("w:val").value(),
                              settings.child("w:endnotePr").child("w:numFmt").attribute("w:val").value()};
    if (!*formats[0])
        formats[0] = "decimal";
    if (!*formats[1])
        formats[1] = "lowerRoman";
    int counts[2] = {0, 0};
    for (const pugi::xpath_node &found : body.select_nodes(".//w:footnoteReference | .//w:endnoteReference")) {
        const xml_node reference = found.node();
        const int kind = named(reference, "w:footnoteReference") ? 0 : 1;
        const xml_node story = stories[kind].value(qs(reference.attribute("w:id").value()));
        if (!story)
            continue;
        Note note;
        note.story = story;
        note.endnote = kind == 1;
        // A reference that shows a mark of its own (the run after it) counts no number.
        if (!reference.attribute("w:customMarkFollows").as_bool())
            note.mark = noteMark(++counts[kind], formats[kind]);
        // m_endnotes points into the map, so the two are cleared together and the map must not
        // move its values as it grows.
        const Note &kept = m_byReference.emplace(reference.internal_object(), note).first->second;
        if (note.endnote)
            m_endnotes.push_back(&kept);
    }
}

const Notes::Note *Notes::note(xml_node reference) const
{
    // Null for a reference whose id matched no story in load.
    const auto found = m_byReference.find(reference.internal_object());
    return found == m_byReference.end() ? nullptr : &found->second;
}

} // namespace docxview
