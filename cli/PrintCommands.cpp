#include "PrintCommands.h"

#include "app/formulas/FieldFormat.h"
#include "app/formulas/FormatsText.h"
#include "app/goods/DataFile.h"
#include "app/goods/GoodsTable.h"
#include "app/printing/FirmName.h"
#include "app/printing/PrintRun.h"
#include "app/printing/ProgramFiles.h"
#include "platform/docx/view/DocxPageStream.h"
#include "platform/docx/view/DocxPrinting.h"
#include "platform/shell/ProgramDir.h"
#include "shared/progress/Progress.h"
#include "shared/prompts/Prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

constexpr int Failed = 1;
constexpr int BadArguments = 2;

// Messages of the run go to stderr; nobody is there to answer a question.
class StreamPrompts : public Prompts
{
public:
    StreamPrompts(QTextStream &err, bool yes) : m_err(err), m_yes(yes) {}
    // Nobody can answer a question here: it is "no" unless --yes answered it in advance.
    bool confirm(const QString &text) override
    {
        m_err << text << (m_yes ? QStringLiteral(" Да (--yes).") : QStringLiteral(" Нет (ответить \"да\": --yes)."))
              << Qt::endl;
        return m_yes;
    }
    void inform(const QString &text) override { m_err << text << Qt::endl; }
    bool askText(const QString &, const QString &, QString &) override { return false; }

private:
    QTextStream &m_err;
    bool m_yes = false;
};

// Both passes of the run as one line per tenth of the rows.
class StreamProgress : public Progress2Sink
{
public:
    explicit StreamProgress(QTextStream &err) : m_err(err) {}
    void open(int maximum, const QString &) override
    {
        // The run's outer bar counts the header row too; the lines count data rows.
        m_maximum = maximum > 1 ? maximum - 1 : 1;
        m_position = 0;
        m_pass = 1;
        m_shown = -1;
    }
    void step() override
    {
        ++m_position;
        const int tenth = int(qint64(std::min(m_position, m_maximum)) * 10 / m_maximum);
        if (tenth != m_shown) {
            m_shown = tenth;
            m_err << (m_pass == 1 ? "Размещение ценников: " : "Заполнение ценников: ") << tenth * 10 << "%"
                  << Qt::endl;
        }
    }
    void reset() override
    {
        m_position = 0;
        m_pass = 2;
        m_shown = -1;
    }
    void setInner(int) override {}
    void stepInner() override {}
    void close() override {}

private:
    QTextStream &m_err;
    int m_maximum = 0;
    int m_position = 0;
    int m_pass = 1;
    int m_shown = -1;
};

struct Options
{
    QString dir;
    QString templateName;
    QString rows;
    std::optional<QString> firm;
    QString separator;
    QString first;
    bool yes = false;
    QStringList words; // positional words
};

// Reads "--name value" options; everything after "--" is positional.
bool parseOptions(const QStringList &args, const QStringList &known, Options &options, QTextStream &err)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QLatin1String("--")) {
            options.words += args.mid(i + 1);
            return true;
        }
        if (!arg.startsWith(QLatin1String("--"))) {
            options.words.append(arg);
            continue;
        }
        if (!known.contains(arg)) {
            err << QStringLiteral("Неизвестный параметр: %1").arg(arg) << Qt::endl;
            return false;
        }
        if (arg == QLatin1String("--yes")) {
            options.yes = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            err << QStringLiteral("Параметру %1 не задано значение.").arg(arg) << Qt::endl;
            return false;
        }
        const QString value = args[++i];
        if (arg == QLatin1String("--dir"))
            options.dir = value;
        else if (arg == QLatin1String("--template"))
            options.templateName = value;
        else if (arg == QLatin1String("--rows"))
            options.rows = value;
        else if (arg == QLatin1String("--firm"))
            options.firm = value;
        else if (arg == QLatin1String("--separator"))
            options.separator = value;
        else if (arg == QLatin1String("--first"))
            options.first = value;
    }
    return true;
}

bool checkDirectory(const QString &dir, QTextStream &err)
{
    if (dir.isEmpty()) {
        err << QStringLiteral("Не задана папка программы: укажите --dir ПАПКА.") << Qt::endl;
        return false;
    }
    if (!QFileInfo(dir).isDir()) {
        err << QStringLiteral("Папка \"%1\" не найдена.").arg(dir) << Qt::endl;
        return false;
    }
    return true;
}

