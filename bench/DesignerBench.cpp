#include "tagtools/designer/CrCNNex.h"

#include "platform/docx/view/DocxEditWindow.h"
#include "shared/word/WordWindow.h"
#include "platform/shell/ProgramDir.h"
#include "bench/QtBenchMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Opening the extended designer on a template, as NewEditCenEx does: the word processor
// started, the template opened, its frame read into the controls, the designer and the document
// window with the template's first page shown and painted.
void BM_OpenDesignerOnTemplate(benchmark::State &state)
{
    QTemporaryDir dir;
    ProgramDir::setOverride(dir.path());
    QDir(dir.path()).mkdir(QStringLiteral("CNN"));
    const QString path = dir.filePath(QStringLiteral("CNN/Ценник.doc"));
    QFile::copy(QStringLiteral(FIXTURES_DIR "/tag_designer_layout.docx"), path);
    InstallWordWindow();
    for (auto _ : state) {
        auto window = std::make_unique<TCrCNNex_>();
        window->setTemplatePath(path);
        window->setFieldList({QStringLiteral("Наименование"), QStringLiteral("Цена")});
        window->show();
        QApplication::processEvents();
        if (!WordWindow() || !WordWindow()->isVisible())
            state.SkipWithError("no document window");
        for (QWidget *shown : QApplication::topLevelWidgets())
            if (shown->isVisible())
                shown->grab();
        state.PauseTiming();
        window->close();
        window.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    RemoveWordWindow();
    ProgramDir::setOverride(QString());
}
BENCHMARK(BM_OpenDesignerOnTemplate)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runQtBenchmarks<QApplication>(argc, argv);
}
