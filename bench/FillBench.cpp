// Fills and lines of a tag frame: drawing a preset texture, applying fills as the designer's
// controls do, and painting a textured frame. Run by hand: build/bench/FillBench.
#include "platform/docx/view/DocxTextures.h"
#include "platform/docx/view/DocxView.h"
#include "shared/word/WordLayer.h"
#include "bench/QtBenchMain.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void PresetTextureTile(benchmark::State &state)
{
    const int texture = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(DocxTextures::png(texture));
    state.SetLabel(DocxTextures::name(texture).toStdString());
}
BENCHMARK(PresetTextureTile)->Arg(1)->Arg(5)->Arg(9)->Arg(20)->Arg(21)->Arg(22)->Unit(benchmark::kMillisecond);

// One choice in the texture list or one click of a line spin button, on the template's frame.
void ApplyToTemplateFrame(benchmark::State &state)
{
    WordStart();
    WordOpenDocument(QStringLiteral(FIXTURES_DIR "/tag_basic.docx"));
    int i = 0;
    for (auto _ : state) {
        ++i;
        const bool ok = state.range(0) == 0 ? WordSetFillPresetTexture(1, 1 + i % DocxTextures::Count)
                                            : WordSetLineWeight(1, 0.25 * (1 + i % 8));
        if (!ok)
            state.SkipWithError(WordLastError().toStdString().c_str());
    }
    WordQuit();
    state.SetLabel(state.range(0) == 0 ? "preset texture" : "line weight");
}
BENCHMARK(ApplyToTemplateFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The designer's repaint of a page whose frame has a texture and a double dashed line.
void PaintTexturedFrame(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tag.docx"));
    WordStart();
    WordOpenDocument(QStringLiteral(FIXTURES_DIR "/tag_basic.docx"));
    WordSetFillPresetTexture(1, 22);
    WordSetLineStyle(1, 2);
    WordSetLineDashStyle(1, 4);
    WordSetLineWeight(1, 4);
    WordSaveAs(path);
    WordQuit();
    DocxView view;
    if (!view.open(path))
        state.SkipWithError(view.errorString().toStdString().c_str());
    for (auto _ : state) {
        const QImage page = view.pageImage(0, 96);
        benchmark::DoNotOptimize(page.constBits());
    }
}
BENCHMARK(PaintTexturedFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runQtBenchmarks<QGuiApplication>(argc, argv);
}