// "FIRST-LAST" or a single row; data rows count from 1.
bool parseRows(const QString &text, int rowCount, int &first, int &last, QTextStream &err)
{
    const QStringList parts = text.split(QLatin1Char('-'));
    bool okFirst = false;
    bool okLast = false;
    if (parts.size() == 1 || parts.size() == 2) {
        first = parts.first().trimmed().toInt(&okFirst);
        last = parts.last().trimmed().toInt(&okLast);
    }
    if (!okFirst || !okLast || first < 1 || first > last || last > rowCount - 1) {
        err << QStringLiteral("Неверный диапазон строк \"%1\": ожидается ПЕРВАЯ-ПОСЛЕДНЯЯ, от 1 до %2.")
                   .arg(text)
                   .arg(rowCount - 1)
            << Qt::endl;
        return false;
    }
    return true;
}

QChar localeSeparator()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char(',') : point.front();
}

} // namespace

namespace {

// The run's pages to a PDF file and a printer at once.
class BothSinks : public DocxContentSink
{
public:
    BothSinks(DocxContentSink &first, DocxContentSink &second) : m_first(first), m_second(second) {}
    bool takeBlocks(DocxDocument &document, const QByteArray &markup, bool last) override
    {
        const bool first = m_first.takeBlocks(document, markup, last);
        const bool second = m_second.takeBlocks(document, markup, last);
        return first || second;
    }
    void drawPictureAs(const QString &relationshipId, PicturePainter paint) override
    {
        m_first.drawPictureAs(relationshipId, paint);
        m_second.drawPictureAs(relationshipId, paint);
    }

private:
    DocxContentSink &m_first;
    DocxContentSink &m_second;
};

} // namespace

