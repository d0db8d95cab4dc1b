#pragma once

#include "app/pricelist/PriceListTemplates.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class GoodsTable;
class Progress2Sink;

/// A cell text of the goods table that an Excel list holds as a number: the value and the
/// number format code that shows it as the table does ("89,90" gives 89.9 and "0.00").
struct PriceListNumber
{
    double value = 0;
    QString format;
    bool operator==(const PriceListNumber &) const = default;
};

/// The price list of the goods marked "+": the editor's template with a table of the chosen
/// fields put where its marker stands, saved under the output file's name.
class PriceListExport
{
public:
    /// decimalSeparator is the table's: a cell that reads as a number with it goes to an Excel
    /// list as a number.
    PriceListExport(const GoodsTable &table, const QString &directory, QChar decimalSeparator);

    /// Makes the list with fields (goods-table field names, the columns in this order). True
    /// when the output file holds the new list; otherwise errorString() says why, and the output
    /// file is untouched. The template is only read.
    bool run(const QStringList &fields, PriceListEditor editor, Progress2Sink &progress);
    QString outputPath() const { return m_output; }
    QString errorString() const { return m_error; }

    /// The data rows whose mark is exactly "+", in table order.
    std::vector<int> listedRows() const;
    /// Excel column width for a field: the pixel width of the first column of that name (letter
    /// case ignored) divided by 6, at most 100.
    int excelColumnWidth(const QString &field) const;
    /// The number a cell text stands for: digits with an optional "-" in front and an optional
    /// fraction after the separator, at most 15 significant digits (what a spreadsheet keeps
    /// exactly). Leading zeros stay in the format. Anything else, and minus zero, stays text.
    static std::optional<PriceListNumber> numberOf(const QString &text, QChar decimalSeparator);

private:
    bool fillWord(const QStringList &fields, Progress2Sink &progress);
    bool fillExcel(const QStringList &fields, Progress2Sink &progress);
    /// The value column of each field: the last column of that name, -1 for none.
    std::vector<int> valueColumns(const QStringList &fields) const;
    bool fail(const QString &message);

    const GoodsTable &m_table;
    QString m_directory;
    QChar m_separator;
    QString m_output;
    QString m_error;
};
