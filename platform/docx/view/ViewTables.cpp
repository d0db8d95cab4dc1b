/*
 * Lays out a table from its WordprocessingML to a given width and turns its rows into display
 * lists. layoutTable runs the stages over one shared TableGrid: cells are put in grid columns, the
 * columns get their edges, vertical merges become row spans, borders are picked, content is laid
 * out and rows are painted. The order matters: the border choice asks how many rows a cell spans,
 * the text width depends on the border widths, and painting a merged cell needs the final heights
 * of the rows below. Painting moves the content out of the cells, so a grid can be painted only
 * once.
 */
#include "platform/docx/view/ViewModel.h"

#include <cstring>
#include <tuple>

namespace docxview {

namespace {

// Compared with a plain "greater than": a table at depth 24 is still laid out, one at 25 gives an
// empty box.
constexpr int MaxDepth = 24;
constexpr int MaxGridColumns = 512;

// Unset and set-but-empty differ: pickBorders asks the next level only while a border is unset, so
// a cell's "nil" hides the table's line instead of letting it through.
struct Border
{
    bool set = false; // named at this level (a "nil" border is set and empty)
    double width = 0;
    QColor color;
    bool isLine() const { return set && width > 0; }
};

Border readBorder(xml_node side)
{
    Border b;
    if (!side)
        return b;
    b.set = true;
    const char *val = side.attribute("w:val").value();
    if (std::strcmp(val, "nil") == 0 || std::strcmp(val, "none") == 0)
        return b;
    // The size is in eighths of a point: 12 gives 1.5 points, a missing size counts as 4 and gives
    // half a point. The result is held between 0.25 and 12.
    const double eighths = side.attribute("w:sz").as_double(4);
    b.width = qBound(0.25, eighths / 8.0, 12.0);
    // A double border is one line three times as wide, enough for two strokes and the gap: size 4
    // gives 1.5 points. It is widened after the bounds, so it may exceed 12.
    if (std::strcmp(val, "double") == 0)
        b.width *= 3;
    b.color = hexColor(side.attribute("w:color").value(), Qt::black);
    return b;
}

// Looks a side up under its first name, then under the alternative one, since a document may write
// "w:start" for "w:left". The result is a null node when neither is there.
xml_node side(xml_node borders, const char *a, const char *b = nullptr)
{
    xml_node n = borders.child(a);
    if (!n && b)
        n = borders.child(b);
    return n;
}

struct Margins
{
    double top = 0;
    double left = 5.4; // the word processor's default for a plain table
    double bottom = 0;
    double right = 5.4;
};

// Overwrites only the sides that are named, so calls can be stacked from the weakest source to the
// strongest: the table style, the table, then the cell.
void readMargins(Margins &m, xml_node mar)
{
    if (!mar)
        return;
    if (xml_node n = mar.child("w:top"))
        m.top = twips(n, "w:w");
    if (xml_node n = side(mar, "w:left", "w:start"))
        m.left = twips(n, "w:w");
    if (xml_node n = mar.child("w:bottom"))
        m.bottom = twips(n, "w:w");
    if (xml_node n = side(mar, "w:right", "w:end"))
        m.right = twips(n, "w:w");
}

struct Cell
{
    xml_node tc;
    // The first grid column covered, not the cell's index in its row: the two part after a wide
    // cell or skipped columns.
    int column = 0;
    int span = 1;
    int row = 0;
    // Stays 1 until spanMergedCells has run.
    int rowSpan = 1;
    bool continued = false; // a vMerge continuation: drawn by the cell above
    Margins margins;
    Border top, left, bottom, right;
    // Includes the vertical margins and the border widths counted in layoutRows, so it compares
    // directly with row heights.
    double contentHeight = 0;
    DisplayList content;
};

} // namespace

double TableBox::height() const
{
    double h = 0;
    for (const Row &r : rows)
        h += r.height;
    return h;
}

namespace {

// The table's cells in grid columns, with the columns' edges once they are known.
struct TableGrid
{
    std::vector<xml_node> rows;
    // Runs parallel to rows: cells[r] comes from rows[r], in rising column order.
    std::vector<std::vector<Cell>> cells;
    std::vector<double> colX; // left edges of the columns, then the right edge of the last
    int columns = 0;

