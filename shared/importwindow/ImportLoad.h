#pragma once

#include "CallbackTable.h"
#include "ImportOptions.h"
#include "shared/progress/Progress.h"

#include <QString>

#include <optional>

/// The rows an import window loads from: preview lines of a text file or records of a table.
class ImportRows
{
public:
    virtual ~ImportRows() = default;
    /// Rows are numbered as the window shows them; the load runs from its start row to the last.
    virtual int lastRow() const = 0;
    /// The text of 1-based source column `column` of a row; column 0 and columns past the row's
    /// end are empty.
    virtual QString cell(int row, int column) const = 0;
    /// The first maxLength characters of a cell: what the load needs of a cell that the goods
    /// table cuts anyway, without copying a huge one whole.
    virtual QString cellPrefix(int row, int column, int maxLength) const { return cell(row, column).left(maxLength); }
    /// Why the last cell() could not be read (a table damaged or changed while open); empty while
    /// every read succeeds. The load stops at the first row that fails.
    virtual QString readError() const { return {}; }
};

/// What a load did, for tests and the command-line tool.
struct ImportLoadResult
{
    int loaded = 0;
    int skipped = 0;
    /// What the loaded values lose in the table, for the user (see CallbackTable); empty when nothing.
    QString storageMessage;
    /// The read error that ended the load early; empty when it ran to the last row.
    QString readError;
};

/// Decides by the skip condition whether a row is loaded; `cells` are the ticked fields' cells
/// in field order, `chosenTicked`/`chosenCell` those of the chosen-field condition's field.
bool SkipRow(SkipCondition condition, const QStringList &cells, bool chosenTicked, const QString &chosenCell);

/// The load of both import windows: BeginChange, the load mode's ClearTable or AppendRow, then
/// for every row from startRow to the last the skip condition, SetFieldValue for each ticked
/// field and NextRow; progress steps once per row; EndChange. The selected condition and mode
/// apply whether or not their panels are ticked. A row that cannot be read ends the load there:
/// the rows written so far stay, and EndChange is still called.
ImportLoadResult RunImportLoad(CallbackTable &table, const ImportOptions &options, const ImportRows &rows, int startRow,
                               ProgressSink &progress, const QString &progressTitle);
