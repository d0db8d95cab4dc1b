#pragma once

// The main of the benchmarks that need a Qt application; offscreen unless a platform is named.
#include <benchmark/benchmark.h>

#include <QtGlobal>

template <typename Application>
int runQtBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