    double cellLeft(const Cell &cell) const { return colX[size_t(cell.column)]; }
    // The distance between two column edges: with edges 0, 100, 150, 300 a cell at column 1
    // spanning 2 is 300 - 100 = 200 wide. Needs placeColumns to have run.
    double cellWidth(const Cell &cell) const
    {
        return colX[size_t(qMin(cell.column + cell.span, columns))] - colX[size_t(cell.column)];
    }
    // Counts the rows a merge covers: in a table of three rows, a cell in row 1 with a row span of
    // 2 reaches the last one (1 + 2 >= 3).
    bool lastRow(size_t r, const Cell &cell) const { return r + size_t(cell.rowSpan) >= cells.size(); }
};

std::vector<double> readGridColumns(xml_node tbl)
{
    std::vector<double> grid;
    // A negative width becomes 0, which placeColumns then fills in like a missing one.
    for (xml_node g = tbl.child("w:tblGrid").child("w:gridCol"); g && grid.size() < MaxGridColumns;
         g = g.next_sibling("w:gridCol"))
        grid.push_back(qMax(0.0, twips(g, "w:w")));
    return grid;
}

TableGrid placeCells(xml_node tbl, const Margins &tableMargins, int gridColumns)
{
    TableGrid table;
    for (xml_node tr : blockChildren(tbl))
        if (named(tr, "w:tr"))
            table.rows.push_back(tr);
    table.cells.resize(table.rows.size());
    table.columns = gridColumns;
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const xml_node trPr = table.rows[r].child("w:trPr");
        // Columns skipped before the first cell. With 1 skipped and spans of 2 and 1, the cells
        // stand at columns 1 and 3 and the row needs four columns.
        int column = trPr.child("w:gridBefore").attribute("w:val").as_int(0);
        column = qBound(0, column, MaxGridColumns);
        for (xml_node tc : blockChildren(table.rows[r])) {
            if (!named(tc, "w:tc"))
                continue;
            const xml_node tcPr = tc.child("w:tcPr");
            Cell cell;
            cell.tc = tc;
            cell.row = int(r);
            cell.column = column;
            cell.span = qBound(1, tcPr.child("w:gridSpan").attribute("w:val").as_int(1), MaxGridColumns);
            const xml_node vMerge = tcPr.child("w:vMerge");
            // A vMerge with no value means "continue", so whatever is not "restart" counts as a
            // continuation.
            cell.continued = vMerge && std::strcmp(vMerge.attribute("w:val").value(), "restart") != 0;
            cell.margins = tableMargins;
            readMargins(cell.margins, tcPr.child("w:tcMar"));
            column += cell.span;
            // A cell that would end past the limit is dropped with the rest of its row.
            if (column > MaxGridColumns)
                break;
            table.cells[r].push_back(cell);
        }
        // A row with more columns than the declared grid widens the table; placeColumns then gives
        // the added columns a width.
        table.columns = qMax(table.columns, column);
    }
    return table;
}

// A grid shorter than the cells, or empty, is filled from the cells' own widths or evenly.
void placeColumns(TableGrid &table, std::vector<double> grid, double width)
{
    while (int(grid.size()) < table.columns)
        grid.push_back(0);
    double gridWidth = 0;
    for (double w : grid)
        gridWidth += w;
    // With no widths at all the available width is shared evenly: 300 over three columns is 100
    // each. The caller has already returned for zero columns, so the division holds.
    if (gridWidth <= 0) {
        for (double &w : grid)
            w = width / table.columns;
    } else {
        // A column without a width gets the known total divided by the column count: 100, 200, 0
        // becomes 100, 200, 100, and the table grows to 400.
        for (double &w : grid)
            if (w <= 0)
                w = gridWidth / table.columns;
    }
    // Running sums turn widths into edges, one more than there are columns: 100, 200 gives 0, 100,
    // 300.
    table.colX.assign(grid.size() + 1, 0);
    for (size_t i = 0; i < grid.size(); ++i)
        table.colX[i + 1] = table.colX[i] + grid[i];
}

double tableLeft(xml_node tblPr, double width, double tableWidth, const Margins &tableMargins,
                 const LayoutContext &context)
{
    const char *jc = tblPr.child("w:jc").attribute("w:val").value();
    // A table wider than the room gets a negative left edge here and hangs out on both sides
    // equally.
    if (std::strcmp(jc, "center") == 0)
        return (width - tableWidth) / 2;
    if (std::strcmp(jc, "right") == 0 || std::strcmp(jc, "end") == 0)
        return width - tableWidth;
    // Outdenting moves the table left by its cell margin, so that the cells' text rather than
    // their edge lines up with the indent.
    return twips(tblPr.child("w:tblInd"), "w:w") - (context.outdentTables ? tableMargins.left : 0);
}

// A restart cell spans the continuation cells below it in the same column.
void spanMergedCells(TableGrid &table)
{
    for (size_t r = 0; r < table.cells.size(); ++r) {
        for (Cell &cell : table.cells[r]) {
            if (cell.continued)
                continue;
            for (size_t below = r + 1; below < table.cells.size(); ++below) {
                // Matched by starting column, because the same column can have a different index
                // in another row. The first row without a continuation there ends the merge.
                const auto it = std::find_if(table.cells[below].begin(), table.cells[below].end(),
                                             [&](const Cell &c) { return c.column == cell.column; });
                if (it == table.cells[below].end() || !it->continued)
                    break;
                ++cell.rowSpan;
            }
        }
    }
}

// The cell's own borders, else the table's outer or inner ones, else its style's.
void pickBorders(TableGrid &table, xml_node tableBorders, xml_node styleBorders)
{
    for (size_t r = 0; r < table.cells.size(); ++r) {
        for (Cell &cell : table.cells[r]) {
            const xml_node own = cell.tc.child("w:tcPr").child("w:tcBorders");
            const bool firstRow = r == 0;
            const bool lastRow = table.lastRow(r, cell);
            const bool firstColumn = cell.column == 0;
            const bool lastColumn = cell.column + cell.span >= table.columns;
            // Tries the cell's own side first, then the table's borders, then the style's. The
            // last two offer an outer line at the table's edge and an inside line elsewhere, which
            // is why the position is passed in.
            auto pick = [&](const char *a, const char *b, const char *outer, const char *outerAlt, const char *inner,
                            bool isOuter) {
                Border border = readBorder(side(own, a, b));
                for (const xml_node borders : {tableBorders, styleBorders})
                    if (!border.set)
                        border = readBorder(isOuter ? side(borders, outer, outerAlt) : side(borders, inner));
                return border;
            };
            cell.top = pick("w:top", nullptr, "w:top", nullptr, "w:insideH", firstRow);
            cell.bottom = pick("w:bottom", nullptr, "w:bottom", nullptr, "w:insideH", lastRow);
            cell.left = pick("w:left", "w:start", "w:left", "w:start", "w:insideV", firstColumn);
            cell.right = pick("w:right", "w:end", "w:right", "w:end", "w:insideV", lastColumn);
        }
    }
}

// Each cell's content, and the rows as high as their single-row cells need. As LibreOffice lays
// tables out, a border's width lies between the cell's edge and its margin.
void layoutRows(TableGrid &table, TableBox &box, LayoutContext &context)
{
    box.rows.resize(table.rows.size());
    for (size_t r = 0; r < table.cells.size(); ++r) {
        const xml_node trPr = table.rows[r].child("w:trPr");
        const xml_node trHeight = trPr.child("w:trHeight");
        const double wanted = twips(trHeight, "w:val");
        const bool exact = std::strcmp(trHeight.attribute("w:hRule").value(), "exact") == 0;
        double height = 0;
        for (Cell &cell : table.cells[r]) {
            if (cell.continued)
                continue;
            // What is left for text: a cell 100 wide with margins of 5.4 and borders of 0.5 on
            // both sides leaves 88.2.
            const double inner = table.cellWidth(cell) - cell.margins.left - cell.margins.right - cell.left.width
                - cell.right.width;
            // Rows share the line between them: a row holds its top border, the last row its bottom one too.
            cell.contentHeight = layoutStory(cell.tc, qMax(1.0, inner), cell.content, context) + cell.margins.top
                + cell.margins.bottom + cell.top.width + (table.lastRow(r, cell) ? cell.bottom.width : 0);
            // A merged cell is left out here, or its first row would have to hold its whole
            // height; growSpannedRows settles it once the heights of the rows below are known.
            if (cell.rowSpan == 1)
                height = qMax(height, cell.contentHeight);
        }
        // An exact height overrides the content, which paintRow then clips. Otherwise the given
        // height is a minimum.
        if (exact && wanted > 0)
            height = wanted;
        else
            height = qMax(height, wanted);
        box.rows[r].height = height;
        box.rows[r].header = onOff(trPr.child("w:tblHeader"));
    }
}

// A merged cell taller than the rows it spans makes the last of them taller.
void growSpannedRows(const TableGrid &table, TableBox &box)
{
    for (size_t r = 0; r < table.cells.size(); ++r) {
        for (const Cell &cell : table.cells[r]) {
            if (cell.continued || cell.rowSpan == 1)
                continue;
            double spanned = 0;
            for (int k = 0; k < cell.rowSpan; ++k)
                spanned += box.rows[r + size_t(k)].height;
            // Two rows of 20 under a cell needing 55 leave 15 missing, so the last becomes 35.
            // Later cells in the loop already count that growth.
            if (cell.contentHeight > spanned)
                box.rows[r + size_t(cell.rowSpan) - 1].height += cell.contentHeight - spanned;
        }
    }
}

// Shading, content, then the borders over both. A line two cells share is drawn once.
DisplayList paintRow(TableGrid &table, size_t r, const TableBox &box, const QColor &tableShading,
                     const LayoutContext &context)
{
    DisplayList out;
    std::vector<std::pair<QLineF, QPen>> borders;
    std::vector<QLineF> grid;
    const bool exactRow =
        std::strcmp(table.rows[r].child("w:trPr").child("w:trHeight").attribute("w:hRule").value(), "exact") == 0;
    for (Cell &cell : table.cells[r]) {
        if (cell.continued)
            continue;
        const xml_node tcPr = cell.tc.child("w:tcPr");
        const double x = box.left + table.cellLeft(cell);
        const double w = table.cellWidth(cell);
        double h = 0;
        for (int k = 0; k < cell.rowSpan; ++k)
            h += box.rows[r + size_t(k)].height;
        const QRectF rect(x, 0, w, h);

        QColor shading = hexColor(tcPr.child("w:shd").attribute("w:fill").value(), QColor());
        if (!shading.isValid())
            shading = tableShading;
        if (shading.isValid())
            out.fill(rect, shading);

        const char *vAlign = tcPr.child("w:vAlign").attribute("w:val").value();
        double dy = cell.margins.top + cell.top.width;
        // The content height already holds margins and borders, so this is pure slack: 60 of room
        // for 40 of content moves centred content down by 10. Content that is too tall stays at
        // the top.
        const double free = h - cell.contentHeight;
        if (std::strcmp(vAlign, "center") == 0)
            dy += qMax(0.0, free / 2);
        else if (std::strcmp(vAlign, "bottom") == 0)
            dy += qMax(0.0, free);
        DrawItem clip;
        clip.kind = DrawItem::ClipBegin;
        clip.rect = rect;
        // The clip has to open before the content and close after it, so that only this cell's
        // content is cut to the fixed height.
        if (exactRow)
            out.items.push_back(clip);
        out.append(std::move(cell.content), QPointF(x + cell.margins.left + cell.left.width, dy));
        if (exactRow) {
            DrawItem end;
            end.kind = DrawItem::ClipEnd;
            out.items.push_back(end);
        }

        auto stroke = [&](const Border &b, QLineF line) {
            if (!b.isLine()) {
                if (context.gridlines)
                    grid.push_back(line);
                return;
            }
            QPen pen(b.color, b.width);
            pen.setCapStyle(Qt::SquareCap);
            // Neighbours may give the shared edge in either direction, so both are compared. Only
            // an equal pen counts as a repeat; differing lines are both kept, the later one on
            // top.
            for (const auto &[drawn, drawnPen] : borders)
                if (drawnPen == pen && ((drawn.p1() == line.p1() && drawn.p2() == line.p2())
                                        || (drawn.p1() == line.p2() && drawn.p2() == line.p1())))
                    return;
            borders.emplace_back(line, pen);
        };
        stroke(cell.top, QLineF(rect.topLeft(), rect.topRight()));
        stroke(cell.bottom, QLineF(rect.bottomLeft(), rect.bottomRight()));
        stroke(cell.left, QLineF(rect.topLeft(), rect.bottomLeft()));
        stroke(cell.right, QLineF(rect.topRight(), rect.bottomRight()));
    }
    // Drawn after the loop over the cells, or the next cell's shading would cover half of the line
    // it shares with the previous one.
    for (const auto &[line, pen] : borders)
        out.line(line, pen);
    if (!grid.empty()) {
        // Zero width with a cosmetic pen keeps these guide lines one pixel thick at any zoom.
        QPen gridPen(QColor(150, 180, 225), 0, Qt::DotLine);
        gridPen.setCosmetic(true);
        for (const QLineF &line : grid)
            out.line(line, gridPen);
    }
    return out;
}

} // namespace

