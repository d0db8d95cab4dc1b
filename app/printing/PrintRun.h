#pragma once

#include "TagBarcodes.h"
#include "app/goods/GoodsTable.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class DocxContentSink;
class DocxPageSpool;
class FieldFormats;
class PrintHistory;
struct PrintedRow;
class Prompts;
class Progress2Sink;

/// Asks the user what to do with the finished tag document.
class PrintDestination
{
public:
    virtual ~PrintDestination() = default;
    /// 0 open it in the word processor, 1 send it to the printer, 2 do nothing, 3 show it in the
    /// print preview.
    virtual int askDestination() = 0;
    /// Told before the question: how many tags a page holds and the position the first tag was
    /// printed at, so that the user may start on a partly used sheet.
    virtual void offerStartPosition(int /*tagsPerPage*/, int /*current*/) {}
    /// The position the user wants the first tag at after the question; the run makes the
    /// document again when it differs.
    virtual int startPosition() const { return 0; }
};

/// The shell's actions on the finished document; the program uses Shell::openFile/printFile,
/// tests record the calls.
class ShellActions
{
public:
    virtual ~ShellActions() = default;
    /// Each returns false and sets *error to a message for the user when the action fails.
    virtual bool openFile(const QString &path, QString *error) = 0;
    /// pages: the pages of the saved document as the run made them, complete, so that they are
    /// printed or previewed without reading the document back; nullptr when they could not be kept.
    virtual bool printFile(const QString &path, const DocxPageSpool *pages, QString *error) = 0;
    virtual bool previewFile(const QString &path, const DocxPageSpool *pages, QString *error) = 0;
};

enum class PrintMode { MarkedRows, SelectedRows };

/// What one print run prints and where.
struct PrintJob
{
    PrintMode mode = PrintMode::MarkedRows;
    int firstRow = 1; // selected-rows mode: the selected data rows, first to last
    int lastRow = 1;
    QString templatePath; // the chosen template: ProgramFiles::templatePath(name)
    QString firmName;     // ProgramFiles::firmName()
    QString outputPath;   // ProgramFiles::outputDocument()
    /// Position of the first tag on the first page, 1 = top left, counted along the rows; the
    /// positions before it stay empty (a sheet partly used already). Not stored anywhere.
    int firstPosition = 1;
    /// The print history the run reads "<FIELD:прежнее>" from and records the printed rows in;
    /// empty: none.
    QString historyPath;
};

enum class PrintStatus {
    Printed,          // saved; the destination was asked and carried out
    NothingMarked,    // marked-rows mode without a marked row; Word was not started
    NoTemplate,       // no template chosen; Word was not started
    WordMissing,      // Word could not be started: the caller ends the program
    TemplateUnusable, // the template could not be opened or holds no frame first
    DocumentFailed,   // the tag document could not be created
    SaveFailed,       // the tag document could not be saved; the previous output stays
    TagsMissing,      // saved, but fewer tags were placed than asked; the user was told why
    Cancelled,        // the user declined a very large run; Word was not started
    TooManyTags,      // more tags than one run can hold; Word was not started
    BadStartPosition, // the first position is not on the template's page; nothing was saved
};

/// The print run: fills one copy of the template's frame per tag from rows of the goods table,
/// lays the tags out on pages, saves the document and hands it to the destination the user
/// picks. It drives the word processor only through the Word layer and talks to the user only
/// through Prompts, the progress sink and the destination question. Every failure is reported
/// through prompts.inform() and errorString(); the word processor is always quit and the
/// progress closed before the run returns.
class PrintRun
{
public:
    static QString marker() { return QStringLiteral("###f&"); }
    /// "<FIELD" + this + ">" prints the field's text of the row's last printed tag.
    static QString previousSuffix() { return QStringLiteral(":прежнее"); }
    /// A run of more tags asks before it starts.
    static constexpr qint64 TagsWithoutQuestion = 10000;
    /// The most tags one run makes: each tag costs the engine about 40 KB while the run lasts.
    static constexpr qint64 MaxTags = 30000;

    PrintRun(GoodsTable &table, const FieldFormats &formats, Prompts &prompts, Progress2Sink &progress);
    ~PrintRun();

