#pragma once

#include "CellColumn.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class GoodsTable;

/// What a data file holds: every column in display order with its width, every cell of every
/// row, the header row and the marks column included.
struct DataFileContent
{
    std::vector<CellColumn> columns;
    std::vector<int> widths;
    int rowCount = 0;
    bool operator==(const DataFileContent &) const = default;
};

/// The goods-table data file "db.cnn" and the undo snapshots, which share its layout: two
/// 32-bit little-endian counts (columns, rows), then column by column a 32-bit width and one
/// record per cell, a length byte and that many Windows-1251 bytes. No signature, no version.
///
/// A file is accepted only when it is exactly as long as its counts say: one that ends early,
/// has bytes left over (a column or row count too small), fewer than one column or fewer than
/// two rows is damaged and refused with a message naming the file and the place.
///
/// Fuzzers call parse(): it takes any bytes, allocates no more than the input can fill, and
/// never reads outside them.
class DataFile
{
public:
    static constexpr int MaxCellLength = 255;

    /// Reads data-file bytes. On damage returns std::nullopt and, when error is given, stores
    /// "Файл NAME повреждён: …." there; fileName is the name the message uses.
    static std::optional<DataFileContent> parse(QByteArrayView bytes, const QString &fileName = QString(),
                                                QString *error = nullptr);
    /// The field names (row 0) and widths of a data file's columns, read without decoding the
    /// other cells; std::nullopt for a file parse() would refuse.
    struct ColumnHead
    {
        QString name;
        int width = 0;
        bool operator==(const ColumnHead &) const = default;
    };
    static std::optional<std::vector<ColumnHead>> columnHeads(QByteArrayView bytes);
    /// The bytes of the table; cells are cut to MaxCellLength characters.
    static QByteArray serialize(const GoodsTable &table);

    /// Writes the table to path atomically: a failed write keeps the old file, returns false
    /// and stores the message in error.
    static bool SaveToFile(const GoodsTable &table, const QString &path, QString *error = nullptr);
    /// Replaces the table's size, widths and cells with the file's. No file: the cells stay and
    /// true is returned. A damaged or unreadable file: the cells stay, false, error says why.
    /// In every case the marks column is reset (width 25, empty header).
    static bool LoadFromFile(GoodsTable &table, const QString &path, QString *error = nullptr);

    /// Copies a damaged file beside itself under the first free name of NAME.bad, NAME.2.bad,
    /// NAME.3.bad …, so that an earlier copy is never replaced. On success copyPath holds the
    /// copy's path; on failure returns false and error says why.
    static bool keepDamagedCopy(const QString &path, QString *copyPath, QString *error = nullptr);
};

/// Builds a data file row by row without a GoodsTable: each column keeps its cell records
/// already encoded, so a table read from a large text takes about the size of the file it
/// becomes, not a QString per cell.
class DataFileBuilder
{
public:
    /// One width per column, the marks column first.
    explicit DataFileBuilder(std::vector<int> widths);

    int columnCount() const { return int(m_columns.size()); }
    /// Rows appended so far, the header row included.
    int rowCount() const { return m_rows; }
    /// Cells longer than DataFile::MaxCellLength characters, cut on the way in.
    qint64 cutCells() const { return m_cutCells; }

    /// Appends a row of exactly columnCount() cells; the first row is the header row.
    void appendRow(const QStringList &cells);
    /// Changes the width of a column before the file is written.
    void setWidth(int col, int width) { m_widths.at(col) = width; }
    /// Writes the file atomically, as DataFile::SaveToFile does; at least two rows are needed.
    bool save(const QString &path, QString *error = nullptr) const;

private:
    std::vector<int> m_widths;
    std::vector<QByteArray> m_columns;
    int m_rows = 0;
    qint64 m_cutCells = 0;
};
