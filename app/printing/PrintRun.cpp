#include "PrintRun.h"

#include "PrintHistory.h"
#include "TagLayout.h"
#include "app/formulas/FieldFormat.h"
#include "platform/docx/DocxPageSpool.h"
#include "shared/progress/Progress.h"
#include "shared/prompts/Prompts.h"
#include "shared/word/WordLayer.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

namespace {

// Word and the progress window must be gone whichever way the run ends.
class RunCleanup
{
public:
    explicit RunCleanup(Progress2Sink &progress) : m_progress(progress) {}
    ~RunCleanup() { finish(); }
    void wordStarted() { m_word = true; }
    void progressOpened() { m_progressOpen = true; }
    void closeProgress()
    {
        if (m_progressOpen)
            m_progress.close();
        m_progressOpen = false;
    }
    void finish()
    {
        closeProgress();
        if (m_word)
            WordQuit();
        m_word = false;
    }

private:
    Progress2Sink &m_progress;
    bool m_word = false;
    bool m_progressOpen = false;
};

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

PrintRun::PrintRun(GoodsTable &table, const FieldFormats &formats, Prompts &prompts, Progress2Sink &progress)
    : m_table(table), m_formats(formats), m_prompts(prompts), m_progress(progress)
{
}

PrintRun::~PrintRun() = default;

PrintJob PrintRun::jobForSelection(const GoodsTable &table)
{
    PrintJob job;
    const CellRect selection = table.Selection();
    job.mode = selection.top == selection.bottom ? PrintMode::MarkedRows : PrintMode::SelectedRows;
    job.firstRow = std::min(selection.top, selection.bottom);
    job.lastRow = std::max(selection.top, selection.bottom);
    return job;
}

bool PrintRun::isCountMark(const QString &mark)
{
    bool ok = false;
    if (GoodsTable::IsWholeNumber(mark))
        mark.toInt(&ok);
    return ok;
}

int PrintRun::copiesOf(const QString &mark, PrintMode mode, bool inSelection)
{
    if (mode == PrintMode::SelectedRows && !inSelection)
        return 0;
    if (mark.isEmpty())
        return mode == PrintMode::SelectedRows ? 1 : 0;
    // "+", and any mark that is no count (a word, or a number too big for one), gives one tag.
    if (!isCountMark(mark))
        return 1;
    const int count = mark.toInt();
    return count > 0 ? count : 0;
}

int PrintRun::copiesOfCursorRow() const
{
    const int row = m_table.Cursor();
    const bool inSelection = row >= m_job.firstRow && row <= m_job.lastRow;
    return copiesOf(m_table.ValueAt(0), m_job.mode, inSelection);
}

bool PrintRun::hasMarkedRow() const
{
    for (int row = 1; row < m_table.RowCountWithHeader(); ++row) {
        if (!m_table.Cell(0, row).isEmpty())
            return true;
    }
    return false;
}

PrintStatus PrintRun::fail(PrintStatus status, const QString &message)
{
    m_error = message;
    m_prompts.inform(message);
    return status;
}

PrintStatus PrintRun::run(const PrintJob &job)
{
    m_job = job;
    m_tagCount = 0;
    m_requested = 0;
    m_shapeOfTag.clear();
    m_placeError.clear();
    m_answer = -1;
    m_error.clear();
    m_lastTag.clear();
    m_tagsPerPage = 0;
    m_history.reset();
    m_printed.reset();
    m_printedRowOf = -1;
    m_historyRecorded = false;
    m_historyError.clear();

    if (job.mode == PrintMode::MarkedRows && !hasMarkedRow()) {
        return fail(PrintStatus::NothingMarked,
                    QStringLiteral("Не отмечена ни одна строка для печати ценников!\n"
                                   "Используйте клавишу \"Insert\" или двойное нажатие лев. клавиши мышки."));
    }
    if (job.templatePath.isEmpty() || !QFileInfo(job.templatePath).isFile()) {
        return fail(PrintStatus::NoTemplate,
                    job.templatePath.isEmpty()
                        ? QStringLiteral("Не выбран шаблон ценника. Выберите шаблон в списке \"Шаблон ценника\".")
                        : QStringLiteral("Шаблон ценника \"%1\" не найден.").arg(fileName(job.templatePath)));
    }

    m_requested = countRequestedTags();
    if (m_requested > MaxTags) {
        return fail(PrintStatus::TooManyTags,
                    QStringLiteral("Ценников слишком много: %1. За один раз можно напечатать не больше %2; "
                                   "отметьте часть строк и напечатайте их по очереди.")
                        .arg(m_requested)
                        .arg(MaxTags));
    }
    if (m_requested > TagsWithoutQuestion
        && !m_prompts.confirm(QStringLiteral("Будет напечатано ценников: %1. Это займёт много времени и памяти. "
                                             "Продолжить?")
                                  .arg(m_requested))) {
        m_error = QStringLiteral("Печать отменена.");
        return PrintStatus::Cancelled;
    }

    if (job.firstPosition < 1)
        return fail(PrintStatus::BadStartPosition,
                    QStringLiteral("Номер первого ценника на листе должен быть не меньше 1, а задан %1.")
                        .arg(job.firstPosition));

    openHistory();
    const PrintStatus made = makeDocument();
    if (made != PrintStatus::Printed)
        return made;
    // Told once, whatever happens to the document next.
    if (const QString barcodes = m_barcodes.report(); !barcodes.isEmpty())
        m_prompts.inform(barcodes);

    // Tags that could not be placed are said, not counted as printed.
    PrintStatus status = PrintStatus::Printed;
    if (m_tagCount < m_requested) {
        status = PrintStatus::TagsMissing;
        fail(status, QStringLiteral("Размещено ценников: %1 из %2. %3").arg(m_tagCount).arg(m_requested).arg(m_placeError));
    }
    const PrintStatus carried = carryOut(m_job.outputPath);
    m_spool.reset();
    // Recorded once the document the user gets is saved: a second layout from another start
    // position still shows the values printed before this run.
    if (carried == PrintStatus::Printed)
        recordHistory();
    return carried != PrintStatus::Printed ? carried : status;
}

void PrintRun::openHistory()
{
    if (m_job.historyPath.isEmpty())
        return;
    m_keyCol = PrintHistory::keyColumn(m_table);
    m_history = std::make_unique<PrintHistory>(m_job.historyPath);
    if (!m_history->open()) {
        m_historyError = m_history->errorString();
        m_history.reset();
        m_prompts.inform(m_historyError + QStringLiteral("\nЦенники будут напечатаны, но история печати не будет записана."));
        return;
    }
    if (!m_history->notice().isEmpty())
        m_prompts.inform(m_history->notice());
}

const PrintedRow *PrintRun::printedRecord()
{
    if (!m_history || m_keyCol < 0)
        return nullptr;
    if (m_printedRowOf != m_table.Cursor()) {
        m_printedRowOf = m_table.Cursor();
        const QString key = m_table.ValueAt(m_keyCol).trimmed();
        std::optional<PrintedRow> found = key.isEmpty() ? std::nullopt : m_history->find(key);
        m_printed = found ? std::make_unique<PrintedRow>(std::move(*found)) : nullptr;
    }
    return m_printed.get();
}

void PrintRun::recordHistory()
{
    if (!m_history)
        return;
    if (m_keyCol < 0) {
        m_historyError = QStringLiteral("В таблице нет поля \"Код\" или \"Наименование\": история печати не записана.");
        m_prompts.inform(m_historyError);
        return;
    }
    // A row is recorded when at least one of its tags was placed.
    const QDateTime now = QDateTime::currentDateTime();
    std::vector<PrintedRow> rows;
    int position = 1;
    for (m_table.First(); !m_table.Eof(); m_table.Next()) {
        const int copies = copiesOfCursorRow();
        bool placed = false;
        for (int copy = 0; copy < copies; ++copy, ++position)
            placed = placed || (position < int(m_shapeOfTag.size()) && m_shapeOfTag[size_t(position)] != 0);
        if (!placed)
            continue;
        if (std::optional<PrintedRow> row = PrintHistory::rowAtCursor(m_table, m_keyCol, now))
            rows.push_back(std::move(*row));
    }
    if (!m_history->record(rows)) {
        m_historyError = m_history->errorString();
        m_prompts.inform(QStringLiteral("Ценники сохранены, но история печати не записана. %1").arg(m_historyError));
        return;
    }
    m_historyRecorded = true;
}

// Word start to saved document; the word processor is quit and the progress closed again.
PrintStatus PrintRun::makeDocument()
{
    const PrintJob &job = m_job;
    m_tagCount = 0;
    m_shapeOfTag.clear();
    m_placeError.clear();
    m_lastTag.clear();
    RunCleanup cleanup(m_progress);
    if (!WordStart())
        return fail(PrintStatus::WordMissing, QStringLiteral("Для работы программы установите MS Word версии не раньше 97"));
    cleanup.wordStarted();
    WordSetVisible(false);

    if (!openTemplate(job.templatePath)) {
        cleanup.finish();
        return fail(PrintStatus::TemplateUnusable, m_error);
    }

    PageSetupRecord pageSetup;
    WordReadPageSetup(pageSetup);
    m_left = 0;
    m_top = 0;
    double frameLeft = 0, frameTop = 0;
    m_frameWidth = 0;
    m_frameHeight = 0;
    WordShapeGeometry(ShapeRef(1), frameLeft, frameTop, m_frameWidth, m_frameHeight);
    const bool copied = WordCopyShape(ShapeRef(1), m_left, m_top);
    const QString copyError = WordLastError();
    WordCloseDocument();
    if (!copied) {
        cleanup.finish();
        return fail(PrintStatus::TemplateUnusable,
                    QStringLiteral("Не удалось скопировать надпись шаблона ценника \"%1\". %2")
                        .arg(fileName(job.templatePath), copyError));
    }

    if (!WordNewDocument()) {
        cleanup.finish();
        return fail(PrintStatus::DocumentFailed,
                    QStringLiteral("Не удалось создать документ для ценников. %1").arg(WordLastError()));
    }
    WordWritePageSetup(pageSetup);
    // With a question to ask the pages are kept until it is answered: printing them then reads
    // nothing back. A document made again from another start position keeps its own.
    m_spool.reset();
    if (m_destination && m_shell)
        m_spool = std::make_unique<DocxPageSpool>();
    DocxContentSink *sink = m_destination ? m_spool.get() : m_pageSink;
    m_streaming = sink && WordSetContentSink(sink);
    m_barcodes.setPictureSink(sink);
    m_areaRead = WordUsableArea(m_usableWidth, m_usableHeight);
    const TagLayout layout{m_usableWidth, m_usableHeight, m_left, m_top};
    m_tagsPerPage = m_areaRead ? layout.perPage(m_frameWidth, m_frameHeight) : 0;
    if (job.firstPosition > 1 && job.firstPosition > m_tagsPerPage) {
        WordCloseDocument();
        cleanup.finish();
        return fail(PrintStatus::BadStartPosition,
                    QStringLiteral("На листе шаблона ценника \"%1\" помещается ценников: %2, поэтому начать можно "
                                   "только с ценника от 1 до %2, а задан %3.")
                        .arg(fileName(job.templatePath))
                        .arg(m_tagsPerPage)
                        .arg(job.firstPosition));
    }
    m_progress.open(m_table.RowCountWithHeader(), QString());
    cleanup.progressOpened();
    WordShowGridlines(false);
    WordSelectionToEnd();
    m_progress.setInner(0);

    m_findTexts = QStringList{marker()};
    for (int col = 0; col < m_table.ColumnCount(); ++col)
        m_findTexts.append(QLatin1Char('<') + m_table.FieldName(col) + QLatin1Char('>'));
    for (int col = 0; col < m_table.ColumnCount(); ++col)
        m_findTexts.append(QLatin1Char('<') + m_table.FieldName(col) + previousSuffix() + QLatin1Char('>'));
    // A marker inside the firm name goes like any further marker.
    m_firmName = job.firmName;
    while (m_firmName.contains(marker()))
        m_firmName.remove(marker());

    placeAndFillTags();
    if (sink) {
        WordHandOverContent();
        WordSetContentSink(nullptr);
        m_barcodes.setPictureSink(nullptr);
    }

    WordShowGridlines(false);
    const bool saved = save(job.outputPath);
    const QString saveError = WordLastError();
    WordCloseDocument();
    cleanup.finish();
    if (!saved) {
        return fail(PrintStatus::SaveFailed,
                    QStringLiteral("Не удалось сохранить ценники в файл \"%1\". %2").arg(job.outputPath, saveError));
    }
    return PrintStatus::Printed;
}

bool PrintRun::openTemplate(const QString &path)
{
    if (!WordOpenDocument(path)) {
        m_error = QStringLiteral("Не удалось открыть шаблон ценника \"%1\". %2").arg(fileName(path), WordLastError());
        return false;
    }
    // Only the first shape is printed, and it has to be the tag frame.
    if (WordShapeType(ShapeRef(1)) != WordFrameType) {
        WordCloseDocument();
        m_error = QStringLiteral("Шаблон ценника \"%1\" не подходит для печати: первым элементом шаблона "
                                 "должна быть надпись, в таблице которой размещены поля ценника.")
                      .arg(fileName(path));
        return false;
    }
    return true;
}

// Both passes visit the rows and their copies in the same order, so tag p of the filling pass
// is the shape the placing pass made for the same row and copy.
int PrintRun::forEachTag(const std::function<void(int)> &action)
{
    int position = 1;
    for (m_table.First(); !m_table.Eof(); m_table.Next()) {
        const int copies = copiesOfCursorRow();
        const bool counted = isCountMark(m_table.ValueAt(0));
        if (counted)
            m_progress.setInner(copies);
        for (int copy = 0; copy < copies; ++copy) {
            action(position++);
            if (counted)
                m_progress.stepInner();
        }
        m_progress.step();
    }
    return position - 1;
}

qint64 PrintRun::countRequestedTags()
{
    qint64 count = 0;
    for (m_table.First(); !m_table.Eof(); m_table.Next())
        count += copiesOfCursorRow();
    return count;
}

void PrintRun::placeAndFillTags()
{
    m_tagCount = 0;
    m_shapeOfTag.assign(size_t(m_requested) + 1, 0);
    m_pageOfTag.assign(size_t(m_requested) + 1, 0);
    m_pages = 0;
    m_areaRead = WordUsableArea(m_usableWidth, m_usableHeight);
    bool barcodesRead = false;
    bool flushed = false;
    // Tags placed and not filled yet, with their rows: a tag is copied from the one before it,
    // so a page is filled only once the next page's first tag was copied from its last.
    std::vector<std::pair<int, int>> pending;
    const auto fillPending = [&] {
        if (!barcodesRead)
            m_barcodes.find(ShapeRef(1), m_table);
        barcodesRead = true;
        const int cursor = m_table.Cursor();
        for (const auto &[position, row] : pending) {
            m_table.SetCursor(row);
            fillTag(position);
        }
        m_table.SetCursor(cursor);
        pending.clear();
    };
    forEachTag([&](int position) {
        bool newPage = false;
        const bool placed = placeTag(position, newPage);
        if (placed) {
            m_shapeOfTag[size_t(position)] = ++m_tagCount;
            m_pageOfTag[size_t(position)] = m_pages += newPage ? 1 : 0;
            if (!barcodesRead)
                m_barcodes.find(ShapeRef(1), m_table);
            barcodesRead = true;
        } else if (m_placeError.isEmpty()) {
            m_placeError = QStringLiteral("Ценник %1 не удалось разместить: %2").arg(position).arg(WordLastError());
        }
        // Without the new page's first tag the last one stays the source of the next copy.
        // Barcode pictures take their ids in filling order: with barcodes a finished page is
        // filled at once whether the pages stay or not, so that both write the same document,
        // and a page sink has the page while the next ones are placed.
        if (newPage && placed && (!m_keepPages || !m_barcodes.isEmpty())) {
            flushed = true;
            fillPending();
            if (!m_keepPages)
                WordFlushFinishedPages();
            else if (m_streaming)
                WordHandOverContentBefore(ShapeRef(m_tagCount));
            WordSelectionToEnd();
        }
        // Its barcodes are encoded on other threads while the rest of its page is placed.
        if (placed && !m_barcodes.isEmpty())
            m_barcodes.prepare(m_table);
        pending.emplace_back(position, m_table.Cursor());
    });
    if (flushed) {
        fillPending();
        return;
    }
    // Nothing was flushed: the tags are filled in a second pass over the rows, with its progress.
    if (!barcodesRead)
        m_barcodes.find(ShapeRef(1), m_table);
    m_progress.reset();
    int page = 0;
    forEachTag([&](int position) {
        // The pages before the one this tag begins are finished: they leave the tree (unless all
        // are to stay) and go to the page sink.
        const int shape = m_shapeOfTag[size_t(position)];
        if (shape > 0 && m_pageOfTag[size_t(position)] != page) {
            page = m_pageOfTag[size_t(position)];
            if (!m_keepPages)
                WordFlushPagesBefore(ShapeRef(shape));
            else if (m_streaming)
                WordHandOverContentBefore(ShapeRef(shape));
        }
        fillTag(position);
    });
}

bool PrintRun::placeTag(int position, bool &newPage)
{
    if (position == 1 || m_lastTag.isEmpty()) {
        const TagLayout layout{m_usableWidth, m_usableHeight, m_left, m_top};
        // Only the first tag of the run starts on a partly used sheet.
        const TagLayout::Place place = layout.placeOnPage(position == 1 ? m_job.firstPosition : 1, m_frameWidth,
                                                          m_frameHeight);
        QString name;
        if (!WordPasteFrame(place.left, place.top, name))
            return false;
        m_lastTag = name;
        return true;
    }
    if (!m_areaRead)
        m_areaRead = WordUsableArea(m_usableWidth, m_usableHeight);
    double x = 0, y = 0, w = 0, h = 0;
    if (!m_areaRead || !WordShapeGeometry(ShapeRef(m_lastTag), x, y, w, h))
        return false;
    const TagLayout layout{m_usableWidth, m_usableHeight, m_left, m_top};
    const TagLayout::Place place = layout.next(x, y, w, h);
    newPage = place.newPage;
    if (place.newPage) {
        WordNewPage();
        WordSelectionToEnd();
    }
    QString name = m_lastTag;
    if (!WordDuplicateShape(name, place.left, place.top, w, h))
        return false;
    m_lastTag = name;
    return true;
}

void PrintRun::fillTag(int position)
{
    // A tag that could not be placed has no shape, and the shapes after it moved up one place.
    const int shape = position < int(m_shapeOfTag.size()) ? m_shapeOfTag[size_t(position)] : 0;
    if (shape == 0)
        return;
    const QString name = WordShapeName(ShapeRef(shape));
    if (name.isEmpty() || !WordSelectShape(ShapeRef(name)))
        return;

    // One pass over the tag's text: the firm name takes the first marker, later markers go, and
    // each placeholder takes its field. Values put in are not searched again.
    QStringList values{m_firmName};
    for (int col = 0; col < m_table.ColumnCount(); ++col)
        values.append(m_formats.FormatFieldValue(m_table.FieldName(col), m_table.ValueAt(col)));
    // "<FIELD:прежнее>": the text of the row's last printed tag, when it was another.
    const PrintedRow *printed = printedRecord();
    for (int col = 0; col < m_table.ColumnCount(); ++col) {
        const QString name = m_table.FieldName(col);
        const auto old = printed ? printed->fields.constFind(name) : QHash<QString, QString>::const_iterator();
        const bool changed = printed && old != printed->fields.cend() && *old != m_table.ValueAt(col);
        values.append(changed ? m_formats.FormatFieldValue(name, *old) : QString());
    }
    QList<int> found;
    if (!WordReplaceEach(m_findTexts, values, {marker()}, &found))
        return;
    // Without a marker the firm name goes on a line of its own above the frame's first text:
    // put straight in front of it, it would read as one word with that text.
    if (found.value(0) == 0 && !m_firmName.isEmpty())
        WordInsertFrameText(ShapeRef(name), m_firmName + QLatin1Char('\r'), false);
    if (!m_barcodes.isEmpty())
        m_barcodes.fill(ShapeRef(name), m_table);
}

bool PrintRun::save(const QString &outputPath)
{
    return WordSaveAs(outputPath);
}

PrintStatus PrintRun::carryOut(const QString &outputPath)
{
    if (!m_destination)
        return PrintStatus::Printed;
    m_destination->offerStartPosition(m_tagsPerPage, m_job.firstPosition);
    m_answer = m_destination->askDestination();
    if (m_answer != 0 && m_answer != 1 && m_answer != 3)
        return PrintStatus::Printed;
    // A sheet partly used: the tags are laid out again from the position asked for.
    const int start = m_destination->startPosition();
    if (start > 0 && start != m_job.firstPosition) {
        m_job.firstPosition = start;
        const PrintStatus again = makeDocument();
        if (again != PrintStatus::Printed)
            return again;
    }
    if (!m_shell)
        return PrintStatus::Printed;
    QString error;
    const DocxPageSpool *pages = m_spool && m_spool->isComplete() ? m_spool.get() : nullptr;
    const bool done = m_answer == 0 ? m_shell->openFile(outputPath, &error)
        : m_answer == 1             ? m_shell->printFile(outputPath, pages, &error)
                                    : m_shell->previewFile(outputPath, pages, &error);
    m_spool.reset();
    if (!done && !error.isEmpty())
        m_prompts.inform(error);
    return PrintStatus::Printed;
}