    /// The question asked after saving; without one (the command-line tool) nothing is asked.
    /// With one, the pages are kept while the document is made, for printing them if so answered.
    void setDestination(PrintDestination *destination) { m_destination = destination; }
    /// Carries out the answer; without one the answer is only recorded.
    void setShell(ShellActions *shell) { m_shell = shell; }
    /// With true, every page stays in memory and the tags are filled only after all are placed,
    /// as a word processor without page flushing needs; the document written is the same.
    void setKeepPagesInMemory(bool keep) { m_keepPages = keep; }
    /// The pages go to sink while the document is made (a PDF file, a printer: DocxPageStream),
    /// each page as soon as it is finished, barcodes as vectors; nothing is read back. Only for a
    /// run without a destination: the answer to its question may make the document again.
    void setPageSink(DocxContentSink *sink) { m_pageSink = sink; }

    /// The job that the "Печать" command runs for the table's selection: marked-rows mode when
    /// the selection's top row is its bottom row, otherwise selected-rows mode over its rows.
    static PrintJob jobForSelection(const GoodsTable &table);
    /// Copies of a row with this mark. A mark that is neither empty, "+" nor a whole number
    /// (the table tidies such marks to "+") counts as one copy, as "+" does.
    static int copiesOf(const QString &mark, PrintMode mode, bool inSelection);
    /// True for a mark that is a whole number of tags (the inner progress bar counts its copies).
    static bool isCountMark(const QString &mark);

    PrintStatus run(const PrintJob &job);

    /// Tags placed by the last run.
    int tagCount() const { return m_tagCount; }
    /// Tags the rows asked for in the last run.
    qint64 requestedTagCount() const { return m_requested; }
    /// The destination answered by the last run, -1 when none was asked.
    int destination() const { return m_answer; }
    /// Tags on one page of the last run's template, 0 before the template was read.
    int tagsPerPage() const { return m_tagsPerPage; }
    /// Data rows whose barcodes could not be drawn in the last run.
    const QList<int> &barcodeFailedRows() const { return m_barcodes.failedRows(); }
    QString errorString() const { return m_error; }
    /// Whether the last run recorded its printed rows in the job's history; when it could not,
    /// the user was told why and historyError() holds it.
    bool historyRecorded() const { return m_historyRecorded; }
    QString historyError() const { return m_historyError; }

private:
    void openHistory();
    /// The cursor row's last printed record, read once per row.
    const PrintedRow *printedRecord();
    void recordHistory();
    bool hasMarkedRow() const;
    qint64 countRequestedTags();
    bool openTemplate(const QString &path);
    PrintStatus makeDocument();
    int copiesOfCursorRow() const;
    /// Calls the action for every tag position of the run, stepping the progress; returns the count.
    int forEachTag(const std::function<void(int)> &action);
    /// Places the tags and fills each page's tags once the next page is begun; the pages filled
    /// are moved out of memory.
    void placeAndFillTags();
    bool placeTag(int position, bool &newPage);
    void fillTag(int position);
    bool save(const QString &outputPath);
    PrintStatus carryOut(const QString &outputPath);
    PrintStatus fail(PrintStatus status, const QString &message);

    GoodsTable &m_table;
    const FieldFormats &m_formats;
    Prompts &m_prompts;
    Progress2Sink &m_progress;
    PrintDestination *m_destination = nullptr;
    ShellActions *m_shell = nullptr;
    bool m_keepPages = false;
    DocxContentSink *m_pageSink = nullptr;
    std::unique_ptr<DocxPageSpool> m_spool; // the pages of the document last made, for the answer

    PrintJob m_job;
    double m_left = 0; // the template frame's left and top: first position and gaps
    double m_top = 0;
    double m_frameWidth = 0;
    double m_frameHeight = 0;
    int m_tagsPerPage = 0;
    // The page setup does not change while tags are placed, so it is read once per run.
    bool m_areaRead = false;
    double m_usableWidth = 0;
    double m_usableHeight = 0;
    QString m_lastTag;
    QStringList m_findTexts; // the firm marker, then "<" + field name + ">" per column
    QString m_firmName;      // the job's, without markers
    int m_tagCount = 0;
    qint64 m_requested = 0;
    TagBarcodes m_barcodes;
    std::vector<int> m_shapeOfTag; // per tag position: its shape's position, 0 when not placed
    std::vector<int> m_pageOfTag;  // per tag position: its page, counted from 0
    int m_pages = 0;
    bool m_streaming = false; // the document's pages go to the page sink
    QString m_placeError;          // why the first tag that could not be placed was not
    int m_answer = -1;
    QString m_error;
    std::unique_ptr<PrintHistory> m_history;
    int m_keyCol = -1;
    int m_printedRowOf = -1; // the row m_printed was read for
    std::unique_ptr<PrintedRow> m_printed;
    bool m_historyRecorded = false;
    QString m_historyError;
};
