#pragma once

// Reading a worksheet's rows, shared by the whole-sheet reader and the row stream; included only
// by the engine's own .cpp files.

#include "platform/xlsx/XlsxSheet.h"

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <functional>
#include <utility>
#include <vector>

/// Reads a cell element's value. False when it holds a value the reader would have to drop
/// (a number that does not parse, a shared-string index that is no number, an unknown type).
bool readCellValue(const pugi::xml_node &c, XlsxCellValue &value);

using CellVisitor = std::function<void(int column, const pugi::xml_node &c, const XlsxCellValue &value)>;

/// Checks one row element as the sheet takes it: its number comes after previousRow (which it
/// then becomes), its cells stand left to right and every value reads and, for a shared string,
/// lies within sharedStrings. Calls visit for each cell. On failure sets error (no file name).
bool readRowElement(const pugi::xml_node &r, int &previousRow, int sharedStrings, int &number, QString &error,
                    const CellVisitor &visit);

/// A worksheet part read piece by piece as it is inflated, never held whole: the rows of its
/// sheet data are parsed a batch at a time and handed over in order, and the rest of the part is
/// parsed at the end, so that a damaged part is refused as the whole-sheet reader refuses it.
class XlsxRowStream
{
public:
    using Cells = std::vector<std::pair<int, XlsxCellValue>>;
    /// Receives each row that the part holds with its cells (column, value) left to right;
    /// returning false stops the reading (no error).
    using RowVisitor = std::function<bool(int row, const Cells &cells)>;

    XlsxRowStream(const QString &partName, int sharedStrings, RowVisitor visit);

    /// False once the part is found damaged or the visitor stopped; see error().
    bool feed(const char *data, size_t size);
    /// Ends the part; false when it is damaged.
    bool finish();
    bool stopped() const { return m_stopped; }
    QString error() const { return m_error; }

private:
    enum class Phase { Head, Rows, Tail };
    bool scan();
    bool flushRows();
    bool fail(const QString &why);

    QString m_part;
    int m_sharedStrings = 0;
    RowVisitor m_visit;
    Phase m_phase = Phase::Head;
    QByteArray m_pending;   // bytes not yet handed on
    qsizetype m_scanFrom = 0; // where in m_pending the scanning goes on
    QByteArray m_skeleton;  // the part without its rows
    QByteArray m_rows;      // whole top-level elements of the sheet data not yet parsed
    int m_depth = 0;        // element depth: of the part in the head, below sheetData in the rows
    int m_previousRow = 0;
    bool m_stopped = false;
    bool m_failed = false;
    QString m_error;
    pugi::xml_document m_batch;
    Cells m_cells;
};
