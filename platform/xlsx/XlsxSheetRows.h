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

/// A part read piece by piece as it is inflated, never held whole: the children of one element
/// (a worksheet's sheetData, or the root itself) are parsed a batch at a time and handed over in
/// order, and the rest of the part is parsed at the end, so that a damaged part is refused as a
/// reader of the whole part refuses it.
class XlsxElementStream
{
public:
    /// Receives a batch: container is an element holding the next whole children in order.
    /// Returning false stops the reading; set error to refuse the part instead.
    using BatchVisitor = std::function<bool(const pugi::xml_node &container, QString &error)>;

    /// root is the local name the part's root must have; container the local name of the root's
    /// child whose children are streamed, or nullptr for the root's own children.
    XlsxElementStream(const QString &partName, const char *root, const char *container, BatchVisitor visit);

    /// False once the part is found damaged or the visitor stopped; see error().
    bool feed(const char *data, size_t size);
    /// Ends the part; false when it is damaged. notRoot is the reason given for a wrong root.
    bool finish(const QString &notRoot);
    bool stopped() const { return m_stopped; }
    QString error() const { return m_error; }

private:
    enum class Phase { Head, Items, Tail };
    enum class Encoding { Unknown, Utf8, Other };
    bool scan();
    bool finishWhole(const QString &notRoot);
    bool flush();
    bool fail(const QString &why);

    QString m_part;
    QByteArray m_root;
    QByteArray m_container;
    BatchVisitor m_visit;
    Phase m_phase = Phase::Head;
    QByteArray m_pending;     // bytes not yet handed on
    qsizetype m_scanFrom = 0; // where in m_pending the scanning goes on
    QByteArray m_skeleton;    // the part without the streamed children
    QByteArray m_items;       // whole streamed children not yet parsed
    int m_depth = 0;          // element depth: of the part in the head, below the container in the items
    int m_roots = 0;          // top-level elements met
    Encoding m_encoding = Encoding::Unknown;
    bool m_stopped = false;
    bool m_failed = false;
    QString m_error;
    pugi::xml_document m_batch;
};

/// A worksheet part's rows, read with XlsxElementStream.
class XlsxRowStream
{
public:
    using Cells = std::vector<std::pair<int, XlsxCellValue>>;
    /// Receives each row that the part holds with its cells (column, value) left to right;
    /// returning false stops the reading (no error).
    using RowVisitor = std::function<bool(int row, const Cells &cells)>;

    XlsxRowStream(const QString &partName, int sharedStrings, RowVisitor visit);

    bool feed(const char *data, size_t size) { return m_stream.feed(data, size); }
    bool finish() { return m_stream.finish(QStringLiteral("часть %1: это не лист книги").arg(m_part)); }
    bool stopped() const { return m_stream.stopped(); }
    QString error() const { return m_stream.error(); }

private:
    QString m_part;
    int m_sharedStrings = 0;
    int m_previousRow = 0;
    RowVisitor m_visit;
    Cells m_cells;
    XlsxElementStream m_stream;
};
