/*
 * Works out the label of the list paragraphs in a body ahead of layout. Numbering::load reads the
 * list definitions, follows links to numbering styles, then walks the paragraphs in document order
 * and advances a set of nine counters per abstract list; the order matters, since a label depends
 * on the paragraphs before it. Each label is stored under its paragraph's node, together with
 * handles to the level's properties, which own nothing, so the numbering tree has to outlive the
 * labels. Numbering::label is a plain lookup in the result.
 */
#include "platform/docx/view/ViewModel.h"

#include <array>
#include <cstring>

namespace docxview {

namespace {

constexpr int Levels = 9;
constexpr int MaxNumber = 1000000; // counters stay far from overflow, letters short

// The letter repeats instead of carrying: 26 is z, 27 is aa, 28 is bb, and 780 is z thirty times.
// Zero and anything above 780 come out as digits.
QString letters(int n, bool upper)
{
    // a..z, then aa..zz, as the word processors count (up to 30 letters).
    if (n <= 0 || n > 26 * 30)
        return QString::number(n);
    const QChar letter(char16_t((upper ? u'A' : u'a') + (n - 1) % 26));
    return QString((n - 1) / 26 + 1, letter);
}

QString roman(int n, bool upper)
{
    // Roman numerals have no zero, and the table would need more than three m from 4000 on, so
    // such numbers stay in digits.
    if (n <= 0 || n >= 4000)
        return QString::number(n);
    static const std::pair<int, const char *> parts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                         {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                         {5, "v"},    {4, "iv"},   {1, "i"}};
    QString out;
    for (const auto &[value, text] : parts) {
        while (n >= value) {
            out += QLatin1String(text);
            n -= value;
        }
    }
    return upper ? out.toUpper() : out;
}

QString formatNumber(int n, const char *format)
{
    if (std::strcmp(format, "lowerLetter") == 0)
        return letters(n, false);
    if (std::strcmp(format, "upperLetter") == 0)
        return letters(n, true);
    if (std::strcmp(format, "lowerRoman") == 0)
        return roman(n, false);
    if (std::strcmp(format, "upperRoman") == 0)
        return roman(n, true);
    if (std::strcmp(format, "decimalZero") == 0)
        return n < 10 && n >= 0 ? QStringLiteral("0%1").arg(n) : QString::number(n);
    if (std::strcmp(format, "none") == 0)
        return {};
    // Decimal, and also the answer for a format name not handled above.
    return QString::number(n);
}

// A level as one list sees it. When no definition is found lvl stays an empty node, and the label
// is built from these defaults with empty text.
struct Level
{
    xml_node lvl;
    int start = 1;
    QByteArray format = "decimal";
};

struct List
{
    std::array<int, Levels> counters{};
    // False means that the next paragraph at this level takes the start value instead of adding
    // one.
    std::array<bool, Levels> started{};
};

} // namespace

void Numbering::load(xml_node numberingRoot, const Styles &styles, xml_node body)
{
    m_labels.clear();
    if (!numberingRoot || !numberingRoot.child("w:num"))
        return;
    QHash<QString, xml_node> abstracts;
    QHash<QString, QString> styleLinks; // numbering style -> the abstract list that defines it
    for (xml_node a = numberingRoot.child("w:abstractNum"); a; a = a.next_sibling("w:abstractNum")) {
        const QString id = qs(a.attribute("w:abstractNumId").value());
        abstracts.insert(id, a);
        if (const char *link = a.child("w:styleLink").attribute("w:val").value(); *link)
            styleLinks.insert(qs(link), id);
    }
    struct Num
    {
        QString abstractId;
        xml_node num;
        // Set at the list's first paragraph, so that its start overrides are applied once.
        bool used = false;
    };
    QHash<QString, Num> nums;
    for (xml_node n = numberingRoot.child("w:num"); n; n = n.next_sibling("w:num"))
        nums.insert(qs(n.attribute("w:numId").value()), Num{qs(n.child("w:abstractNumId").attribute("w:val").value()), n});
    // A list whose levels are those of a numbering style (w:numStyleLink) takes them from the
    // abstract list that defines the style, or from the list the style names.
    for (auto it = nums.begin(); it != nums.end(); ++it) {
        // The hop limit ends chains of links that lead back to each other.
        for (int hop = 0; hop < 4; ++hop) {
            const xml_node abstract = abstracts.value(it->abstractId);
            const QString link = qs(abstract.child("w:numStyleLink").attribute("w:val").value());
            if (link.isEmpty() || abstract.child("w:lvl"))
                break;
            QString target = styleLinks.value(link);
            // The list named by the style may have been resolved already or not, depending on hash
            // order; if it was not, the next hop follows its link further.
            if (target.isEmpty() || target == it->abstractId)
                target = nums.value(styles.styleNumId(link)).abstractId;
            if (target.isEmpty() || target == it->abstractId)
                break;
            it->abstractId = target;
        }
    }

    // An override that brings a whole level replaces the abstract list's level. One with a start
    // value alone does not, so the level then still comes from the abstract list.
    const auto levelOf = [&](const Num &num, int ilvl) {
        Level level;
        for (xml_node o = num.num.child("w:lvlOverride"); o; o = o.next_sibling("w:lvlOverride"))
            if (o.attribute("w:ilvl").as_int(-1) == ilvl && o.child("w:lvl"))
                level.lvl = o.child("w:lvl");
        if (!level.lvl) {
            for (xml_node l = abstracts.value(num.abstractId).child("w:lvl"); l; l = l.next_sibling("w:lvl"))
                if (l.attribute("w:ilvl").as_int(-1) == ilvl)
                    level.lvl = l;
        }
        level.start = qBound(0, level.lvl.child("w:start").attribute("w:val").as_int(1), MaxNumber);
        if (const char *format = level.lvl.child("w:numFmt").attribute("w:val").value(); *format)
            level.format = format;
        return level;
    };

    QHash<QString, List> lists; // counted by abstract list: lists that share one go on counting
    for (const pugi::xpath_node &found : body.select_nodes(".//w:p")) {
        const xml_node p = found.node();
        const Styles::ListRef ref = styles.numberingOf(p.child("w:pPr"));
        const auto num = nums.find(ref.numId);
        // The id 0 is how a paragraph opts out of the numbering its style would give it.
        if (ref.numId.isEmpty() || ref.numId == QLatin1String("0") || num == nums.end())
            continue;
        int named = ref.level;
        // A list given by a style and no level: the level that names the style (w:pStyle).
        for (xml_node l = abstracts.value(num->abstractId).child("w:lvl"); named < 0 && l; l = l.next_sibling("w:lvl"))
            if (!ref.styleId.isEmpty() && qs(l.child("w:pStyle").attribute("w:val").value()) == ref.styleId)
                named = l.attribute("w:ilvl").as_int(0);
        // A level still negative here, with no matching style found, becomes level 0; one above 8
        // becomes 8.
        const int ilvl = qBound(0, named, Levels - 1);
        List &list = lists[num->abstractId];
        if (!num->used) {
            // A list that starts its numbering again names where.
            num->used = true;
            for (xml_node o = num->num.child("w:lvlOverride"); o; o = o.next_sibling("w:lvlOverride")) {
                const int l = o.attribute("w:ilvl").as_int(-1);
                if (l >= 0 && l < Levels && o.child("w:startOverride")) {
                    list.started[size_t(l)] = true;
                    // Stored one lower because a started level adds one before use: a start of 5
                    // is kept as 4, and a paragraph counted at that level then gets 5.
                    list.counters[size_t(l)] =
                        qBound(0, o.child("w:startOverride").attribute("w:val").as_int(1), MaxNumber) - 1;
                }
            }
        }
        const Level level = levelOf(*num, ilvl);
        if (!list.started[size_t(ilvl)]) {
            list.started[size_t(ilvl)] = true;
            list.counters[size_t(ilvl)] = level.start;
        } else {
            list.counters[size_t(ilvl)] = qMin(list.counters[size_t(ilvl)] + 1, MaxNumber);
        }
        // Counting a level restarts the deeper ones: after 2.3 a level 0 paragraph gives 3, and
        // the next one below it gives 3.1.
        for (int deeper = ilvl + 1; deeper < Levels; ++deeper)
            list.started[size_t(deeper)] = false;

        Label label;
        label.pPr = level.lvl.child("w:pPr");
        label.rPr = level.lvl.child("w:rPr");
        const char *jc = level.lvl.child("w:lvlJc").attribute("w:val").value();
        // 2 is right, 1 is centred, 0 is left and the default.
        label.align = std::strcmp(jc, "right") == 0 || std::strcmp(jc, "end") == 0 ? 2 : std::strcmp(jc, "center") == 0 ? 1 : 0;
        const char *suffix = level.lvl.child("w:suff").attribute("w:val").value();
        label.suffix = std::strcmp(suffix, "space") == 0 ? QStringLiteral(" ")
            : std::strcmp(suffix, "nothing") == 0        ? QString()
                                                         : QStringLiteral("\t");
        const QString pattern = qs(level.lvl.child("w:lvlText").attribute("w:val").value());
        // Bullet text is taken as it stands, so a percent sign in it is no placeholder.
        if (level.format == "bullet") {
            label.text = pattern;
        } else {
            const bool legal = bool(level.lvl.child("w:isLgl"));
            for (qsizetype i = 0; i < pattern.size(); ++i) {
                // A percent sign followed by 1 to 9 stands for that level's number. Otherwise the
                // sign is copied as text, and the character after it is looked at in its own turn.
                const int ref = i + 1 < pattern.size() && pattern[i] == QLatin1Char('%') ? pattern[i + 1].digitValue() : -1;
                if (ref < 1 || ref > Levels) {
                    label.text += pattern[i];
                    continue;
                }
                const int l = ref - 1;
                // Legal numbering writes the levels in decimal whatever their own format, so II.3
                // becomes 2.3.
                const QByteArray format = legal ? QByteArray("decimal") : levelOf(*num, l).format;
                // A level not counted yet shows its start value: with the pattern %1.%2, a list
                // that opens at level 1 begins with 1.1 if both levels start at 1.
                label.text += formatNumber(list.started[size_t(l)] ? list.counters[size_t(l)] : levelOf(*num, l).start,
                                           format.constData());
                // Steps over the digit, which would otherwise be copied after the number.
                ++i;
            }
        }
        m_labels.emplace(p.internal_object(), std::move(label));
    }
}

const Numbering::Label *Numbering::label(xml_node p) const
{
    // Null means that the paragraph has no list label.
    const auto found = m_labels.find(p.internal_object());
    return found == m_labels.end() ? nullptr : &found->second;
}

} // namespace docxview