TableBox layoutTable(xml_node tbl, double width, LayoutContext &context)
{
    TableBox box;
    if (context.depth > MaxDepth) {
        if (context.warnings)
            context.warnings->insert(QStringLiteral("Таблицы вложены слишком глубоко: внутренние не показаны."));
        return box;
    }
    const xml_node tblPr = tbl.child("w:tblPr");
    const QString styleId = qs(tblPr.child("w:tblStyle").attribute("w:val").value());
    Margins tableMargins;
    // The style's margins come first so that the table's own can override them; placeCells then
    // lays the cell's over the result.
    readMargins(tableMargins, context.styles->tableStyleProps(styleId).child("w:tblCellMar"));
    readMargins(tableMargins, tblPr.child("w:tblCellMar"));

    std::vector<double> gridColumns = readGridColumns(tbl);
    TableGrid table = placeCells(tbl, tableMargins, int(gridColumns.size()));
    if (table.columns == 0)
        return box;
    placeColumns(table, std::move(gridColumns), width);
    box.width = table.colX.back();
    box.left = tableLeft(tblPr, width, box.width, tableMargins, context);
    spanMergedCells(table);
    pickBorders(table, tblPr.child("w:tblBorders"), context.styles->tableStyleBorders(styleId));

    ++context.depth;
    // The style's text properties hold only while the cells are laid out. The outer ones are put
    // back afterwards, so that the text following a nested table keeps the enclosing table's
    // properties.
    const xml_node outerPPr = context.tablePPr, outerRPr = context.tableRPr;
    std::tie(context.tablePPr, context.tableRPr) = context.styles->tableStyleText(styleId);
    layoutRows(table, box, context);
    context.tablePPr = outerPPr;
    context.tableRPr = outerRPr;
    --context.depth;
    growSpannedRows(table, box);
    const QColor tableShading = hexColor(tblPr.child("w:shd").attribute("w:fill").value(), QColor());
    // Runs only after growSpannedRows, because a merged cell's rectangle adds up the heights of
    // later rows too.
    for (size_t r = 0; r < table.cells.size(); ++r)
        box.rows[r].content = std::make_shared<const DisplayList>(paintRow(table, r, box, tableShading, context));
    return box;
}

} // namespace docxview
