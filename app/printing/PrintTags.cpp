#include "PrintTags.h"

#include "CrPrint.h"
#include "FirmName.h"
#include "TemplateDir.h"
#include "platform/shell/ProgramDir.h"
#include "shared/prompts/Prompts.h"

PrintStatus PrintTags(GoodsTable &table, const FieldFormats &formats, const QString &templateName, Prompts &prompts,
                      Progress2Sink &progress, int &storedDestination, int pauseSeconds, QWidget *parent)
{
    PrintJob job = PrintRun::jobForSelection(table);
    if (!templateName.isEmpty()) {
        job.templatePath = TemplateDir::templatePath(templateName);
        if (job.templatePath.isEmpty()) {
            prompts.inform(QStringLiteral("Не удалось создать папку шаблонов ценников \"%1\".")
                               .arg(ProgramDir::file(QStringLiteral("CNN"))));
            return PrintStatus::NoTemplate;
        }
    }
    job.firmName = FirmName::load();
    job.outputPath = TemplateDir::outputPath();

    DialogPrintDestination destination(storedDestination, pauseSeconds, parent);
    DesktopShellActions shell;
    PrintRun run(table, formats, prompts, progress);
    run.setDestination(&destination);
    run.setShell(&shell);
    return run.run(job);
}
