#include "ClipboardImport.h"

#include "app/goods/DataFile.h"

#include <QFileInfo>

#include <algorithm>

ClipboardImport::ClipboardImport(const QString &dataFilePath, const GoodsTable &current)
{
    const bool saved = QFileInfo::exists(dataFilePath) && DataFile::LoadFromFile(m_preview, dataFilePath);
    const GoodsTable &layout = saved ? m_preview : current;
    m_expectedColumns = layout.ColumnCount();
    for (int col = 1; col < layout.ColumnCount(); ++col)
        m_headers.append({layout.FieldName(col), layout.ColumnWidth(col)});

    std::vector<QStringList> columns(m_expectedColumns, QStringList{QString(), QString()});
    std::vector<int> widths(m_expectedColumns, GoodsTable::MarksColumnWidth);
    m_preview.Assign(std::move(columns), std::move(widths), 2);
    ApplyHeaders(m_preview, m_headers);
}

void ClipboardImport::Parse(const QString &text)
{
    // The column count follows the grid's own rules while the text is read: a tab may widen
    // it, and every line end sets it to that line's cells plus the marks column.
    int columnCount = m_preview.ColumnCount();
    int col = 1;
    QString current;
    QStringList cells;
    std::vector<QStringList> lines;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\t')) {
            cells.append(current);
            current.clear();
            ++col;
            if (col - 1 > columnCount)
                columnCount = col;
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            ++i;
            cells.append(current);
            current.clear();
            columnCount = col + 1;
            lines.push_back(std::move(cells));
            cells = QStringList();
            col = 1;
        } else if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            current.append(c);
        }
    }
    // Whatever stands after the last line end (cells and current) is not a row.

    m_singleColumn = columnCount == 2;
    m_dataRows = int(lines.size());
    for (int j = m_expectedColumns; j < columnCount; ++j)
        m_headers.append({QStringLiteral("Столбец") + QString::number(j - 1), ExtraColumnWidth});
    columnCount = std::max(columnCount, m_expectedColumns);

    const int rowCount = std::max(2, m_dataRows + 1);
    std::vector<CellColumn> columns;
    columns.reserve(columnCount);
    std::vector<int> widths(columnCount, ExtraColumnWidth);
    widths[0] = GoodsTable::MarksColumnWidth;
    for (int c = 0; c < columnCount; ++c) {
        if (c == 0) {
            columns.emplace_back(rowCount);
            continue;
        }
        CellColumn &column = columns.emplace_back();
        column.reserve(rowCount, 0);
        column.append(QString());
        for (int r = 0; r < m_dataRows; ++r)
            column.append(c - 1 < lines[r].size() ? lines[r][c - 1] : QString());
        column.resize(rowCount);
    }
    m_preview.Assign(std::move(columns), std::move(widths), rowCount);
    ApplyHeaders(m_preview, m_headers);
}

void ClipboardImport::readPreviewCell(int col, int row, QString &text) const
{
    if (col >= 0 && col < m_preview.ColumnCount() && row >= 0 && row < m_preview.RowCountWithHeader() && !m_preview.Column(col).isNull(row))
        m_preview.Column(col).readText(row, text);
    else
        text = QString();
}

void ClipboardImport::ApplyHeaders(GoodsTable &preview, const QList<PreviewHeader> &headers)
{
    const int last = std::min<int>(preview.ColumnCount() - 1, int(headers.size()));
    for (int col = 1; col <= last; ++col) {
        preview.SetCell(col, 0, headers[col - 1].text);
        preview.SetColumnWidth(col, headers[col - 1].width);
    }
}

void ClipboardImport::WriteSingleColumn(GoodsTable &goods, CodePage::StorageCheck &check) const
{
    goods.KeepSelectionInside();
    const GoodsTable::BulkUpdate bulk(goods);
    // One buffer for every read: the text entering the table shares it and is copied there.
    QString cell;
    for (int r = 1; r <= m_dataRows; ++r) {
        readPreviewCell(1, r, cell);
        goods.SetCell(goods.SelectCol(), goods.SelectRow(), check.enter(cell));
        if (r < m_dataRows)
            goods.NextRow();
    }
}

void ClipboardImport::WritePreview(GoodsTable &goods, CodePage::StorageCheck &check) const
{
    goods.KeepSelectionInside();
    // Every preview column is offered, not only the first ColumnCount() of the goods table: a
    // field deleted since the last save shifts the saved layout, and the columns to its right
    // would otherwise be lost.
    std::vector<std::pair<int, int>> targets; // preview column, goods column
    for (int a = 1; a < m_preview.ColumnCount(); ++a) {
        const QString name = m_preview.FieldName(a);
        if (name.isEmpty())
            continue;
        const int field = goods.FieldIndex(name);
        if (field >= 1)
            targets.emplace_back(a, field);
    }
    const GoodsTable::BulkUpdate bulk(goods);
    QString cell;
    for (int r = 1; r <= m_dataRows; ++r) {
        for (const auto &[from, to] : targets) {
            readPreviewCell(from, r, cell);
            goods.SetCell(to, goods.SelectRow(), check.enter(cell));
        }
        if (r < m_dataRows)
            goods.NextRow();
    }
}