int runPrintCommand(const QStringList &givenArgs, QTextStream &out, QTextStream &err)
{
    // "--pdf FILE" and "--printer [NAME]" hand the printed tags on through our own painting.
    QStringList args = givenArgs;
    QString pdfPath;
    std::optional<QString> printer;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--")) {
            break;
        } else if (args[i] == QLatin1String("--pdf")) {
            if (i + 1 >= args.size()) {
                err << QStringLiteral("Параметру --pdf не задан файл.") << Qt::endl;
                return BadArguments;
            }
            pdfPath = args[i + 1];
            args.remove(i, 2);
            --i;
        } else if (args[i] == QLatin1String("--printer")) {
            const bool named = i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--"));
            printer = named ? args[i + 1] : QString();
            args.remove(i, named ? 2 : 1);
            --i;
        }
    }
    Options options;
    const QStringList known{QStringLiteral("--dir"), QStringLiteral("--template"), QStringLiteral("--rows"),
                            QStringLiteral("--firm"), QStringLiteral("--yes"), QStringLiteral("--first")};
    if (!parseOptions(args, known, options, err))
        return BadArguments;
    int firstPosition = 1;
    if (!options.first.isEmpty()) {
        bool ok = false;
        firstPosition = options.first.trimmed().toInt(&ok);
        if (!ok || firstPosition < 1) {
            err << QStringLiteral("Неверный номер первого ценника \"%1\": ожидается целое число от 1.").arg(options.first)
                << Qt::endl;
            return BadArguments;
        }
    }
    if (!options.words.isEmpty()) {
        err << QStringLiteral("Лишние слова в команде: %1").arg(options.words.join(QLatin1Char(' '))) << Qt::endl;
        return BadArguments;
    }
    if (!checkDirectory(options.dir, err))
        return BadArguments;
    ProgramDir::setOverride(options.dir);
    const ProgramFiles files;

    const QString tablePath = files.dataFile();
    GoodsTable table;
    if (!QFileInfo(tablePath).isFile()) {
        err << QStringLiteral("Нет таблицы товаров \"%1\".").arg(tablePath) << Qt::endl;
        return Failed;
    }
    QString error;
    if (!DataFile::LoadFromFile(table, tablePath, &error)) {
        err << error << Qt::endl;
        return Failed;
    }

    if (!files.makeTemplateDirectory()) {
        err << QStringLiteral("Не удалось создать папку шаблонов ценников \"%1\".").arg(files.templateDirectory())
            << Qt::endl;
        return Failed;
    }
    const QStringList templates = files.templateNames();
    if (templates.isEmpty()) {
        err << QStringLiteral("В папке шаблонов \"%1\" нет ни одного шаблона ценника (*.doc, *.docx, *.odt).")
                   .arg(files.templateDirectory())
            << Qt::endl;
        return Failed;
    }
    QString templateName = templates.first();
    if (!options.templateName.isEmpty()) {
        if (!templates.contains(options.templateName)) {
            err << QStringLiteral("Шаблон ценника \"%1\" не найден. Есть шаблоны: %2.")
                       .arg(options.templateName, templates.join(QStringLiteral(", ")))
                << Qt::endl;
            return BadArguments;
        }
        templateName = options.templateName;
    }

    std::optional<PrintJob> planned = files.printJob(templateName, &error);
    if (!planned) {
        err << error << Qt::endl;
        return Failed;
    }
    PrintJob job = *planned;
    if (!options.rows.isEmpty()) {
        if (!parseRows(options.rows, table.RowCountWithHeader(), job.firstRow, job.lastRow, err))
            return BadArguments;
        job.mode = PrintMode::SelectedRows;
    }
    if (options.firm)
        job.firmName = FirmName::normalized(*options.firm);
    job.firstPosition = firstPosition;

    const FieldFormats formats(LoadFormatsText(files.formatsFile()), localeSeparator());
    StreamPrompts prompts(err, options.yes);
    StreamProgress progress(err);
    PrintRun run(table, formats, prompts, progress);
    // The PDF and the printer are painted while the run makes the document, page by page.
    const QString documentName = QFileInfo(job.outputPath).fileName();
    std::unique_ptr<DocxPageStream> pdf;
    if (!pdfPath.isEmpty())
        pdf = std::make_unique<DocxPageStream>(DocxPageStream::pdfFile(pdfPath), documentName);
    std::unique_ptr<DocxPageStream> printed;
    QString printerError;
    if (printer) {
        if (std::unique_ptr<DocxPageStream::Device> device = DocxPrinting::printerDevice(*printer, job.outputPath, &printerError))
            printed = std::make_unique<DocxPageStream>(std::move(device), documentName);
    }
    std::optional<BothSinks> both;
    if (pdf && printed)
        both.emplace(*pdf, *printed);
    run.setPageSink(both ? static_cast<DocxContentSink *>(&*both) : pdf ? pdf.get() : printed.get());
    const PrintStatus status = run.run(job);
    if (status == PrintStatus::BadStartPosition)
        return BadArguments;
    if (status == PrintStatus::TagsMissing)
        out << job.outputPath << Qt::endl;
    if (status != PrintStatus::Printed)
        return Failed;
    err << QStringLiteral("Шаблон \"%1\", ценников: %2.").arg(templateName).arg(run.tagCount()) << Qt::endl;
    out << job.outputPath << Qt::endl;
    int result = 0;
    if (pdf) {
        if (pdf->finish()) {
            for (const QString &warning : pdf->warnings())
                err << warning << Qt::endl;
            out << pdfPath << Qt::endl;
        } else {
            err << pdf->errorString() << Qt::endl;
            result = Failed;
        }
    }
    if (printer) {
        if (printed && printed->finish()) {
            err << QStringLiteral("Ценники отправлены на принтер.") << Qt::endl;
        } else {
            err << (printed ? printed->errorString() : printerError) << Qt::endl;
            result = Failed;
        }
    }
    return result;
}

int runFormatCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    Options options;
    if (!parseOptions(args, {QStringLiteral("--dir"), QStringLiteral("--separator")}, options, err))
        return BadArguments;
    if (!checkDirectory(options.dir, err))
        return BadArguments;
    QChar separator = localeSeparator();
    if (!options.separator.isEmpty()) {
        if (options.separator != QLatin1String(",") && options.separator != QLatin1String(".")) {
            err << QStringLiteral("Разделитель дробной части должен быть \",\" или \".\", а не \"%1\".")
                       .arg(options.separator)
                << Qt::endl;
            return BadArguments;
        }
        separator = options.separator.front();
    }
    if (options.words.size() != 2) {
        err << QStringLiteral("Нужны два слова: ПОЛЕ ЗНАЧЕНИЕ (после \"--\" они берутся как есть).") << Qt::endl;
        return BadArguments;
    }
    const QString formatsText = LoadFormatsText(ProgramFiles(options.dir).formatsFile());
    out << FormatFieldValue(formatsText, options.words[0], options.words[1], separator) << Qt::endl;
    return 0;
}
